#pragma once

#include "core/waiter_queue.h"
#include "features/chat/chat_message.h"
#include "features/chat/recording_file.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ApiClient;

// A message the user sent that the server has not accepted yet.
struct OutgoingMessage {
    enum class State { waiting, sending, failed };

    QString localId;
    Instant createdAt;
    State state = State::waiting;
    // A voice note has a recording; its text is empty.
    QString text;
    std::shared_ptr<RecordingFile> recording;
    qint64 durationMs = 0;
    // Kept once uploaded, so that a repeated send does not upload the note again.
    std::optional<QString> mediaUrl;

    bool isVoice() const { return recording != nullptr; }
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
class ChatOutbox : public QObject {
    Q_OBJECT

public:
    // Microseconds since the epoch.
    using Clock = std::function<qint64()>;

    ChatOutbox(ApiClient &api, QString chatId, Clock now = {}, QObject *parent = nullptr);
    ~ChatOutbox() override;

    const QString &chatId() const { return m_chatId; }
    // In the order they go out.
    const QList<OutgoingMessage> &messages() const { return m_messages; }
    const OutgoingMessage *find(const QString &localId) const;

    // Each completes once the server accepted the message or its send failed; a blank text is
    // dropped at once.
    QCoro::Task<SendOutcome> sendText(QString text);
    QCoro::Task<SendOutcome> sendVoice(RecordingFile recording, qint64 durationMs);
    // Queues a failed message again, at the end; anything else is dropped at once.
    QCoro::Task<SendOutcome> retry(QString localId);
    // Forgets a failed message and its recording.
    void remove(const QString &localId);
    // Drops everything, recordings included (the session ended); sends on their way end as
    // dropped.
    void clear();

signals:
    // A message joined the end of the queue, new or sent again.
    void queued(const QString &localId);
    void failed(const QString &localId);
    void accepted(const QString &localId, const ChatMessage &message);
    void removed(const QString &localId);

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
    qsizetype indexOf(const QString &localId) const;
    QString newLocalId();

    ApiClient &m_api;
    QString m_chatId;
    Clock m_now;
    QList<OutgoingMessage> m_messages;
    QHash<QString, std::shared_ptr<Attempt>> m_attempts;
    bool m_draining = false;
    quint64 m_sequence = 0;
};
