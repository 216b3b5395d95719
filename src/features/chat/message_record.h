#pragma once

#include "core/json.h"
#include "features/chat/chat_message.h"

// The message as the server's record, which ChatMessage::fromJson reads back to an equal message
// (its instants in UTC).
Json messageRecord(const ChatMessage &message);
