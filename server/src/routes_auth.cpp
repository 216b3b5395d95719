/*
 * Signs users in with a code sent to their email, and trades a refresh token for a new pair of
 * tokens. A code request stores the code with its mode and end time; verification finds that row
 * again, creates the user if the mode was "register", and issues tokens. Both steps pass through
 * the shared sign-in limits before they touch the stored codes, and verification does its database
 * work in one transaction.
 */
#include "api_error.h"
#include "db.h"
#include "mailer.h"
#include "router.h"
#include "services.h"
#include "sign_in_limits.h"
#include "time_util.h"
#include "tokens.h"
#include "users.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUuid>

namespace olvista::server {

namespace {

// Wrong tries raise a stored code's failures from 0 to 5. The next verification then deletes the
// row before it looks for a match, so a sixth try fails even with the right code.
constexpr int kMaxWrongCodes = 5;

QString normalizedEmail(const QString &typed) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    const QString email = typed.trimmed().toLower();
    if (email.size() > 254 || !pattern.match(email).hasMatch())
        throw ApiError(400, QStringLiteral("Enter a valid email address"));
    return email;
}

QString clientOf(const Request &request) {
    return request.http.remoteAddress().toString();
}

// Compares the text exactly, so the address must already have gone through normalizedEmail.
std::optional<QString> userByEmail(Db &db, const QString &email) {
    const auto id = db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email});
    return id ? std::optional<QString>(id->toString()) : std::nullopt;
}

Reply requestCode(Services &s, Request &request) {
    const Json body = request.jsonBody();
    const QString email = normalizedEmail(requireString(body, "email"));
    const QString mode = requireString(body, "mode");
    if (mode != QLatin1String("login") && mode != QLatin1String("register"))
        throw ApiError(400, QStringLiteral("\"mode\" must be \"login\" or \"register\""));
    const qint64 now = nowMs();
    // The client limit comes before the account lookup, so requests that end in 404 or 409 pass
    // through it too.
    s.signInLimits.admitCodeRequest(clientOf(request), now);
    const bool exists = userByEmail(s.db, email).has_value();
    if (mode == QLatin1String("register") && exists)
        throw ApiError(409, QStringLiteral("An account with this email already exists"));
    if (mode == QLatin1String("login") && !exists)
        throw ApiError(404, QStringLiteral("No account with this email, register first"));

    // Only a request that sends a code counts for the address: a login refused for an unknown
    // address does not hold back the registration that follows.
    s.signInLimits.admitCodeFor(email, now);
    const QString code = randomDigits(6);
    const qint64 lifetimeMs = s.config.codeLifetimeSeconds * 1000;
    // The end time is absolute: a lifetime of 600 seconds is stored as now + 600000. A new code
    // starts with no failures.
    s.db.exec(QStringLiteral("INSERT OR REPLACE INTO login_codes (email, mode, code, expires_ms, "
                             "failures) VALUES (?, ?, ?, ?, 0)"),
              {email, mode, code, now + lifetimeMs});
    s.signInLimits.sent(email, now);
    s.mailer.sendCode(email, mode, code);
    return Reply::json(Json{{"email", ss(email)}, {"expires_in", s.config.codeLifetimeSeconds}});
}

Reply verifyCode(Services &s, Request &request) {
    const Json body = request.jsonBody();
    const QString email = normalizedEmail(requireString(body, "email"));
    const QString code = requireString(body, "code").trimmed();

    // One reading of the clock serves the limits and the expiry test, so they agree on the moment.
    const qint64 now = nowMs();
    s.signInLimits.admitVerification(email, clientOf(request), now);

    // The changes must be committed on each path that keeps them, including the two that end in an
    // error.
    Transaction transaction(s.db);
    s.db.exec(QStringLiteral("DELETE FROM login_codes WHERE expires_ms <= ? OR failures >= ?"),
              {now, kMaxWrongCodes});
    const auto mode = s.db.scalar(
        QStringLiteral("SELECT mode FROM login_codes WHERE email = ? AND code = ?"), {email, code});
    // The update matches the address alone, so a wrong guess counts against the code stored for
    // it. It is committed before the throw, otherwise the count would not last and kMaxWrongCodes
    // would not hold.
    if (!mode) {
        s.db.exec(QStringLiteral("UPDATE login_codes SET failures = failures + 1 WHERE email = ?"),
                  {email});
        transaction.commit();
        s.signInLimits.wrongCode(email, clientOf(request), now);
        throw ApiError(401, QStringLiteral("Invalid or expired code"));
    }
    // A code works once: it goes in the same transaction that issues the tokens.
    s.db.exec(QStringLiteral("DELETE FROM login_codes WHERE email = ?"), {email});

    std::optional<QString> userId = userByEmail(s.db, email);
    // The mode comes from the stored row, not from this request. If the account has appeared since
    // a "register" code was sent, the user is simply signed in and is_new is false.
    const bool isNew = !userId && mode->toString() == QLatin1String("register");
    if (isNew) {
        userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        s.db.exec(QStringLiteral("INSERT INTO users (id, email, created_ms) VALUES (?, ?, ?)"),
                  {*userId, email, nowMs()});
    }
    // A "login" code whose account no longer exists ends here. The commit keeps the deletion, so
    // the code is spent.
    if (!userId) {
        transaction.commit();
        throw ApiError(401, QStringLiteral("No account with this email, register first"));
    }
    const TokenPair tokens = s.tokens.issue(*userId);
    Json answer{{"access_token", ss(tokens.access)},
                {"refresh_token", ss(tokens.refresh)},
                {"token_type", "Bearer"},
                {"expires_in", s.config.accessTtlSeconds},
                {"user", ownUserJson(s.db, *userId)},
                {"is_new", isNew}};
    transaction.commit();
    return Reply::json(answer);
}

Reply refresh(Services &s, Request &request) {
    const QString refreshToken = requireString(request.jsonBody(), "refresh_token");
    Transaction transaction(s.db);
    // The client gets a whole new pair and must keep both tokens. The commit comes before the
    // reply, so it is not handed tokens from unfinished work.
    const TokenPair tokens = s.tokens.rotate(refreshToken);
    transaction.commit();
    return Reply::json(Json{{"access_token", ss(tokens.access)},
                            {"refresh_token", ss(tokens.refresh)},
                            {"token_type", "Bearer"},
                            {"expires_in", s.config.accessTtlSeconds}});
}

} // namespace

// These routes are public because the caller has no access token yet. The handlers hold the
// services by reference, so the services must outlive the router.
void addAuthRoutes(Router &router, Services &s) {
    router.add(Method::Post, QStringLiteral("/api/v1/auth/request-code"), Access::Public,
               [&s](Request &r) { return requestCode(s, r); });
    router.add(Method::Post, QStringLiteral("/api/v1/auth/verify-code"), Access::Public,
               [&s](Request &r) { return verifyCode(s, r); });
    router.add(Method::Post, QStringLiteral("/api/v1/auth/refresh"), Access::Public,
               [&s](Request &r) { return refresh(s, r); });
}

} // namespace olvista::server
