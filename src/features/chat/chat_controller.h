#pragma once

#include "core/ws_client.h"
#include "features/chat/chat_outbox.h"
#include "features/chat/chat_state.h"
#include "features/chat/kept_messages.h"
#include "features/chat/message_merge.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class LocalStore;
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

// Owns the state of one open conversation: loads its pages, hands messages and voice notes to the
// conversation's outbox and lists them until the server has them, reports typing and merges the
// live events of its connection. Every step that waits checks
// on resuming that the controller still exists and is not disposed before touching anything.
class ChatController : public QObject {
    Q_OBJECT

public:
    static constexpr int pageSize = 50;

    // Starts reading the session and loading the newest page at once. Without an outbox of the
    // conversation's the controller keeps one of its own. With a store the conversation opens on
    // the messages it keeps, brought up to date as after a reconnect, and keeps the newest ones
    // and the draft there.
    ChatController(ApiClient &api, QString chatId, SessionStorage &storage,
                   ChatTimings timings = {}, std::shared_ptr<ChatOutbox> outbox = nullptr,
                   LocalStore *store = nullptr, QObject *parent = nullptr);
    ~ChatController() override;

    const QString &chatId() const { return m_chatId; }
    const ChatState &state() const { return m_state; }
    // The signed-in user, once the session was read or the conversation opened on what the
    // user's store keeps.
    const std::optional<QString> &myUserId() const { return m_myUserId; }
    bool isDisposed() const { return m_disposed; }
    // The live connection was up once and is down now; a reconnect is pending.
    bool connectionInterrupted() const { return m_connectionInterrupted; }

    QCoro::Task<void> loadInitial();
    // Safe at any time: does nothing while a page is loading or when nothing older exists.
    QCoro::Task<void> loadOlder();
    // Starts over after a failed first load.
    QCoro::Task<void> retry();
    // Each lists the message at once and completes when the server accepted it or its send
    // failed; a failed one stays listed until it is sent again or deleted.
    QCoro::Task<SendOutcome> send(QString text);
    QCoro::Task<SendOutcome> sendVoice(RecordingFile recording, qint64 durationMs);
    QCoro::Task<SendOutcome> retrySend(const QString &localId);
    void deleteUnsent(const QString &localId);
    const ChatOutbox &outbox() const { return *m_outbox; }
    // To be called on every change of the message text.
    void onTypingInput();
    // The text typed and not sent, kept while the conversation is closed and between runs.
    QString draft() const;
    void keepDraft(const QString &text);
    // Stops the timers and the connection; no state change is reported afterwards.
    void dispose();

signals:
    void stateChanged(const ChatState &previous, const ChatState &next);
    void connectionInterruptedChanged();
    // Another member's message came over the live connection and was not listed before; pages
    // and the catch-up after an outage bring none.
    void liveMessageFromOther(const ChatMessage &message);

private:
    // Lets the benchmark deliver events and seed the state without a server.
    friend struct ChatControllerProbe;

    QCoro::Task<void> init();
    // Shows what the store keeps, if anything.
    bool openOnKept();
    static QString cursorFor(const Instant &instant);
    void markRead();
    void connectWs();
    void onWsConnected();
    QCoro::Task<void> catchUp();
    QCoro::Task<std::optional<NewestPages>> newestUntilKnown(const MessageList &listedAtRequest);
    void onWsEvent(const WsEvent &event);

    ChatMessagePtr placeholderFor(const OutgoingMessage &outgoing) const;
    MessageList withOutbox(MessageList messages) const;
    void onQueued(const QString &localId);
    void onSendFailed(const QString &localId);
    void onAccepted(const QString &localId, const ChatMessage &accepted);
    void onUnsentRemoved(const QString &localId);
    void onWaitingForNetworkChanged();
    void upsertMessage(ChatMessagePtr message);
    void stopTyping();
    void sendTypingStop();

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
    std::shared_ptr<ChatOutbox> m_outbox;
    QPointer<LocalStore> m_store;
    KeptMessages m_kept;
    // An answer to a send can come after the message was deleted live; it stays deleted.
    QSet<QString> m_deletedLive;
    bool m_disposed = false;
    bool m_connectionInterrupted = false;
};
