/*
 * Lists, sends, edits and deletes the messages of a chat, and records how far a member has read.
 * Handlers check the user's place in the chat before they read or change its rows. A change is
 * written to the database first and then published to the chat through the hub, so listeners hear
 * only of what is stored. New and edited messages are read back after the write, and the event and
 * the reply carry the same JSON.
 */
#include "api_error.h"
#include "chat_store.h"
#include "db.h"
#include "media_names.h"
#include "router.h"
#include "services.h"
#include "time_util.h"
#include "ws_hub.h"

#include <QUrlQuery>
#include <QUuid>
#include <limits>

namespace olvista::server {

namespace {

constexpr int kDefaultPage = 50;
// A larger limit is cut down to this rather than refused.
constexpr int kMaxPage = 100;
// Measured in UTF-16 units after trimming, as checkedText does it.
constexpr int kMaxContent = 4096;
// One hour, 3,600,000 ms, and exactly that long is still accepted.
constexpr qint64 kMaxVoiceMs = 60LL * 60 * 1000;

// Returns the trimmed text, which is what gets stored. Text of spaces alone counts as empty.
QString checkedText(const QString &content) {
    const QString text = content.trimmed();
    if (text.isEmpty())
        throw ApiError(400, QStringLiteral("Message text is empty"));
    if (text.size() > kMaxContent)
        throw ApiError(400, QStringLiteral("Message text is too long"));
    return text;
}

// The value must be a JSON integer: 1500 passes, 1500.0 and "1500" do not. Zero is allowed.
qint64 voiceDuration(const Json &body) {
    const auto it = body.find("media_duration");
    if (it == body.end() || !it->is_number_integer())
        throw ApiError(400, QStringLiteral("\"media_duration\" must be an integer"));
    const qint64 duration = it->get<qint64>();
    if (duration < 0 || duration > kMaxVoiceMs)
        throw ApiError(400, QStringLiteral("\"media_duration\" is out of range"));
    return duration;
}

// A voice note may only point at a file uploaded here.
QString checkedMediaUrl(Services &s, const QString &url) {
    // Clients may send the address with or without the server's origin in front; the origin is cut
    // off so that both lead to the same name.
    QString path = url;
    if (!s.origin.isEmpty() && path.startsWith(s.origin))
        path = path.mid(s.origin.size());
    const QString name = mediaNameFromPath(path);
    if (name.isEmpty() ||
        !s.db.scalar(QStringLiteral("SELECT 1 FROM media WHERE name = ?"), {name}))
        throw ApiError(400, QStringLiteral("\"media_url\" is not an uploaded file"));
    // The path is built again from the name, so the stored value has one form however the client
    // wrote it.
    return mediaPath(name);
}

// Times strictly increase within a chat, so that a page cursor (a time) never falls between two
// messages of the same millisecond.
qint64 nextCreatedMs(Db &db, const QString &chatId) {
    // MAX gives one row even for a chat without messages; its NULL reads as 0, so the first
    // message asks for a time from 1. After a message at 1000 the request is for 1001.
    const qint64 latest =
        db.scalar(QStringLiteral("SELECT MAX(created_ms) FROM messages WHERE chat_id = ?"),
                  {chatId})
            ->toLongLong();
    return nextEventMs(latest + 1);
}

// In direct chats and groups being a member is enough; only channels look at the role.
void requirePoster(Services &s, const QString &chatId, const QString &userId) {
    const QString role = requireMember(s.db, chatId, userId);
    if (chatType(s.db, chatId) == QLatin1String("channel") && role != QLatin1String("owner") &&
        role != QLatin1String("admin"))
        throw ApiError(403, QStringLiteral("Only the owner or an admin can post in this channel"));
}

// Pages run from newest to oldest. To get the next page, a client sends the time of the oldest
// message it has as "before"; the comparison is strict, so that message is not repeated.
Reply listMessages(Services &s, Request &request) {
    const QString &chatId = request.params[0];
    requireMember(s.db, chatId, request.userId);
    const QUrlQuery query(request.http.url());
    int limit = kDefaultPage;
    if (query.hasQueryItem(QStringLiteral("limit"))) {
        bool ok = false;
        limit = query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        // Text that is not a number, a number too big for an int, and values below 1 are refused,
        // while 250 becomes 100.
        if (!ok || limit < 1)
            throw ApiError(400, QStringLiteral("\"limit\" must be a positive integer"));
        limit = qMin(limit, kMaxPage);
    }
    // Without a cursor the bound is the largest possible time, so the same query serves the first
    // page and the later ones.
    qint64 before = std::numeric_limits<qint64>::max();
    // Full decoding turns an encoded "+" or ":" in the time back into plain text before parsing.
    // An empty value counts as no cursor.
    const QString cursor = query.queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded);
    if (!cursor.isEmpty()) {
        const std::optional<qint64> parsed = msFromIso(cursor);
        if (!parsed)
            throw ApiError(400, QStringLiteral("\"before\" must be an ISO 8601 date-time"));
        before = *parsed;
    }
    QSqlQuery rows = s.db.exec(QStringLiteral("SELECT %1 FROM messages m WHERE m.chat_id = ? AND "
                                              "m.created_ms < ? ORDER BY m.created_ms DESC, "
                                              "m.seq DESC LIMIT ?")
                                   .arg(kMessageColumns),
                               {chatId, before, limit});
    Json list = Json::array();
    while (rows.next())
        list.push_back(messageFromRow(rows));
    return Reply::json(list);
}

Reply sendMessage(Services &s, Request &request) {
    const QString &chatId = request.params[0];
    const Json body = request.jsonBody();
    requirePoster(s, chatId, request.userId);
    // A request without a type is a text message.
    const QString type = optionalString(body, "type").value_or(QStringLiteral("text"));
    QString content;
    // These stay null for a text message, just as content stays empty for a voice note.
    QVariant mediaUrl;
    QVariant duration;
    if (type == QLatin1String("text")) {
        content = checkedText(requireString(body, "content"));
    } else if (type == QLatin1String("voice")) {
        mediaUrl = checkedMediaUrl(s, requireString(body, "media_url"));
        duration = voiceDuration(body);
    } else {
        throw ApiError(400, QStringLiteral("\"type\" must be \"text\" or \"voice\""));
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The creation time is worked out as the arguments are built, right before the insert, to keep
    // it close to the latest message it was compared with.
    s.db.exec(QStringLiteral("INSERT INTO messages (id, chat_id, sender_id, type, content, "
                             "media_url, media_duration, created_ms) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {id, chatId, request.userId, type, content, mediaUrl, duration,
               nextCreatedMs(s.db, chatId)});
    // The row was inserted just above, so the result is used without a check.
    const Json message = *messageJson(s.db, id);
    s.hub.publish(chatId, "message.new", message);
    return Reply::json(message, 201);
}

// The message, checked to be in this chat and sent by the user.
void requireOwnMessage(Services &s, const QString &chatId, const QString &messageId,
                       const QString &userId) {
    requireMember(s.db, chatId, userId);
    // The chat is part of the search, so a message id from another chat gives 404 even to its
    // sender. Someone else's message in this chat gives 403.
    QSqlQuery row =
        s.db.exec(QStringLiteral("SELECT sender_id FROM messages WHERE id = ? AND chat_id = ?"),
                  {messageId, chatId});
    if (!row.next())
        throw ApiError(404, QStringLiteral("Message not found"));
    if (row.value(0).toString() != userId)
        throw ApiError(403, QStringLiteral("Only the sender can change a message"));
}

Reply editMessage(Services &s, Request &request) {
    const QString &chatId = request.params[0];
    const QString &messageId = request.params[1];
    const Json body = request.jsonBody();
    requireOwnMessage(s, chatId, messageId, request.userId);
    const QString content = checkedText(requireString(body, "content"));
    // requireOwnMessage has found this row, so the lookup has a value. Voice notes are refused, as
    // they carry a file instead of text.
    if (s.db.scalar(QStringLiteral("SELECT type FROM messages WHERE id = ?"), {messageId})
            ->toString() != QLatin1String("text"))
        throw ApiError(400, QStringLiteral("Only text messages can be edited"));
    // The creation time stays as it was, so an edited message keeps its place in the pages.
    s.db.exec(QStringLiteral("UPDATE messages SET content = ?, edited_ms = ? WHERE id = ?"),
              {content, nowMs(), messageId});
    const Json message = *messageJson(s.db, messageId);
    s.hub.publish(chatId, "message.edited", message);
    return Reply::json(message);
}

Reply deleteMessage(Services &s, Request &request) {
    const QString &chatId = request.params[0];
    const QString &messageId = request.params[1];
    requireOwnMessage(s, chatId, messageId, request.userId);
    s.db.exec(QStringLiteral("DELETE FROM messages WHERE id = ?"), {messageId});
    // The message is gone by now, so the event carries just the ids a client needs to remove it.
    const Json payload{{"chat_id", ss(chatId)}, {"id", ss(messageId)}};
    s.hub.publish(chatId, "message.deleted", payload);
    return Reply::json(Json{{"status", "ok"}, {"chat_id", ss(chatId)}, {"id", ss(messageId)}});
}

Reply markRead(Services &s, Request &request) {
    const QString &chatId = request.params[0];
    requireMember(s.db, chatId, request.userId);
    // The mark only moves forward: with the last read at 7 and the newest message at 9 it becomes
    // 9, and a second call changes nothing. In an empty chat COALESCE gives 0, so a mark of 0 is
    // not below it and the NULL from the first MAX is not written.
    const QSqlQuery update = s.db.exec(
        QStringLiteral("UPDATE members SET last_read_seq = (SELECT MAX(seq) FROM messages WHERE "
                       "chat_id = ?) WHERE chat_id = ? AND user_id = ? AND last_read_seq < "
                       "(SELECT COALESCE(MAX(seq), 0) FROM messages WHERE chat_id = ?)"),
        {chatId, chatId, request.userId, chatId});
    // Repeated calls change no row and so send no event, though they still get the "ok" reply.
    if (update.numRowsAffected() > 0)
        s.hub.publish(chatId, "message.read",
                      Json{{"chat_id", ss(chatId)}, {"user_id", ss(request.userId)}});
    return Reply::json(Json{{"status", "ok"}});
}

} // namespace

// Several routes share a pattern and differ only in the method. The chat id is params[0] in all of
// them, and the message id, where there is one, is params[1].
void addMessageRoutes(Router &router, Services &s) {
    router.add(Method::Get, QStringLiteral("/chats/{}/messages"), Access::User,
               [&s](Request &r) { return listMessages(s, r); });
    router.add(Method::Post, QStringLiteral("/chats/{}/messages"), Access::User,
               [&s](Request &r) { return sendMessage(s, r); });
    router.add(Method::Patch, QStringLiteral("/chats/{}/messages/{}"), Access::User,
               [&s](Request &r) { return editMessage(s, r); });
    router.add(Method::Delete, QStringLiteral("/chats/{}/messages/{}"), Access::User,
               [&s](Request &r) { return deleteMessage(s, r); });
    router.add(Method::Put, QStringLiteral("/chats/{}/read"), Access::User,
               [&s](Request &r) { return markRead(s, r); });
}

} // namespace olvista::server
