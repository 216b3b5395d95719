/*
 * Tells whether the program starts signed in, from two sources: the secure store, read
 * asynchronously, and a note in the settings, read at once but possibly out of date. Both answer
 * with the same type, whose default value means signed out.
 */
#include "app/startup_session.h"

#include "core/logging.h"
#include "core/storage/session_storage.h"

#include <QSettings>

namespace {
const QString signedInKey = QStringLiteral("session/signedIn");
const QString userKey = QStringLiteral("session/userId");
} // namespace

// The storage is held by reference while the read is suspended, so it must outlive the task.
QCoro::Task<StartupSession> startupSession(SessionStorage &storage) {
    try {
        const auto session = co_await storage.load();
        if (session)
            co_return StartupSession{AuthStatus::authenticated, session->userId};
    } catch (const SecureStoreError &error) {
        qCDebug(logStorage) << "the stored session could not be read at start:" << error.what();
    }
    co_return StartupSession{};
}

std::optional<StartupSession> readSessionNote(const QSettings *settings) {
    if (!settings || !settings->contains(signedInKey))
        return std::nullopt;
    // A stored false is a definite signed-out answer, unlike the missing key above, which means
    // nothing is known.
    if (!settings->value(signedInKey).toBool())
        return StartupSession{};
    // Without its user a signed-in start could not find the local store: the secure store says.
    const auto userId = settings->value(userKey).toString();
    if (userId.isEmpty())
        return std::nullopt;
    return StartupSession{AuthStatus::authenticated, userId};
}

void writeSessionNote(QSettings *settings, const StartupSession &session) {
    if (!settings)
        return;
    const bool signedIn = session.status == AuthStatus::authenticated;
    settings->setValue(signedInKey, signedIn);
    // The id is removed on sign-out so that no earlier user stays in the settings.
    if (signedIn)
        settings->setValue(userKey, session.userId);
    else
        settings->remove(userKey);
}
