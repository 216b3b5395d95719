/*
 * Derives each new conversation state from the one before plus a set of changes, leaving the old
 * state as it was so that the two can be compared.
 */
#include "features/chat/chat_state.h"

const ChatState &ChatState::initial() {
    static const ChatState state;
    return state;
}

ChatState ChatState::copyWith(Changes changes) const {
    ChatState next;
    // `changes` is this call's own copy, so its list can be moved out.
    next.messages = changes.messages ? std::move(*changes.messages) : messages;
    next.initialLoading = changes.initialLoading.value_or(initialLoading);
    next.loadingOlder = changes.loadingOlder.value_or(loadingOlder);
    next.hasMore = changes.hasMore.value_or(hasMore);
    next.typingUserId = changes.typingUserId.applyTo(typingUserId);
    next.error = changes.error.applyTo(error);
    return next;
}
