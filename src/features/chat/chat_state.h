#pragma once

#include "core/change.h"
#include "features/chat/message_list.h"

#include <optional>

// Everything the conversation screen shows about one open conversation. Replaced whole on
// every change; the message list is shared between successive states.
struct ChatState {
    MessageList messages; // newest first
    bool initialLoading = true;
    bool loadingOlder = false;
    bool hasMore = true;
    std::optional<QString> typingUserId;
    std::optional<QString> error;

    static const ChatState &initial();

    // Fields left out keep their value; the last two can also be given as std::nullopt,
    // which clears them.
    struct Changes {
        std::optional<MessageList> messages;
        std::optional<bool> initialLoading;
        std::optional<bool> loadingOlder;
        std::optional<bool> hasMore;
        Change<QString> typingUserId;
        Change<QString> error;
    };
    ChatState copyWith(Changes changes) const;
};
