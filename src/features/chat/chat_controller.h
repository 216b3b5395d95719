#pragma once

#include "chat_state.h"
#include "core/ws_client.h"
#include "message_merge.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class ApiClient;
class SessionStorage;

// The delays of a conversation and its clock; tests shorten them.
struct ChatTimings {
    WsTimings connection;
    // Counted in whole seconds, the fraction dropped.
    std::chrono::seconds typingThrottle{2};
    std::chrono::milliseconds typingStopDelay = std::chrono::seconds(3);
    std::chrono::milliseconds typingIndicatorTimeout = std::chrono::seconds(3);
    // Microseconds since the epoch.
    std::function<qint64()> now = [] { return Instant::nowLocal().microsSinceEpoch; };
};

// Owns the state of one open conversation: loads its pages, sends messages and voice notes,
// reports typing and merges the live events of its connection. Every step that waits checks
// on resuming that the controller still exists and is not disposed before touching anything.
class ChatController : public QObject {
    Q_OBJECT

public:
    static constexpr int pageSize = 50;

    // Starts reading the session and loading the newest page at once.
    ChatController(ApiClient &api, QString chatId, SessionStorage &storage,
                   ChatTimings timings = {}, QObject *parent = nullptr);
    ~ChatController() override;

    const QString &chatId() const { return m_chatId; }
    const ChatState &state() const { return m_state; }
    bool isDisposed() const { return m_disposed; }
    // The live connection was up once and is down now; a reconnect is pending.
    bool connectionInterrupted() const { return m_connectionInterrupted; }

    QCoro::Task<void> loadInitial();
    // Safe at any time: does nothing while a page is loading or when nothing older exists.
    QCoro::Task<void> loadOlder();
    // Starts over after a failed first load.
    QCoro::Task<void> retry();
    // A send made while another send runs is dropped.
    QCoro::Task<void> send(QString text);
    // Uploads the recorded file and sends it as a voice note; the file is deleted after the
    // attempt, whatever its outcome.
    QCoro::Task<void> sendVoice(qint64 durationMs, QString path);
    // To be called on every change of the message text.
    void onTypingInput();
    void clearActionMessage();
    // Stops the timers and the connection; no state change is reported afterwards.
    void dispose();

signals:
    void stateChanged(const ChatState &previous, const ChatState &next);
    void connectionInterruptedChanged();

private:
    // Lets the benchmark deliver events and seed the state without a server.
    friend struct ChatControllerProbe;

    QCoro::Task<void> init();
    static QString cursorFor(const Instant &instant);
    void loadNewerUnread();
    void connectWs();
    void onWsConnected();
    QCoro::Task<void> catchUp();
    QCoro::Task<std::optional<NewestPages>> newestUntilKnown(const MessageList &listedAtRequest);
    void onWsEvent(const WsEvent &event);

    ChatMessagePtr placeholder(QString content, QString type,
                               std::optional<qint64> mediaDuration) const;
    void putInFront(const ChatMessagePtr &message);
    void settlePlaceholder(const QString &localId, const std::optional<ChatMessage> &accepted,
                           const QString &failureNotice);
    void upsertMessage(ChatMessagePtr message);
    void stopTyping();
    void sendTypingStop();
    static void deleteTemp(const QString &path);

    void handleNewMessage(ChatMessage message);
    void handleEdited(const Json &payload);
    void handleDeleted(const Json &payload);
    void handleRead(const Json &payload);
    void handleTyping(const Json &payload);

    void replaceState(ChatState next);
    void setConnectionInterrupted(bool interrupted);

    QString m_chatId;
    ApiClient &m_api;
    SessionStorage &m_storage;
    ChatTimings m_timings;
    ChatState m_state;
    WsClient *m_ws = nullptr;
    QMetaObject::Connection m_wsSubscription;
    QTimer m_typingStopTimer;
    QTimer m_typingIndicatorTimer;
    QString m_indicatorUserId;
    std::optional<QString> m_myUserId;
    std::optional<QString> m_token;
    qint64 m_lastTypingSentAt = 0;
    bool m_olderInFlight = false;
    bool m_catchUpInFlight = false;
    bool m_catchUpAgain = false;
    ChangedMeanwhile m_changedDuringCatchUp;
    bool m_sending = false;
    QSet<QString> m_deletedDuringSend;
    bool m_disposed = false;
    bool m_connectionInterrupted = false;
};
