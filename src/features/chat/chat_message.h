#pragma once

#include "core/json.h"
#include "features/chat/instant.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// How far an own message has come.
enum class ReceiptStatus { pending, sent, read };

QString textForm(ReceiptStatus status);

// What a message holds; a kind the client does not know is shown as its text.
enum class MessageKind { text, voice };

struct ChatMessage {
    QString id;
    QString chatId;
    QString senderId;
    QString content;
    Instant createdAt;
    std::optional<Instant> editedAt;
    ReceiptStatus status = ReceiptStatus::sent;
    MessageKind kind = MessageKind::text;
    std::optional<QString> mediaUrl;
    std::optional<qint64> mediaDuration;
    // An own message whose send failed and that waits for the user to send it again or delete it.
    bool sendFailed = false;
    // An own message not sent yet because the server cannot be reached; it goes out by itself.
    bool waitingForNetwork = false;

    // Throws Json::exception when the value is not an object or a member has the wrong kind.
    static ChatMessage fromJson(const Json &object);
    ChatMessage copyWith(ReceiptStatus newStatus) const;
    bool isVoice() const { return kind == MessageKind::voice; }

    friend bool operator==(const ChatMessage &, const ChatMessage &) = default;
};

// Messages are shared, never changed in place, so a view can tell untouched rows by pointer.
using ChatMessagePtr = std::shared_ptr<const ChatMessage>;
