#pragma once

#include "core/chat_kind.h"
#include "core/json.h"

#include <QList>
#include <QString>

// What one row of the conversations list shows, read from the server's chat record.
struct ChatRow {
    QString id;
    ChatKind kind = ChatKind::Direct;
    QString title;
    // The first character of the title in upper case, "?" for an empty title.
    QString avatarLetter;
    QString preview;
    // The user owns this group or channel; never set for a direct chat.
    bool owned = false;

    friend bool operator==(const ChatRow &, const ChatRow &) = default;
};

// Reads one record. A record that is not an object, or a member read here that holds another
// JSON kind than a string, throws Json::type_error.
ChatRow chatRowFrom(const Json &record);
// Reads the list answer in the server's order; anything but an array throws Json::type_error.
QList<ChatRow> chatRowsFrom(const Json &records);
// The first character of `title` as a reader sees it (a whole emoji, a letter with its accents),
// in upper case; "?" for an empty title.
QString avatarLetter(const QString &title);
