#pragma once

#include "core/storage/async_mutex.h"
#include "core/storage/secure_store.h"

#include <memory>

// The signed-in session as read back from the secure store.
struct StoredSession {
    QString accessToken;
    QString refreshToken;
    QString userId;
    QString phone;
    QString email;
    QString anonPhone;
    QString username;
    bool isAdmin = false;
    QString displayName;
    bool profileSetupDone = false;

    friend bool operator==(const StoredSession &, const StoredSession &) = default;
};

// Everything saveSession writes; named fields keep call sites readable.
struct SessionFields {
    QString accessToken;
    QString anonPhone;
    QString displayName;
    QString email;
    bool isAdmin = false;
    QString phone;
    QString refreshToken;
    QString userId;
    QString username;
};

// Keeps the session in the secure store under fixed keys. It caches nothing: every load() reads
// the store again. Operations run one after another, so a load() never sees half of a save.
class SessionStorage {
public:
    explicit SessionStorage(std::shared_ptr<SecureStore> store);

    // None when no non-empty access token is stored.
    QCoro::Task<std::optional<StoredSession>> load();
    // The access token alone, for callers that need nothing else; none when missing or empty.
    QCoro::Task<std::optional<QString>> accessToken();
    QCoro::Task<void> saveSession(SessionFields fields);
    // Puts a refreshed pair in place of the session that spent `spentRefreshToken`, the rest of
    // it kept. False, and nothing written, once that session is gone (a sign-out or another
    // sign-in since): a refresh that ends late must not bring an ended session back.
    QCoro::Task<bool> saveRenewedTokens(QString spentRefreshToken, QString accessToken,
                                        QString refreshToken);
    QCoro::Task<void> saveProfile(int avatarIndex, QString displayName, QString username);
    // Deletes every entry of the store, not only the keys written here.
    QCoro::Task<void> clear();

    SecureStore &store() const { return *m_store; }

private:
    std::shared_ptr<SecureStore> m_store;
    AsyncMutex m_mutex;
};
