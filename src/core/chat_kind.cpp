/*
 * Converts chat kinds to wire words and back; a kind added to only one of the two functions would
 * silently turn into a direct chat.
 */
#include "core/chat_kind.h"

QString wireName(ChatKind kind) {
    switch (kind) {
    case ChatKind::Group:
        return QStringLiteral("group");
    case ChatKind::Channel:
        return QStringLiteral("channel");
    case ChatKind::Direct:
        break;
    }
    return QStringLiteral("direct");
}

ChatKind chatKindFrom(const QString &wireName) {
    if (wireName == QLatin1String("group"))
        return ChatKind::Group;
    if (wireName == QLatin1String("channel"))
        return ChatKind::Channel;
    return ChatKind::Direct;
}
