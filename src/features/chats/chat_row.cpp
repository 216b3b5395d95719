/*
 * Turns the server's chat records into the rows of the conversations list. The list is read record
 * by record, and one unreadable record throws out of the whole read, so callers get a full list or
 * none.
 */
#include "features/chats/chat_row.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

ChatRow chatRowFrom(const Json &record) {
    if (!record.is_object())
        throw Json::type_error::create(302, "a chat record is not an object", &record);
    ChatRow row;
    row.id = textOr(record, "id");
    row.kind = chatKindFrom(textOr(record, "type"));
    // An empty name still counts: only an absent or null member passes to the next choice.
    row.title =
        optionalText(record, "participant_name")
            .value_or(textOr(record, "title", QCoreApplication::translate("ChatRow", "Chat")));
    row.avatarLetter = avatarLetter(row.title);
    row.preview = textOr(record, "last_message");
    // The role is read only when the kind is not direct, so a direct chat's role member cannot
    // make the record fail.
    row.owned = row.kind != ChatKind::Direct && textOr(record, "my_role") == QLatin1String("owner");
    return row;
}

QList<ChatRow> chatRowsFrom(const Json &records) {
    if (!records.is_array())
        throw Json::type_error::create(302, "the chat list is not an array", &records);
    QList<ChatRow> rows;
    rows.reserve(qsizetype(records.size()));
    for (const auto &record : records)
        rows.append(chatRowFrom(record));
    return rows;
}

QString avatarLetter(const QString &title) {
    if (title.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    // An "e" followed by a combining accent has its boundary at 2, so both code units are kept.
    const auto end = graphemes.toNextBoundary();
    return title.left(end > 0 ? end : title.size()).toUpper();
}
