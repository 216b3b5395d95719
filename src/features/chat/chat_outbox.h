#pragma once

#include "core/waiter_queue.h"
#include "features/chat/chat_message.h"
#include "features/chat/recording_file.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class LocalStore;

// A message the user sent that the server has not accepted yet.
struct OutgoingMessage {
    enum class State { waiting, sending, failed };

    QString localId;
    Instant createdAt;
    State state = State::waiting;
    // Its place in the queue, kept with it in the store: smaller goes first.
    qint64 position = 0;
    // A voice note has a recording or a stored file; its text is empty.
    QString text;
    // The note's file while this outbox owns it; it goes with the last copy of the message.
    std::shared_ptr<RecordingFile> recording;
    // The note's file in the store's voice folder, which the store removes with the message.
    QString storedVoicePath;
    qint64 durationMs = 0;
    // Kept once uploaded, so that a repeated send does not upload the note again.
    std::optional<QString> mediaUrl;

    bool isVoice() const { return recording != nullptr || !storedVoicePath.isEmpty(); }
    QString voicePath() const { return recording ? recording->path() : storedVoicePath; }
};

// How one send ended.
struct SendOutcome {
    enum class Result { accepted, failed, dropped };
    Result result = Result::dropped;
    // The server's copy, when accepted.
    std::optional<ChatMessage> message;
    // The notice for a failure.
    QString failure;
};

// The messages of one conversation on their way to the server. They go one at a time in the
// order they were sent, whether the conversation is shown or not; one that fails stays, marked,
// until the user sends it again (at the end of the queue) or deletes it. A voice note's file
// lives as long as its message is here.
//
// A send that could not reach the server (no connection was made) does not fail: the queue
// waits for the network and is tried again after a pause that doubles up to a limit, or at
// retryNow(). A failure after the request may have reached the server fails the message, so
// that nothing the server may hold is sent twice unasked.
//
// With a store the queue outlives the process: every message is written there as it is queued,
// changes of state go with it and a message leaves it when accepted or deleted. A new outbox
// over the same store resumes: failed messages stay failed, the others go out again in their
// order, one that was on its way when the process ended included (the server may then get it
// twice). Without a store (or once it is gone) the queue lives in memory only.
class ChatOutbox : public QObject {
    Q_OBJECT

public:
    // Microseconds since the epoch.
    using Clock = std::function<qint64()>;

    static constexpr std::chrono::milliseconds firstNetworkRetry{1000};
    static constexpr std::chrono::milliseconds longestNetworkRetry{30'000};

    // Reads what the store holds for the conversation and starts sending it.
    ChatOutbox(ApiClient &api, QString chatId, Clock now = {}, LocalStore *store = nullptr,
               QObject *parent = nullptr);
    // Keeps what the store holds, to resume.
    ~ChatOutbox() override;

    const QString &chatId() const { return m_chatId; }
    // In the order they go out.
    const QList<OutgoingMessage> &messages() const { return m_messages; }
    const OutgoingMessage *find(const QString &localId) const;
    // The last send found no way to the server: the messages not failed wait for the network.
    bool waitingForNetwork() const { return m_waitingForNetwork; }

    // Each completes once the server accepted the message or its send failed; a blank text is
    // dropped at once.
    QCoro::Task<SendOutcome> sendText(QString text);
    QCoro::Task<SendOutcome> sendVoice(RecordingFile recording, qint64 durationMs);
    // Queues a failed message again, at the end; anything else is dropped at once.
    QCoro::Task<SendOutcome> retry(QString localId);
    // Forgets a failed message and its recording.
    void remove(const QString &localId);
    // Drops everything, from the store too, recordings included (the session ended); sends on
    // their way end as dropped.
    void clear();
    // The server can be reached again (a live connection opened): a queue waiting for the
    // network goes out now.
    void retryNow();

signals:
    // A message joined the end of the queue, new or sent again.
    void queued(const QString &localId);
    void failed(const QString &localId);
    void accepted(const QString &localId, const ChatMessage &message);
    void removed(const QString &localId);
    void waitingForNetworkChanged();

private:
    struct Attempt {
        std::optional<SendOutcome> outcome;
        WaiterQueue waiters;
    };

    static QCoro::Task<SendOutcome> droppedAtOnce();
    QCoro::Task<SendOutcome> enqueue(OutgoingMessage message);
    static QCoro::Task<SendOutcome> outcomeOf(std::shared_ptr<Attempt> attempt);
    QCoro::Task<void> drain();
    QCoro::Task<ChatMessage> post(OutgoingMessage message, std::optional<QString> &uploadedUrl);
    void settle(const QString &localId, SendOutcome outcome);
    void waitForNetwork();
    void setWaitingForNetwork(bool waiting);
    qsizetype indexOf(const QString &localId) const;
    QString newLocalId();
    void resume();
    void moveIntoStore(OutgoingMessage &message);
    bool isStored(const OutgoingMessage &message) const;
    void putInStore(const OutgoingMessage &message);
    void forget();

    ApiClient &m_api;
    QString m_chatId;
    Clock m_now;
    QPointer<LocalStore> m_store;
    QList<OutgoingMessage> m_messages;
    QHash<QString, std::shared_ptr<Attempt>> m_attempts;
    bool m_draining = false;
    quint64 m_sequence = 0;
    qint64 m_nextPosition = 0;
    bool m_waitingForNetwork = false;
    std::chrono::milliseconds m_networkRetryDelay = firstNetworkRetry;
    QTimer m_networkRetry;
};
