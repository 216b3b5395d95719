#pragma once

#include <QUrl>

class Registry;
class Router;

// Ties each location to the view drawn for it and the view model created with it; called once
// at start, after which the registry's router knows every location.
void registerRoutes(Router &router, Registry &registry);

// The view a signed-out start opens with.
QUrl loginView();
// The view a signed-in start opens with.
QUrl chatsListView();
// The conversation's view.
QUrl chatView();
