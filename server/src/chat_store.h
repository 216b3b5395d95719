#pragma once

#include "json_util.h"

#include <QString>
#include <optional>

class QSqlQuery;

namespace olvista::server {

class Db;

// The user's role in the chat ("owner", "admin", "member"), or nothing for a non-member or an
// unknown chat: callers answer both alike so that chats stay invisible to outsiders.
std::optional<QString> roleOf(Db &db, const QString &chatId, const QString &userId);
// roleOf that refuses non-members with a 404.
QString requireMember(Db &db, const QString &chatId, const QString &userId);
QString chatType(Db &db, const QString &chatId);

Json chatJson(Db &db, const QString &chatId, const QString &viewerId);

// A message object with "read" set once a member other than the sender has read it.
std::optional<Json> messageJson(Db &db, const QString &messageId);
// The same for every row of a query that selects kMessageColumns.
extern const QString kMessageColumns;
Json messageFromRow(const QSqlQuery &row);

} // namespace olvista::server
