#pragma once

#include "config.h"

#include <QObject>
#include <memory>

namespace olvista::server {

class Db;
class DevMailer;
class HttpFront;
class Router;
class SignInLimits;
class TokenStore;
class WsHub;
struct Services;

// The whole server: database, routes, WebSocket hub and the HTTP front, on 127.0.0.1.
class Server : public QObject {
    Q_OBJECT

public:
    explicit Server(const Config &config, QObject *parent = nullptr);
    ~Server() override;

    // The port listened on, or 0 when listening failed.
    quint16 listen();

private:
    Config m_config;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<DevMailer> m_mailer;
    std::unique_ptr<SignInLimits> m_signInLimits;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<Services> m_services;
    WsHub *m_hub = nullptr;
    HttpFront *m_front = nullptr;
};

} // namespace olvista::server
