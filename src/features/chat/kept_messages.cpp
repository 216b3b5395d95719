#include "features/chat/kept_messages.h"

#include "core/logging.h"
#include "core/storage/local_store.h"
#include "features/chat/message_merge.h"
#include "features/chat/message_record.h"

#include <QHash>
#include <QSet>

namespace {
// Whether the first `count` entries hold all the messages the store keeps of the list.
bool holdsAllKept(const MessageList &messages, qsizetype count) {
    if (count == messages.size())
        return true;
    int kept = 0;
    auto it = messages.begin();
    for (qsizetype i = 0; i < count && kept < LocalStore::messagesKept; ++i, ++it) {
        if (!isPlaceholder(**it))
            ++kept;
    }
    return kept == LocalStore::messagesKept;
}

// The messages the store keeps of a list: the newest ones the server has, placeholders left out.
template <typename Visit> void visitNewest(const MessageList &messages, Visit visit) {
    int seen = 0;
    for (const ChatMessagePtr &message : messages) {
        if (seen == LocalStore::messagesKept)
            break;
        if (isPlaceholder(*message))
            continue;
        visit(message);
        ++seen;
    }
}
} // namespace

KeptMessages::KeptMessages(LocalStore *store, QString chatId)
    : m_store(store), m_chatId(std::move(chatId)) {}

MessageList KeptMessages::read() {
    if (!m_store)
        return {};
    MessageList messages;
    for (const Json &record : m_store->newestMessages(m_chatId)) {
        try {
            messages.prepend(std::make_shared<const ChatMessage>(ChatMessage::fromJson(record)));
        } catch (const Json::exception &error) {
            qCDebug(logChat) << "a kept message could not be read:" << error.what();
        }
    }
    m_kept = messages;
    return messages;
}

void KeptMessages::follow(const MessageList &messages) {
    if (!m_store)
        return;
    // The same message objects in front: whatever changed lies beyond the kept ones, say an edit
    // deep in the history.
    const qsizetype shared = messages.sharedPrefix(m_kept);
    if (shared == m_kept.size() || holdsAllKept(m_kept, shared)) {
        if (shared == messages.size() || holdsAllKept(messages, shared)) {
            m_kept = messages;
            return;
        }
    }
    // Messages are never changed in place: a message still held is unchanged.
    QSet<const ChatMessage *> before;
    QHash<QString, ChatMessagePtr> beforeById;
    visitNewest(m_kept, [&](const ChatMessagePtr &message) {
        before.insert(message.get());
        beforeById.insert(message->id, message);
    });
    QList<StoredMessage> changed;
    visitNewest(messages, [&](const ChatMessagePtr &message) {
        beforeById.remove(message->id);
        if (!before.contains(message.get()))
            changed.append(StoredMessage{message->id, message->createdAt.microsSinceEpoch,
                                         messageRecord(*message)});
    });
    // What left the newest ones without leaving the list only grew old.
    for (auto it = beforeById.cbegin(); it != beforeById.cend(); ++it) {
        if (messages.indexOf(it.key()) < 0)
            m_store->removeMessage(m_chatId, it.key());
    }
    if (!changed.isEmpty())
        m_store->upsertMessages(m_chatId, changed);
    m_kept = messages;
}
