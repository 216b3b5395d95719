/*
 * Creates random tokens and codes, and keeps access and refresh tokens in two tables keyed by
 * digest. issue() writes one row to each table and returns the plain tokens, which cannot be read
 * back later. userForAccess() resolves an access token, and rotate() trades a refresh token for a
 * new pair through issue().
 */
#include "tokens.h"

#include "api_error.h"
#include "db.h"
#include "time_util.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace olvista::server {

namespace {

// Thirty days, or 2592000000 ms. That exceeds a 32-bit int, so the LL suffix keeps the
// multiplication in 64 bits.
constexpr qint64 kRefreshTtlMs = 30LL * 24 * 3600 * 1000;

// The same token must give the same digest each time, because rows are found by comparing digests.
QString digest(const QString &token) {
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// Each byte becomes two characters, so randomHex(32) returns 64.
QString randomHex(int bytes) {
    QByteArray buffer(bytes, Qt::Uninitialized);
    for (char &byte : buffer)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(buffer.toHex());
}

// Built as text so that leading zeros survive, as in "004217".
QString randomDigits(int count) {
    QString digits;
    for (int i = 0; i < count; ++i)
        digits.append(
            QLatin1Char(static_cast<char>('0' + QRandomGenerator::system()->bounded(10))));
    return digits;
}

TokenPair TokenStore::issue(const QString &userId) {
    const qint64 now = nowMs();
    TokenPair pair{randomHex(32), randomHex(32)};
    // Clears expired access tokens of all users on each issue, which keeps the table from growing
    // with dead rows.
    m_db.exec(QStringLiteral("DELETE FROM access_tokens WHERE expires_ms < ?"), {now});
    // The cast widens the seconds before the multiplication, which could overflow an int for a
    // lifetime above about 24 days.
    m_db.exec(QStringLiteral("INSERT INTO access_tokens (token_hash, user_id, expires_ms) "
                             "VALUES (?, ?, ?)"),
              {digest(pair.access), userId, now + qint64(m_accessTtlSeconds) * 1000});
    m_db.exec(QStringLiteral("INSERT INTO refresh_tokens (token_hash, user_id, expires_ms) "
                             "VALUES (?, ?, ?)"),
              {digest(pair.refresh), userId, now + kRefreshTtlMs});
    return pair;
}

QString TokenStore::userForAccess(const QString &token) {
    QSqlQuery row = m_db.exec(
        QStringLiteral("SELECT user_id, expires_ms FROM access_tokens WHERE token_hash = ?"),
        {digest(token)});
    if (!row.next())
        throw ApiError(401, QStringLiteral("Invalid access token"));
    // A token is already expired in the millisecond it expires.
    if (row.value(1).toLongLong() <= nowMs())
        throw ApiError(401, QStringLiteral("Access token expired"));
    return row.value(0).toString();
}

TokenPair TokenStore::rotate(const QString &refreshToken) {
    const QString hash = digest(refreshToken);
    QSqlQuery row = m_db.exec(
        QStringLiteral("SELECT user_id, expires_ms FROM refresh_tokens WHERE token_hash = ?"),
        {hash});
    if (!row.next())
        throw ApiError(401, QStringLiteral("Invalid refresh token"));
    const QString userId = row.value(0).toString();
    const bool expired = row.value(1).toLongLong() <= nowMs();
    // Deleted before the expiry is judged, so an expired token is used up too: a second try finds
    // no row and is reported as invalid. The user id and expiry are therefore read beforehand.
    m_db.exec(QStringLiteral("DELETE FROM refresh_tokens WHERE token_hash = ?"), {hash});
    if (expired)
        throw ApiError(401, QStringLiteral("Refresh token expired"));
    return issue(userId);
}

} // namespace olvista::server
