/*
 * Writes one message as a JSON object, the optional fields only when they are set.
 */
#include "features/chat/message_record.h"

Json messageRecord(const ChatMessage &message) {
    Json record{
        {"id", toStd(message.id)},
        {"chat_id", toStd(message.chatId)},
        {"sender_id", toStd(message.senderId)},
        {"content", toStd(message.content)},
        {"created_at", toStd(message.createdAt.utcMicrosText())},
        {"type", message.isVoice() ? "voice" : "text"},
        {"read", message.status == ReceiptStatus::read},
    };
    // An optional field without a value leaves its key out altogether; no null is written in its
    // place.
    if (message.editedAt)
        record["edited_at"] = toStd(message.editedAt->utcMicrosText());
    if (message.mediaUrl)
        record["media_url"] = toStd(*message.mediaUrl);
    if (message.mediaDuration)
        record["media_duration"] = *message.mediaDuration;
    return record;
}
