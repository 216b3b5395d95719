/*
 * Reads chats, memberships and messages from the database and shapes them into the JSON that
 * clients receive. Messages share one column list and one row reader, so each query that uses them
 * yields the same form. Access is a separate step: requireMember() refuses outsiders, while
 * messageJson() and chatJson() do not check membership themselves.
 */
#include "chat_store.h"

#include "api_error.h"
#include "db.h"
#include "time_util.h"
#include "users.h"

namespace olvista::server {

// messageFromRow() reads these by position, 0 to 9, so both must change together, and the query
// must call the messages table m. The last column is true once any member other than the sender
// has read that far: for seq 7, a last_read_seq of 7 counts and 6 does not.
const QString kMessageColumns = QStringLiteral(
    "m.id, m.chat_id, m.sender_id, m.type, m.content, m.media_url, m.media_duration, "
    "m.created_ms, m.edited_ms, EXISTS (SELECT 1 FROM members r WHERE r.chat_id = m.chat_id "
    "AND r.user_id != m.sender_id AND r.last_read_seq >= m.seq)");

std::optional<QString> roleOf(Db &db, const QString &chatId, const QString &userId) {
    const auto role =
        db.scalar(QStringLiteral("SELECT role FROM members WHERE chat_id = ? AND user_id = ?"),
                  {chatId, userId});
    return role ? std::optional<QString>(role->toString()) : std::nullopt;
}

// Gives the same 404 as a chat that does not exist, so an outsider cannot tell the two cases
// apart. Returns the role for callers that need to check it further.
QString requireMember(Db &db, const QString &chatId, const QString &userId) {
    const std::optional<QString> role = roleOf(db, chatId, userId);
    if (!role)
        throw ApiError(404, QStringLiteral("Chat not found"));
    return *role;
}

// An unknown chat gives an empty string, not an error.
QString chatType(Db &db, const QString &chatId) {
    return db.scalar(QStringLiteral("SELECT type FROM chats WHERE id = ?"), {chatId})
        .value_or(QString())
        .toString();
}

Json messageFromRow(const QSqlQuery &row) {
    Json message{{"id", ss(row.value(0).toString())},
                 {"chat_id", ss(row.value(1).toString())},
                 {"sender_id", ss(row.value(2).toString())},
                 {"type", ss(row.value(3).toString())},
                 {"content", ss(row.value(4).toString())}};
    // Columns that are NULL leave their key out of the object; no JSON null is written.
    if (!row.value(5).isNull())
        message["media_url"] = ss(row.value(5).toString());
    if (!row.value(6).isNull())
        message["media_duration"] = row.value(6).toLongLong();
    message["created_at"] = ss(isoFromMs(row.value(7).toLongLong()));
    if (!row.value(8).isNull())
        message["edited_at"] = ss(isoFromMs(row.value(8).toLongLong()));
    message["read"] = row.value(9).toBool();
    return message;
}

std::optional<Json> messageJson(Db &db, const QString &messageId) {
    QSqlQuery row =
        db.exec(QStringLiteral("SELECT %1 FROM messages m WHERE m.id = ?").arg(kMessageColumns),
                {messageId});
    if (!row.next())
        return std::nullopt;
    return messageFromRow(row);
}

Json chatJson(Db &db, const QString &chatId, const QString &viewerId) {
    QSqlQuery chat =
        db.exec(QStringLiteral("SELECT type, title, created_ms, "
                               "(SELECT COUNT(*) FROM members WHERE chat_id = c.id) FROM chats c "
                               "WHERE id = ?"),
                {chatId});
    if (!chat.next())
        throw ApiError(404, QStringLiteral("Chat not found"));
    const QString type = chat.value(0).toString();
    Json json{{"id", ss(chatId)}, {"type", ss(type)}, {"title", ss(chat.value(1).toString())}};
    if (type == QLatin1String("direct")) {
        // Finds the other member of a direct chat. If there is none besides the viewer, the
        // viewer's own id and name are used.
        const QString other =
            db.scalar(
                  QStringLiteral("SELECT user_id FROM members WHERE chat_id = ? AND user_id != ?"),
                  {chatId, viewerId})
                .value_or(viewerId)
                .toString();
        json["participant_id"] = ss(other);
        json["participant_name"] = ss(displayNameOf(db, other));
    }

    // seq decides between messages stored with the same millisecond, so the preview is the later
    // one.
    QSqlQuery last = db.exec(QStringLiteral("SELECT type, content, created_ms FROM messages "
                                            "WHERE chat_id = ? ORDER BY created_ms DESC, seq DESC "
                                            "LIMIT 1"),
                             {chatId});
    if (last.next()) {
        // A voice message is shown by a fixed label; other content is cut to 200 UTF-16 units.
        const QString preview = last.value(0).toString() == QLatin1String("voice")
                                    ? QStringLiteral("Voice message")
                                    : last.value(1).toString().left(200);
        json["last_message"] = ss(preview);
        json["last_message_at"] = ss(isoFromMs(last.value(2).toLongLong()));
    } else {
        // A chat without messages still has last_message, but no last_message_at.
        json["last_message"] = "";
    }
    // Empty when the viewer is not a member.
    json["my_role"] = ss(roleOf(db, chatId, viewerId).value_or(QString()));
    json["member_count"] = chat.value(3).toLongLong();
    json["created_at"] = ss(isoFromMs(chat.value(2).toLongLong()));
    return json;
}

} // namespace olvista::server
