/*
 * Answers questions about users from the users, usernames and settings tables and builds their
 * JSON views. loadUser, primaryUsername and hasActiveNumber supply the parts, and the two user
 * views differ in which of them they expose. Nothing is cached, so each call sees the current
 * rows, and nothing here writes to the database.
 */
#include "users.h"

#include "db.h"
#include "time_util.h"

#include <QRegularExpression>

namespace olvista::server {

namespace {

struct UserRow {
    QString email;
    QString displayName;
    QString phone;
    QString anonPhone;
};

// An unknown id gives a row of empty strings rather than an error, so callers that must tell the
// two apart have to check first.
UserRow loadUser(Db &db, const QString &userId) {
    QSqlQuery row = db.exec(QStringLiteral("SELECT email, display_name, phone, anon_phone "
                                           "FROM users WHERE id = ?"),
                            {userId});
    if (!row.next())
        return {};
    return {row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
            row.value(3).toString()};
}

// Empty when the user has no primary name.
QString primaryUsername(Db &db, const QString &userId) {
    return db
        .scalar(QStringLiteral("SELECT name FROM usernames WHERE user_id = ? AND is_primary = 1"),
                {userId})
        .value_or(QString())
        .toString();
}

} // namespace

bool isValidUsername(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z][a-zA-Z0-9_]{3,29}$"));
    return pattern.match(name).hasMatch();
}

// Blanks go first, so that an "@" behind them is still seen. Only one is removed: "@@anna" becomes
// "@anna", which isValidUsername rejects.
QString stripUsername(const QString &typed) {
    QString name = typed.trimmed();
    if (name.startsWith(QLatin1Char('@')))
        name.remove(0, 1);
    return name;
}

// There is no admin flag on the user. The join yields a row only when the user's e-mail equals the
// owner_email setting that the server stores at start.
bool isAdminUser(Db &db, const QString &userId) {
    return db
        .scalar(QStringLiteral("SELECT 1 FROM users u JOIN settings s "
                               "ON s.key = 'owner_email' AND s.value = u.email "
                               "WHERE u.id = ?"),
                {userId})
        .has_value();
}

// A one-time plan has no end date, while a monthly one counts only as long as plan_until_ms lies
// after now. Either way a number must have been assigned.
bool hasActiveNumber(Db &db, const QString &userId) {
    return db
        .scalar(QStringLiteral("SELECT 1 FROM users WHERE id = ? AND anon_phone != '' AND "
                               "(plan = 'one_time' OR (plan = 'monthly' AND plan_until_ms > ?))"),
                {userId, nowMs()})
        .has_value();
}

Json ownUserJson(Db &db, const QString &userId) {
    const UserRow user = loadUser(db, userId);
    // When the plan is not active, anon_phone stays in the object as an empty string, so clients
    // find the field in both cases.
    const bool active = hasActiveNumber(db, userId);
    return Json{{"id", ss(userId)},
                {"email", ss(user.email)},
                {"phone", ss(user.phone)},
                {"anon_phone", active ? ss(user.anonPhone) : std::string()},
                {"username", ss(primaryUsername(db, userId))},
                {"display_name", ss(user.displayName)},
                {"is_admin", isAdminUser(db, userId)}};
}

Json usernamesJson(Db &db, const QString &userId) {
    // Starts as an explicit array, so a user without names yields [] and not null.
    Json list = Json::array();
    QSqlQuery rows = db.exec(QStringLiteral("SELECT name, is_primary FROM usernames "
                                            "WHERE user_id = ? ORDER BY seq"),
                             {userId});
    while (rows.next())
        list.push_back(Json{{"username", ss(rows.value(0).toString())},
                            {"is_primary", rows.value(1).toBool()}});
    return list;
}

Json publicUserJson(Db &db, const QString &userId) {
    const UserRow user = loadUser(db, userId);
    // The same rule as in the user's own view, so others stop seeing the number when its owner
    // does.
    const bool active = hasActiveNumber(db, userId);
    return Json{{"id", ss(userId)},
                {"username", ss(primaryUsername(db, userId))},
                {"display_name", ss(user.displayName)},
                {"anon_phone", active ? ss(user.anonPhone) : std::string()}};
}

QString displayNameOf(Db &db, const QString &userId) {
    const UserRow user = loadUser(db, userId);
    if (!user.displayName.isEmpty())
        return user.displayName;
    // Looked up only when the display name is empty. For a user named "anna" this gives "@anna",
    // and an unknown id ends up as "User".
    const QString username = primaryUsername(db, userId);
    return username.isEmpty() ? QStringLiteral("User") : QLatin1Char('@') + username;
}

} // namespace olvista::server
