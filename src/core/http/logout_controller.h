#pragma once

#include <QObject>

// The process-wide sign-out signal. Listeners hear an event only after the step that emitted it
// has finished, so an emitter never runs a listener's sign-out in the middle of its own work.
class LogoutController : public QObject {
    Q_OBJECT

public:
    // Delivered later from the event loop; one call, one event.
    void emitLogout();

signals:
    void loggedOut();
};

// Created on first use and never destroyed.
LogoutController &logoutController();
