#include "session_storage.h"

namespace {
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

SessionStorage::SessionStorage(std::shared_ptr<SecureStore> store) : m_store(std::move(store)) {}

QCoro::Task<std::optional<StoredSession>> SessionStorage::load() {
    const auto lock = co_await m_mutex.lock();
    auto &store = *m_store;
    const auto text = [&store](const QString &key) -> QCoro::Task<QString> {
        co_return (co_await store.read(key)).value_or(QString());
    };

    const auto accessToken = co_await store.read(QStringLiteral("access_token"));
    if (!accessToken || accessToken->isEmpty())
        co_return std::nullopt;

    StoredSession session;
    session.accessToken = *accessToken;
    session.refreshToken = co_await text(QStringLiteral("refresh_token"));
    session.userId = co_await text(QStringLiteral("user_id"));
    session.phone = co_await text(QStringLiteral("phone"));
    session.email = co_await text(QStringLiteral("email"));
    session.anonPhone = co_await text(QStringLiteral("anon_phone"));
    session.username = co_await text(QStringLiteral("username"));
    session.isAdmin = co_await text(QStringLiteral("is_admin")) == QLatin1String("true");
    session.displayName = co_await text(QStringLiteral("display_name"));
    session.profileSetupDone =
        co_await text(QStringLiteral("profile_setup_done")) == QLatin1String("true");
    co_return session;
}

QCoro::Task<std::optional<QString>> SessionStorage::accessToken() {
    const auto lock = co_await m_mutex.lock();
    auto token = co_await m_store->read(QStringLiteral("access_token"));
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return token;
}

QCoro::Task<void> SessionStorage::saveSession(SessionFields fields) {
    const auto lock = co_await m_mutex.lock();
    co_await m_store->write(QStringLiteral("access_token"), fields.accessToken);
    co_await m_store->write(QStringLiteral("refresh_token"), fields.refreshToken);
    co_await m_store->write(QStringLiteral("user_id"), fields.userId);
    co_await m_store->write(QStringLiteral("phone"), fields.phone);
    co_await m_store->write(QStringLiteral("email"), fields.email);
    co_await m_store->write(QStringLiteral("anon_phone"), fields.anonPhone);
    co_await m_store->write(QStringLiteral("username"), fields.username);
    co_await m_store->write(QStringLiteral("is_admin"), boolText(fields.isAdmin));
    co_await m_store->write(QStringLiteral("display_name"), fields.displayName);
}

QCoro::Task<void> SessionStorage::saveProfile(int avatarIndex, QString displayName,
                                              QString username) {
    const auto lock = co_await m_mutex.lock();
    co_await m_store->write(QStringLiteral("display_name"), displayName);
    co_await m_store->write(QStringLiteral("username"), username);
    co_await m_store->write(QStringLiteral("avatar_index"), QString::number(avatarIndex));
    co_await m_store->write(QStringLiteral("profile_setup_done"), boolText(true));
}

QCoro::Task<void> SessionStorage::clear() {
    const auto lock = co_await m_mutex.lock();
    co_await m_store->deleteAll();
}
