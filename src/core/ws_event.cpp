/*
 * Decodes one text frame into an event, checking each member's kind before reading it.
 */
#include "core/ws_event.h"

std::optional<WsEvent> decodeWsEvent(const QString &text) {
    const Json frame = parseOutsideJson(text.toUtf8());
    if (!frame.is_object())
        return std::nullopt;
    WsEvent event;
    const auto payload = frame.find("payload");
    // Null counts as absent and keeps the empty object, whereas a payload such as [] rejects the
    // whole frame.
    if (payload != frame.end() && !payload->is_null()) {
        if (!payload->is_object())
            return std::nullopt;
        event.payload = *payload;
    }
    const auto type = frame.find("type");
    if (type != frame.end() && !type->is_null()) {
        if (!type->is_string())
            return std::nullopt;
        event.type = toQt(type->get<std::string>());
    }
    return event;
}
