#pragma once

#include "core/json.h"

#include <QString>
#include <optional>

// One live event from the server: the frame's "type" ("" when absent) and its "payload"
// object (empty when absent).
struct WsEvent {
    QString type;
    Json payload = Json::object();
};

// None for anything that is not a JSON object (within maxJsonNesting) with a text (or absent)
// "type" and an object (or absent) "payload".
std::optional<WsEvent> decodeWsEvent(const QString &text);
