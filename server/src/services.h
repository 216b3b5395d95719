#pragma once

#include "config.h"

#include <QString>

namespace olvista::server {

class Db;
class DevMailer;
class Router;
class SignInLimits;
class TokenStore;
class WsHub;

// What the route handlers share. The origin is known only once the server listens.
struct Services {
    const Config &config;
    Db &db;
    TokenStore &tokens;
    DevMailer &mailer;
    SignInLimits &signInLimits;
    WsHub &hub;
    QString origin;
};

void addAuthRoutes(Router &router, Services &services);
void addUserRoutes(Router &router, Services &services);
void addChatRoutes(Router &router, Services &services);
void addMessageRoutes(Router &router, Services &services);
void addMediaRoutes(Router &router, Services &services);
void addBillingRoutes(Router &router, Services &services);

} // namespace olvista::server
