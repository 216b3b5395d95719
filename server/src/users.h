#pragma once

#include "json_util.h"

#include <QString>

namespace olvista::server {

class Db;

// A letter, then 3 to 29 letters, digits or underscores (ASCII only).
bool isValidUsername(const QString &name);
// Usernames are unique without regard to case; this is the key they are unique under.
inline QString usernameKey(const QString &name) {
    return name.toLower();
}
// A username as a client may type it: surrounding blanks and one leading "@" are dropped.
QString stripUsername(const QString &typed);

bool isAdminUser(Db &db, const QString &userId);
bool hasActiveNumber(Db &db, const QString &userId);

// The signed-in user's own view: every field the sign-in and profile read.
Json ownUserJson(Db &db, const QString &userId);
Json usernamesJson(Db &db, const QString &userId);
// What another user may see: no e-mail, no real phone.
Json publicUserJson(Db &db, const QString &userId);
// How a user is named to others: display name, else primary username, else "User".
QString displayNameOf(Db &db, const QString &userId);

} // namespace olvista::server
