#pragma once

class AuthNotifier;
class QObject;
class Router;

// The views of a signed-in user (conversations list, conversation, profile) leave for the login
// view, replacing the stack, when the status changes from authenticated to anything else while
// `viewModel` lives. A change that keeps the status authenticated moves nobody.
void leaveOnSignOut(QObject &viewModel, AuthNotifier &auth, Router &router);
