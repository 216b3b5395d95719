#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The three kinds of conversation the server knows.
namespace ChatKinds {
Q_NAMESPACE
QML_NAMED_ELEMENT(ChatKind)

enum class ChatKind { Direct, Group, Channel };
Q_ENUM_NS(ChatKind)
} // namespace ChatKinds

using ChatKinds::ChatKind;

// The server's word for a kind: "direct", "group" or "channel".
QString wireName(ChatKind kind);
// Any other word, or none, reads as a direct chat, as a record without a kind does.
ChatKind chatKindFrom(const QString &wireName);
