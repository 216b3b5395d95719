/*
 * Serves the signed-in user's profile, lets them take usernames, and finds other users by username
 * or anonymous number. A refusal is a thrown ApiError carrying the HTTP status, and replies are
 * built from the JSON helpers in users.h. Both writing handlers open a Transaction before asking
 * who holds a name and commit after the last write, so the check and the write belong together;
 * the reply is read back after the commit. The route lambdas keep the Services by reference, so
 * that object must outlive the router's use of them.
 */
#include "api_error.h"
#include "db.h"
#include "router.h"
#include "services.h"
#include "users.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace olvista::server {

namespace {

const QString kUsernameRule =
    QStringLiteral("Username must start with a letter (4-30 chars: a-z, 0-9, _)");

// Cleans before it validates, so " @anna " passes as "anna". The cleaned spelling is returned,
// case included, and that is what gets stored.
QString checkedUsername(const QString &typed) {
    const QString name = stripUsername(typed);
    if (!isValidUsername(name))
        throw ApiError(400, kUsernameRule);
    return name;
}

// Looks up by the lower-cased key, so "Anna" and "anna" find the same row. No value means the name
// is free.
std::optional<QString> usernameHolder(Db &db, const QString &name) {
    const auto holder = db.scalar(
        QStringLiteral("SELECT user_id FROM usernames WHERE name_key = ?"), {usernameKey(name)});
    return holder ? std::optional<QString>(holder->toString()) : std::nullopt;
}

// The new seq is one above the highest in the whole table, not per user, and COALESCE gives the
// very first row 1. usernamesJson sorts by it, so a user's names list in the order they were
// added.
void insertUsername(Db &db, const QString &userId, const QString &name, bool primary) {
    db.exec(
        QStringLiteral("INSERT INTO usernames (name_key, name, user_id, is_primary, seq) "
                       "VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM usernames))"),
        {usernameKey(name), name, userId, primary ? 1 : 0});
}

// The profile's username is the primary one: setting it replaces the primary (or makes one of
// the user's own names primary).
void setPrimaryUsername(Db &db, const QString &userId, const QString &name) {
    const std::optional<QString> holder = usernameHolder(db, name);
    if (holder && *holder != userId)
        throw ApiError(409, QStringLiteral("Username @%1 is already taken").arg(name));
    if (holder) {
        // The comparison yields 1 for the chosen row and 0 for the user's other rows, so one
        // statement moves the flag and leaves exactly one primary. The stored spelling does not
        // change.
        db.exec(
            QStringLiteral("UPDATE usernames SET is_primary = (name_key = ?) WHERE user_id = ?"),
            {usernameKey(name), userId});
        return;
    }
    // The name is free here. The old primary row is deleted rather than demoted, so the user's
    // count of names does not grow and the old name can be taken again. A user without a primary
    // name deletes nothing and just gains one.
    db.exec(QStringLiteral("DELETE FROM usernames WHERE user_id = ? AND is_primary = 1"), {userId});
    insertUsername(db, userId, name, true);
}

Json profileJson(Db &db, const QString &userId) {
    return Json{{"user", ownUserJson(db, userId)}, {"usernames", usernamesJson(db, userId)}};
}

// Either field may be absent, and an absent one is left as it is. The display name is written
// first, but a username refused afterwards throws before commit() is reached.
Reply updateProfile(Services &s, Request &request) {
    const Json body = request.jsonBody();
    const std::optional<QString> displayName = optionalString(body, "display_name");
    const std::optional<QString> username = optionalString(body, "username");
    Transaction transaction(s.db);
    if (displayName) {
        const QString name = displayName->trimmed();
        // The length is checked after trimming, so a name of blanks counts as empty. QString
        // counts UTF-16 units, so a character outside the basic plane takes two of the 100.
        if (name.isEmpty() || name.size() > 100)
            throw ApiError(400, QStringLiteral("Display name must be 1 to 100 characters"));
        s.db.exec(QStringLiteral("UPDATE users SET display_name = ? WHERE id = ?"),
                  {name, request.userId});
    }
    if (username)
        setPrimaryUsername(s.db, request.userId, checkedUsername(*username));
    transaction.commit();
    return Reply::json(profileJson(s.db, request.userId));
}

Reply addUsername(Services &s, Request &request) {
    const QString name = checkedUsername(requireString(request.jsonBody(), "username"));
    Transaction transaction(s.db);
    const std::optional<QString> holder = usernameHolder(s.db, name);
    if (holder && *holder == request.userId)
        throw ApiError(409, QStringLiteral("You already have @%1").arg(name));
    if (holder)
        throw ApiError(409, QStringLiteral("Username @%1 is already taken").arg(name));
    // COUNT(*) yields a row even when nothing matches, so the result can be dereferenced without a
    // check.
    const qint64 held =
        s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM usernames WHERE user_id = ?"),
                    {request.userId})
            ->toLongLong();
    if (held > 0 && !isAdminUser(s.db, request.userId))
        throw ApiError(403, QStringLiteral("Regular accounts may hold only one username"));
    // The first name a user gets becomes primary: with held == 0 the flag is set, while an admin
    // already holding two names gets a third that is not primary.
    insertUsername(s.db, request.userId, name, held == 0);
    transaction.commit();
    return Reply::json(Json{{"status", "ok"},
                            {"username", ss(name)},
                            {"usernames", usernamesJson(s.db, request.userId)}});
}

// Text made only of digits, blanks, brackets and hyphens, with an optional leading plus, is taken
// as a number. A valid username starts with a letter, so the two kinds cannot be confused.
std::optional<QString> findUser(Db &db, const QString &query) {
    static const QRegularExpression numberLike(QStringLiteral("^\\+?[0-9 ()-]+$"));
    if (numberLike.match(query).hasMatch()) {
        QString digits = query;
        // Reduces the typed number to the form it is compared in: "+1 (23) 45-6" becomes "123456"
        // and is looked up as "+123456".
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        const auto id = db.scalar(
            QStringLiteral("SELECT id FROM users WHERE anon_phone = ? AND anon_phone != ''"),
            {QLatin1Char('+') + digits});
        // A number whose plan is no longer active gives the same result as an unknown one, so
        // search answers 404 for both.
        if (id && hasActiveNumber(db, id->toString()))
            return id->toString();
        return std::nullopt;
    }
    return usernameHolder(db, stripUsername(query));
}

Reply search(Services &s, Request &request) {
    // QUrlQuery does not turn a literal "+" into a blank, so a number typed with its plus arrives
    // whole.
    const QString query = QUrlQuery(request.http.url())
                              .queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)
                              .trimmed();
    if (query.isEmpty())
        throw ApiError(400, QStringLiteral("\"q\" is required"));
    const std::optional<QString> userId = findUser(s.db, query);
    if (!userId)
        throw ApiError(404, QStringLiteral("User not found"));
    return Reply::json(publicUserJson(s.db, *userId));
}

} // namespace

void addUserRoutes(Router &router, Services &s) {
    router.add(Method::Get, QStringLiteral("/api/v1/users/me"), Access::User,
               [&s](Request &r) { return Reply::json(profileJson(s.db, r.userId)); });
    router.add(Method::Patch, QStringLiteral("/api/v1/users/me"), Access::User,
               [&s](Request &r) { return updateProfile(s, r); });
    router.add(Method::Post, QStringLiteral("/api/v1/users/usernames"), Access::User,
               [&s](Request &r) { return addUsername(s, r); });
    router.add(Method::Get, QStringLiteral("/api/v1/users/search"), Access::User,
               [&s](Request &r) { return search(s, r); });
}

} // namespace olvista::server
