#include "features/chat/message_merge.h"

#include <algorithm>

namespace {

// Every message newer than the oldest one of the pages is in them unless it was deleted. One as
// old as that one may have been left out of a full page, as two messages can share a time.
// Behind a gap, nothing listed is kept: paging back would start beyond the missing messages.
bool coveredBy(const NewestPages &newest, const ChatMessage &message) {
    if (isPlaceholder(message))
        return false;
    if (newest.reachesStart || newest.leavesGap)
        return true;
    return !newest.messages.isEmpty() &&
           message.createdAt.microsSinceEpoch > newest.messages.last()->createdAt.microsSinceEpoch;
}

} // namespace

bool isPlaceholder(const ChatMessage &message) {
    return message.id.startsWith(QLatin1String("local-"));
}

ChatMessagePtr keepingReceipt(const ChatMessage &incoming, const ChatMessagePtr &known) {
    const bool furtherAlong = known && known->status > incoming.status;
    return std::make_shared<const ChatMessage>(furtherAlong ? incoming.copyWith(known->status)
                                                            : incoming);
}

std::optional<MessageList> caughtUp(const MessageList &current, const MessageList &listedAtRequest,
                                    const NewestPages &newest, const ChangedMeanwhile &meanwhile) {
    // Copies still listed as they were when the pages were asked for: the pages are as new.
    QSet<const ChatMessage *> untouched;
    untouched.reserve(listedAtRequest.size());
    for (const auto &message : listedAtRequest)
        untouched.insert(message.get());

    MessageList messages = current;
    bool changed = false;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const ChatMessagePtr &listed = messages[i];
        if (untouched.contains(listed.get()) && coveredBy(newest, *listed) &&
            newest.messages.indexOf(listed->id) < 0) {
            messages.removeAt(i);
            changed = true;
        }
    }

    // Placeholders still on their way and messages that came live while the pages were on their
    // way (neither listed then nor in the pages) are newer than anything the pages bring. A
    // failed send stays where it was, with what came since in front of it.
    const auto cameMeanwhile = [&](const ChatMessage &message) {
        return (isPlaceholder(message) && !message.sendFailed) ||
               (listedAtRequest.indexOf(message.id) < 0 && newest.messages.indexOf(message.id) < 0);
    };
    qsizetype insertAt = 0;
    while (insertAt < messages.size() && cameMeanwhile(*messages[insertAt]))
        ++insertAt;
    for (const auto &message : newest.messages) {
        if (meanwhile.deleted.contains(message->id))
            continue;
        const qsizetype known = messages.indexOf(message->id);
        if (known < 0) {
            const ChatMessagePtr edited = meanwhile.edited.value(message->id);
            // A read mark the page holds is newer than the edit's copy may know.
            messages.insert(insertAt++, edited ? keepingReceipt(*edited, message) : message);
            changed = true;
            continue;
        }
        const ChatMessagePtr &listed = messages[known];
        if (untouched.contains(listed.get())) {
            ChatMessagePtr updated = keepingReceipt(*message, listed);
            if (*updated != *listed) {
                messages.replace(known, std::move(updated));
                changed = true;
            }
        }
        insertAt = std::max(insertAt, known + 1);
    }
    return changed ? std::optional(std::move(messages)) : std::nullopt;
}
