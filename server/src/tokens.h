#pragma once

#include <QString>

namespace olvista::server {

class Db;

QString randomHex(int bytes);
QString randomDigits(int count);

struct TokenPair {
    QString access;
    QString refresh;
};

// Access and refresh tokens. Only their SHA-256 digests are stored, so a copy of the database
// does not hand out sessions.
class TokenStore {
public:
    TokenStore(Db &db, int accessTtlSeconds) : m_db(db), m_accessTtlSeconds(accessTtlSeconds) {}

    TokenPair issue(const QString &userId);
    // The user of a live access token; throws a 401 ApiError otherwise.
    QString userForAccess(const QString &token);
    // Spends the refresh token and issues a new pair; throws a 401 ApiError when it is unknown,
    // spent or expired.
    TokenPair rotate(const QString &refreshToken);

private:
    Db &m_db;
    int m_accessTtlSeconds;
};

} // namespace olvista::server
