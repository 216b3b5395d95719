/*
 * Keeps the signed-in session as separate text entries in a secure store and puts it back together
 * on load. Each operation first takes the same mutex and holds it until it ends, so a multi-key
 * save, a token renewal and a clear cannot interleave. The access token decides whether there is a
 * session at all. A renewal is stored only when the refresh token it spent is still the stored
 * one, so a late answer cannot bring back a session that was cleared or replaced.
 */
#include "core/storage/session_storage.h"

namespace {
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Every key load() reads.
QStringList sessionKeys() {
    // These names must match the ones the save functions write: a key left out here would read as
    // empty in load(). The avatar index is saved but not loaded.
    return {QStringLiteral("access_token"), QStringLiteral("refresh_token"),
            QStringLiteral("user_id"),      QStringLiteral("phone"),
            QStringLiteral("email"),        QStringLiteral("anon_phone"),
            QStringLiteral("username"),     QStringLiteral("is_admin"),
            QStringLiteral("display_name"), QStringLiteral("profile_setup_done")};
}
} // namespace

SessionStorage::SessionStorage(std::shared_ptr<SecureStore> store) : m_store(std::move(store)) {}

// Each operation holds its own reference to the store: one still running when the storage goes
// finishes against the store and never touches the storage again.

QCoro::Task<std::optional<StoredSession>> SessionStorage::load() {
    const auto lock = co_await m_mutex.lock();
    const auto store = m_store;
    // One round trip for the whole session: each read of a keychain is a call to another process.
    const auto values = co_await store->readMany(sessionKeys());
    // A key that is not stored gives an empty text, so missing and empty look the same below.
    const auto text = [&values](const char *key) { return values.value(QLatin1String(key)); };

    StoredSession session;
    session.accessToken = text("access_token");
    if (session.accessToken.isEmpty())
        co_return std::nullopt;
    session.refreshToken = text("refresh_token");
    session.userId = text("user_id");
    session.phone = text("phone");
    session.email = text("email");
    session.anonPhone = text("anon_phone");
    session.username = text("username");
    // Exactly the text boolText() writes counts as true; a missing entry is false.
    session.isAdmin = text("is_admin") == QLatin1String("true");
    session.displayName = text("display_name");
    session.profileSetupDone = text("profile_setup_done") == QLatin1String("true");
    co_return session;
}

QCoro::Task<std::optional<QString>> SessionStorage::accessToken() {
    const auto lock = co_await m_mutex.lock();
    const auto store = m_store;
    auto token = co_await store->read(QStringLiteral("access_token"));
    // An empty token counts as none, as in load().
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return token;
}

// The fields are taken by value because the coroutine outlives the caller's expression. A write
// that raises ends the save there, with the earlier keys already changed.
QCoro::Task<void> SessionStorage::saveSession(SessionFields fields) {
    const auto lock = co_await m_mutex.lock();
    const auto store = m_store;
    co_await store->write(QStringLiteral("access_token"), fields.accessToken);
    co_await store->write(QStringLiteral("refresh_token"), fields.refreshToken);
    co_await store->write(QStringLiteral("user_id"), fields.userId);
    co_await store->write(QStringLiteral("phone"), fields.phone);
    co_await store->write(QStringLiteral("email"), fields.email);
    co_await store->write(QStringLiteral("anon_phone"), fields.anonPhone);
    co_await store->write(QStringLiteral("username"), fields.username);
    co_await store->write(QStringLiteral("is_admin"), boolText(fields.isAdmin));
    co_await store->write(QStringLiteral("display_name"), fields.displayName);
}

QCoro::Task<bool> SessionStorage::saveRenewedTokens(QString spentRefreshToken, QString accessToken,
                                                    QString refreshToken) {
    const auto lock = co_await m_mutex.lock();
    const auto store = m_store;
    const auto stored = co_await store->read(QStringLiteral("refresh_token"));
    // Every request that waited for the same refresh stores its pair; the first one did.
    if (stored == refreshToken)
        co_return true;
    // Say R1 was spent for R2. If R1 is stored, the pair is written; if nothing or another
    // session's R9 is stored, it is refused. An empty spent token is refused first, as it would
    // match a refresh token stored empty.
    if (spentRefreshToken.isEmpty() || stored != spentRefreshToken)
        co_return false;
    // The refresh token goes last: if its write fails, R1 is still stored and a repeated call can
    // finish. The other way round, a repeat would return early and leave the old access token.
    co_await store->write(QStringLiteral("access_token"), accessToken);
    co_await store->write(QStringLiteral("refresh_token"), refreshToken);
    co_return true;
}

QCoro::Task<void> SessionStorage::saveProfile(int avatarIndex, QString displayName,
                                              QString username) {
    const auto lock = co_await m_mutex.lock();
    const auto store = m_store;
    co_await store->write(QStringLiteral("display_name"), displayName);
    co_await store->write(QStringLiteral("username"), username);
    co_await store->write(QStringLiteral("avatar_index"), QString::number(avatarIndex));
    // Written last, so the profile is marked as set up only after its parts are stored.
    co_await store->write(QStringLiteral("profile_setup_done"), boolText(true));
}

// Waiting for the lock lets a save already running finish first, so it cannot write keys back
// after the deletion.
QCoro::Task<void> SessionStorage::clear() {
    const auto lock = co_await m_mutex.lock();
    const auto store = m_store;
    co_await store->deleteAll();
}
