#pragma once

#include <QUrl>

class Registry;
class Router;

// Ties each location to the view drawn for it and the view model created with it.
void registerRoutes(Router &router, Registry &registry);

// The view a signed-out start opens with.
QUrl loginView();
