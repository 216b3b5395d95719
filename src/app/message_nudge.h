#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

class Registry;
class QWindow;
struct ChatMessage;

// Tells the user of a message from someone else in an open conversation they are not looking at:
// a desktop notice (the sender's name and, if the user allows it, the text) and the window's
// alert. Opening the notice brings the window forward on that conversation.
class MessageNudge : public QObject {
    Q_OBJECT

public:
    using WindowSource = std::function<QWindow *()>;

    MessageNudge(Registry &registry, WindowSource window, QObject *parent = nullptr);

private:
    void onLiveMessage(const ChatMessage &message);
    QCoro::Task<void> announce(QString chatId, QString body);
    QCoro::Task<QString> conversationName(QString chatId);
    void open(const QString &chatId);

    Registry &m_registry;
    WindowSource m_window;
};
