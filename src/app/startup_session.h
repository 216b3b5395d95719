#pragma once

#include "core/session/auth_state.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QSettings;
class SessionStorage;

struct StartupSession {
    AuthStatus status = AuthStatus::initial;
    // The signed-in user's id; empty when signed out.
    QString userId;

    friend bool operator==(const StartupSession &, const StartupSession &) = default;
};

// Signed in when a session with a non-empty access token is stored. A store that cannot be read
// starts signed out.
QCoro::Task<StartupSession> startupSession(SessionStorage &storage);

// What the last run knew of the session, kept beside the window's settings so that a start can
// draw its first view before the secure store answers. It holds no secret: whether someone was
// signed in, and who. None when nothing usable is kept.
std::optional<StartupSession> readSessionNote(const QSettings *settings);
void writeSessionNote(QSettings *settings, const StartupSession &session);
