/*
 * Turns a server's JSON object into a message and gives receipt states their text form. Parsing
 * checks the object first, then fills the fields one by one; a kind error thrown on the way leaves
 * no half-filled message behind. Missing times and numbers become empty optionals, except the
 * creation time.
 */
#include "features/chat/chat_message.h"

#include <cmath>
#include <limits>

namespace {

std::optional<Instant> instantOf(const Json &object, const char *key) {
    const auto text = optionalText(object, key);
    return text ? Instant::parse(*text) : std::nullopt;
}

// Integer or fraction, truncated toward zero; any other kind is a malformed message.
std::optional<qint64> wholeNumberOf(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<qint64>();
    if (found->is_number_float()) {
        const double value = std::trunc(found->get<double>());
        // 2^63 is exact as a double, but one past the largest qint64: only what lies below it
        // converts.
        constexpr double beyond = 9223372036854775808.0;
        if (value >= beyond)
            return std::numeric_limits<qint64>::max();
        // Strictly below, because -2^63 is itself a valid qint64 and converts as it is.
        if (value < -beyond)
            return std::numeric_limits<qint64>::min();
        // In range by now, so the cast is defined: 1500.9 was truncated to 1500.
        return qint64(value);
    }
    throw Json::type_error::create(302, "media_duration is not a number", &*found);
}

} // namespace

QString textForm(ReceiptStatus status) {
    switch (status) {
    case ReceiptStatus::pending:
        return QStringLiteral("pending");
    case ReceiptStatus::sent:
        return QStringLiteral("sent");
    // Leaves the switch for the return below, which any value without a case would also reach.
    case ReceiptStatus::read:
        break;
    }
    return QStringLiteral("read");
}

ChatMessage ChatMessage::fromJson(const Json &object) {
    if (!object.is_object())
        throw Json::type_error::create(302, "message is not an object", &object);
    ChatMessage message;
    message.status = boolOr(object, "read") ? ReceiptStatus::read : ReceiptStatus::sent;
    message.id = textOr(object, "id");
    message.chatId = textOr(object, "chat_id");
    message.senderId = textOr(object, "sender_id");
    message.content = textOr(object, "content");
    // Without a usable time the message counts as created now, so parsing the same object again
    // can give a different value.
    message.createdAt = instantOf(object, "created_at").value_or(Instant::nowLocal());
    message.editedAt = instantOf(object, "edited_at");
    message.kind =
        textOr(object, "type") == QLatin1String("voice") ? MessageKind::voice : MessageKind::text;
    message.mediaUrl = optionalText(object, "media_url");
    message.mediaDuration = wholeNumberOf(object, "media_duration");
    return message;
}

// Only the status changes; sendFailed and waitingForNetwork carry over.
ChatMessage ChatMessage::copyWith(ReceiptStatus newStatus) const {
    ChatMessage copy = *this;
    copy.status = newStatus;
    return copy;
}
