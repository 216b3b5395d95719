/*
 * Creates chats, lists and shows them to their members, and lets an owner change roles. Creating a
 * chat checks the request, resolves the member ids, and writes the chat with its member rows in
 * one transaction. A direct chat is also keyed by its two users, so that asking for it again finds
 * the same one. Replies that describe a chat are built by chatJson for the user who asks.
 */
#include "api_error.h"
#include "chat_store.h"
#include "db.h"
#include "router.h"
#include "services.h"
#include "time_util.h"

#include <QSet>
#include <QUuid>

namespace olvista::server {

namespace {

// Counts the ids as sent, before duplicates are dropped. The creator comes on top, so a new chat
// can have 1001 members.
constexpr int kMaxMembers = 1000;
// Measured in UTF-16 units after trimming, so most emoji count as two.
constexpr int kMaxTitle = 128;

// Returns the other members in the order they were sent, without repeats: for creator A, the list
// B, A, B, C gives B, C. A missing or null list gives no members, and one unknown id refuses the
// whole request.
QStringList memberIds(Db &db, const Json &body, const QString &creatorId) {
    const auto it = body.find("member_ids");
    if (it == body.end() || it->is_null())
        return {};
    if (!it->is_array())
        throw ApiError(400, QStringLiteral("\"member_ids\" must be an array of strings"));
    if (it->size() > size_t(kMaxMembers))
        throw ApiError(400, QStringLiteral("Too many members"));
    QStringList ids;
    // Starting with the creator drops their own id from the list. insertChat adds the creator
    // separately, so leaving it in would give them two member rows.
    QSet<QString> seen{creatorId};
    for (const Json &item : *it) {
        if (!item.is_string())
            throw ApiError(400, QStringLiteral("\"member_ids\" must be an array of strings"));
        const QString id = qs(item.get<std::string>());
        if (seen.contains(id))
            continue;
        if (!db.scalar(QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {id}))
            throw ApiError(400, QStringLiteral("Unknown member id"));
        seen.insert(id);
        ids.append(id);
    }
    return ids;
}

// Writes several rows, so the caller must hold a transaction. The members must not include the
// creator, and directKey is null except for direct chats.
QString insertChat(Db &db, const QString &type, const QString &title, const QVariant &directKey,
                   const QString &creatorId, const QStringList &members) {
    const QString chatId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    db.exec(QStringLiteral("INSERT INTO chats (id, type, title, direct_key, created_ms) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {chatId, type, title, directKey, nextEventMs()});
    // A direct chat has no owner, so setRole refuses both of its users.
    const QString creatorRole =
        type == QLatin1String("direct") ? QStringLiteral("member") : QStringLiteral("owner");
    db.exec(QStringLiteral("INSERT INTO members (chat_id, user_id, role) VALUES (?, ?, ?)"),
            {chatId, creatorId, creatorRole});
    for (const QString &member : members)
        db.exec(QStringLiteral("INSERT INTO members (chat_id, user_id, role) VALUES (?, ?, ?)"),
                {chatId, member, QStringLiteral("member")});
    return chatId;
}

// Answers 201 for a new chat, and 200 when a direct chat between the two users already exists.
Reply createChat(Services &s, Request &request) {
    const Json body = request.jsonBody();
    const QString type = requireString(body, "type");
    if (type != QLatin1String("direct") && type != QLatin1String("group") &&
        type != QLatin1String("channel"))
        throw ApiError(400,
                       QStringLiteral("\"type\" must be \"direct\", \"group\" or \"channel\""));
    const QString title = optionalString(body, "title").value_or(QString()).trimmed();
    if (title.size() > kMaxTitle)
        throw ApiError(400, QStringLiteral("Title is too long"));

    // Opened before the member ids are checked, so that those checks, the search for an existing
    // direct chat and the inserts belong to one unit.
    Transaction transaction(s.db);
    const QStringList members = memberIds(s.db, body, request.userId);
    if (type == QLatin1String("direct")) {
        // Counted after the creator and repeats are dropped: naming only yourself gives 0 and is
        // refused, while naming one other user twice gives 1 and passes.
        if (members.size() != 1)
            throw ApiError(400, QStringLiteral("A direct chat needs exactly one other member"));
        QStringList pair{request.userId, members.first()};
        // Sorting makes the key the same whoever starts the chat: users b7 and a3 both get
        // "a3:b7".
        pair.sort();
        const QString key = pair.join(QLatin1Char(':'));
        if (const auto existing =
                s.db.scalar(QStringLiteral("SELECT id FROM chats WHERE direct_key = ?"), {key})) {
            // Nothing was written; this only closes the transaction before the reply is built.
            transaction.commit();
            return Reply::json(chatJson(s.db, existing->toString(), request.userId));
        }
        // A title sent for a direct chat is dropped.
        const QString chatId = insertChat(s.db, type, QString(), key, request.userId, members);
        transaction.commit();
        return Reply::json(chatJson(s.db, chatId, request.userId), 201);
    }
    // A group may go without a title, a channel may not.
    if (type == QLatin1String("channel") && title.isEmpty())
        throw ApiError(400, QStringLiteral("Channel title is required"));
    // The null key never equals a pair key, so the direct chat search above cannot return a group
    // or channel.
    const QString chatId = insertChat(s.db, type, title, QVariant(), request.userId, members);
    transaction.commit();
    return Reply::json(chatJson(s.db, chatId, request.userId), 201);
}

// The chat with the latest activity comes first. A chat without messages counts from its creation,
// so one last written to at 500 precedes an empty one created at 400. The id settles ties and
// keeps the order stable.
Reply listChats(Services &s, Request &request) {
    QSqlQuery rows = s.db.exec(
        QStringLiteral("SELECT c.id FROM chats c JOIN members me ON me.chat_id = c.id "
                       "AND me.user_id = ? ORDER BY COALESCE((SELECT MAX(created_ms) FROM "
                       "messages WHERE chat_id = c.id), c.created_ms) DESC, c.id"),
        {request.userId});
    // The ids are read out first, so the list query is finished with before chatJson runs for each
    // chat.
    QStringList ids;
    while (rows.next())
        ids.append(rows.value(0).toString());
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(chatJson(s.db, id, request.userId));
    return Reply::json(list);
}

Reply getChat(Services &s, Request &request) {
    const QString &chatId = request.params[0];
    requireMember(s.db, chatId, request.userId);
    return Reply::json(chatJson(s.db, chatId, request.userId));
}

// Owners appoint admins, who may post in channels.
Reply setRole(Services &s, Request &request) {
    const QString &chatId = request.params[0];
    const QString &memberId = request.params[1];
    const QString role = requireString(request.jsonBody(), "role");
    // "owner" is not accepted, so ownership cannot be handed over here.
    if (role != QLatin1String("admin") && role != QLatin1String("member"))
        throw ApiError(400, QStringLiteral("\"role\" must be \"admin\" or \"member\""));
    if (requireMember(s.db, chatId, request.userId) != QLatin1String("owner"))
        throw ApiError(403, QStringLiteral("Only the owner can change roles"));
    const std::optional<QString> current = roleOf(s.db, chatId, memberId);
    if (!current)
        throw ApiError(404, QStringLiteral("Member not found"));
    // The caller is the owner at this point, so this stops owners from demoting themselves, after
    // which nobody in the chat could change roles.
    if (*current == QLatin1String("owner"))
        throw ApiError(400, QStringLiteral("The owner's role cannot change"));
    s.db.exec(QStringLiteral("UPDATE members SET role = ? WHERE chat_id = ? AND user_id = ?"),
              {role, chatId, memberId});
    return Reply::json(
        Json{{"chat_id", ss(chatId)}, {"user_id", ss(memberId)}, {"role", ss(role)}});
}

} // namespace

// Each "{}" fills request.params in order: the chat id is params[0] and, for roles, the member id
// is params[1].
void addChatRoutes(Router &router, Services &s) {
    router.add(Method::Get, QStringLiteral("/chats"), Access::User,
               [&s](Request &r) { return listChats(s, r); });
    router.add(Method::Post, QStringLiteral("/chats"), Access::User,
               [&s](Request &r) { return createChat(s, r); });
    router.add(Method::Get, QStringLiteral("/chats/{}"), Access::User,
               [&s](Request &r) { return getChat(s, r); });
    router.add(Method::Patch, QStringLiteral("/chats/{}/members/{}"), Access::User,
               [&s](Request &r) { return setRole(s, r); });
}

} // namespace olvista::server
