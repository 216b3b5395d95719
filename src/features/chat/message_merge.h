#pragma once

#include "features/chat/message_list.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// The newest messages as the server lists them once a subscription has taken effect, newest
// first, over one or more pages.
struct NewestPages {
    MessageList messages;
    // The last page was short: the pages reach back to the conversation's first message.
    bool reachesStart = false;
    // The pages stopped before reaching the start or any message listed when they were asked
    // for: what is listed lies an unknown distance behind them.
    bool leavesGap = false;
};

// What live events did to messages that were not listed while pages were on their way: the pages
// may hold them as they were before.
struct ChangedMeanwhile {
    QSet<QString> deleted;
    // The newest copy of each one edited, by id.
    QHash<QString, ChatMessagePtr> edited;
};

// A message the client shows before the server has accepted it.
bool isPlaceholder(const ChatMessage &message);

// A message's receipt never goes back: a read mark that arrived over the socket stays when an
// older copy of the message (an answer, a page) comes later.
ChatMessagePtr keepingReceipt(const ChatMessage &incoming, const ChatMessagePtr &known);

// `current` brought up to date with pages that were asked for when the list was
// `listedAtRequest`. Within the time the pages cover, a listed message they lack was deleted and
// goes, and a listed copy gives way to the page's (an edit); older messages stay as they are,
// unless the pages leave a gap before them: then they go too, to be paged in again.
// What changed while the pages were on their way (live events, answers to sends, placeholders,
// `meanwhile`) is newer than the pages and is kept. New messages go right after the newer message
// before them in the pages, or in front behind the placeholders still on their way and the
// messages that came live meanwhile; nothing listed moves. None when nothing changes.
std::optional<MessageList> caughtUp(const MessageList &current, const MessageList &listedAtRequest,
                                    const NewestPages &newest, const ChangedMeanwhile &meanwhile);
