#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class ChatController;

// One controller per chat id for as long as someone holds a handle to it. When the last handle
// goes the controller is disposed; the next request for that chat creates a fresh one.
class ChatFamily {
public:
    using Factory = std::function<ChatController *(const QString &chatId)>;

    explicit ChatFamily(Factory factory);
    ~ChatFamily();
    ChatFamily(const ChatFamily &) = delete;
    ChatFamily &operator=(const ChatFamily &) = delete;

    std::shared_ptr<ChatController> get(const QString &chatId);

private:
    Factory m_factory;
    QHash<QString, std::weak_ptr<ChatController>> m_entries;
};
