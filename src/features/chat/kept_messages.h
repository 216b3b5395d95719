#pragma once

#include "features/chat/message_list.h"

#include <QPointer>
#include <QString>

class LocalStore;

// The newest messages of one conversation as the local store keeps them between runs. It follows
// the conversation's list and writes what changed among its newest messages: new and changed
// ones, and those deleted. Without a store it keeps nothing.
class KeptMessages {
public:
    KeptMessages(LocalStore *store, QString chatId);

    // What the store holds, newest first; unreadable records are left out.
    MessageList read();
    // Writes the difference between the list last followed (or read) and `messages`.
    void follow(const MessageList &messages);

private:
    QPointer<LocalStore> m_store;
    QString m_chatId;
    MessageList m_kept;
};
