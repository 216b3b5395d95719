/*
 * Posts loggedOut() through the event loop of one shared instance, created on first call.
 */
#include "logout_controller.h"

#include <QMetaObject>

void LogoutController::emitLogout() {
    QMetaObject::invokeMethod(this, &LogoutController::loggedOut, Qt::QueuedConnection);
}

LogoutController &logoutController() {
    static auto *const instance = new LogoutController;
    return *instance;
}
