#include "features/chat/chat_outbox.h"

#include "core/detached_task.h"
#include "core/http/api_client.h"
#include "core/http/request_error.h"
#include "core/logging.h"
#include "core/storage/local_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <stdexcept>

namespace {
QString notSentNotice(const OutgoingMessage &message) {
    return message.isVoice() ? QCoreApplication::translate("ChatOutbox", "Voice note not sent")
                             : QCoreApplication::translate("ChatOutbox", "Message not sent");
}

SendOutcome dropped() {
    return SendOutcome{.result = SendOutcome::Result::dropped};
}

StoredOutgoing storedForm(const QString &chatId, const OutgoingMessage &message) {
    return StoredOutgoing{
        .chatId = chatId,
        .localId = message.localId,
        .position = message.position,
        .createdAtMicros = message.createdAt.microsSinceEpoch,
        .state = message.state == OutgoingMessage::State::failed ? StoredOutgoing::State::failed
                                                                 : StoredOutgoing::State::waiting,
        .text = message.text,
        .voicePath = message.storedVoicePath,
        .durationMs = message.durationMs,
        .mediaUrl = message.mediaUrl,
    };
}

OutgoingMessage outgoingForm(const StoredOutgoing &stored) {
    OutgoingMessage message;
    message.localId = stored.localId;
    message.createdAt = Instant::fromMicros(stored.createdAtMicros);
    message.state = stored.state == StoredOutgoing::State::failed ? OutgoingMessage::State::failed
                                                                  : OutgoingMessage::State::waiting;
    message.position = stored.position;
    message.text = stored.text;
    message.storedVoicePath = stored.voicePath;
    message.durationMs = stored.durationMs;
    message.mediaUrl = stored.mediaUrl;
    return message;
}
} // namespace

QCoro::Task<SendOutcome> ChatOutbox::droppedAtOnce() {
    co_return dropped();
}

ChatOutbox::ChatOutbox(ApiClient &api, QString chatId, Clock now, LocalStore *store,
                       QObject *parent)
    : QObject(parent), m_api(api), m_chatId(std::move(chatId)), m_now(std::move(now)),
      m_store(store) {
    if (!m_now)
        m_now = [] { return Instant::nowLocal().microsSinceEpoch; };
    m_networkRetry.setSingleShot(true);
    connect(&m_networkRetry, &QTimer::timeout, this,
            [this] { runDetached(this, drain(), logChat()); });
    resume();
}

ChatOutbox::~ChatOutbox() {
    forget();
}

void ChatOutbox::resume() {
    if (!m_store)
        return;
    for (const StoredOutgoing &stored : m_store->outgoing(m_chatId)) {
        m_messages.append(outgoingForm(stored));
        m_nextPosition = std::max(m_nextPosition, stored.position + 1);
    }
    runDetached(this, drain(), logChat());
}

const OutgoingMessage *ChatOutbox::find(const QString &localId) const {
    const qsizetype index = indexOf(localId);
    return index < 0 ? nullptr : &m_messages.at(index);
}

qsizetype ChatOutbox::indexOf(const QString &localId) const {
    const auto found = std::find_if(
        m_messages.cbegin(), m_messages.cend(),
        [&localId](const OutgoingMessage &message) { return message.localId == localId; });
    return found == m_messages.cend() ? -1 : found - m_messages.cbegin();
}

// Unique within the run and across runs: the time first, then a counter for the same tick.
QString ChatOutbox::newLocalId() {
    return QStringLiteral("local-%1-%2").arg(m_now()).arg(++m_sequence);
}

QCoro::Task<SendOutcome> ChatOutbox::sendText(QString text) {
    text = text.trimmed();
    if (text.isEmpty())
        return droppedAtOnce();
    OutgoingMessage message;
    message.text = std::move(text);
    return enqueue(std::move(message));
}

QCoro::Task<SendOutcome> ChatOutbox::sendVoice(RecordingFile recording, qint64 durationMs) {
    if (recording.isEmpty())
        return droppedAtOnce();
    OutgoingMessage message;
    message.recording = std::make_shared<RecordingFile>(std::move(recording));
    message.durationMs = durationMs;
    return enqueue(std::move(message));
}

QCoro::Task<SendOutcome> ChatOutbox::retry(QString localId) {
    const qsizetype index = indexOf(localId);
    if (index < 0 || m_messages.at(index).state != OutgoingMessage::State::failed)
        return droppedAtOnce();
    OutgoingMessage message = m_messages.takeAt(index);
    message.state = OutgoingMessage::State::waiting;
    message.position = m_nextPosition++;
    return enqueue(std::move(message));
}

void ChatOutbox::remove(const QString &localId) {
    const qsizetype index = indexOf(localId);
    if (index < 0 || m_messages.at(index).state != OutgoingMessage::State::failed)
        return;
    if (isStored(m_messages.at(index)))
        m_store->removeOutgoing(m_chatId, localId);
    m_messages.removeAt(index);
    emit removed(localId);
}

void ChatOutbox::clear() {
    for (const OutgoingMessage &message : std::as_const(m_messages)) {
        if (isStored(message))
            m_store->removeOutgoing(m_chatId, message.localId);
    }
    forget();
    setWaitingForNetwork(false);
}

void ChatOutbox::retryNow() {
    if (!m_networkRetry.isActive())
        return;
    m_networkRetry.stop();
    m_networkRetryDelay = firstNetworkRetry;
    runDetached(this, drain(), logChat());
}

// Lets go of the messages in memory; the store keeps its copies.
void ChatOutbox::forget() {
    m_networkRetry.stop();
    m_messages.clear();
    // Held here while they resume: a waiter that ends may drop the last other handle.
    const auto attempts = std::exchange(m_attempts, {});
    for (const auto &attempt : attempts) {
        if (!attempt->outcome)
            attempt->outcome = dropped();
        attempt->waiters.close();
    }
}

QCoro::Task<SendOutcome> ChatOutbox::enqueue(OutgoingMessage message) {
    if (message.localId.isEmpty()) {
        message.localId = newLocalId();
        message.createdAt = Instant::fromMicros(m_now());
        message.position = m_nextPosition++;
        moveIntoStore(message);
    }
    // Written at once: what the user sent must outlive a killed process.
    if (isStored(message)) {
        putInStore(message);
        m_store->flush();
    }
    const QString localId = message.localId;
    auto attempt = std::make_shared<Attempt>();
    m_attempts.insert(localId, attempt);
    m_messages.append(std::move(message));
    emit queued(localId);
    runDetached(this, drain(), logChat());
    return outcomeOf(std::move(attempt));
}

QCoro::Task<SendOutcome> ChatOutbox::outcomeOf(std::shared_ptr<Attempt> attempt) {
    if (!attempt->outcome) {
        try {
            co_await attempt->waiters.wait();
        } catch (const WaitAbandoned &) {
            // Settled: the outcome is set before the waiters are let go.
        }
    }
    co_return attempt->outcome.value_or(dropped());
}

QCoro::Task<void> ChatOutbox::drain() {
    if (m_draining)
        co_return;
    m_draining = true;
    QPointer self(this);
    // While the network is away the queue waits for the next try.
    while (!m_networkRetry.isActive()) {
        const auto next =
            std::find_if(m_messages.begin(), m_messages.end(), [](const OutgoingMessage &message) {
                return message.state == OutgoingMessage::State::waiting;
            });
        if (next == m_messages.end())
            break;
        next->state = OutgoingMessage::State::sending;
        const OutgoingMessage message = *next;
        std::optional<QString> uploadedUrl;
        std::optional<ChatMessage> accepted;
        bool neverSent = false;
        try {
            accepted = co_await post(message, uploadedUrl);
        } catch (const RequestError &error) {
            qCDebug(logChat) << "a send failed:" << logText(error);
            neverSent = error.neverSent;
        } catch (const std::exception &error) {
            qCDebug(logChat) << "a send failed:" << error.what();
        }
        if (!self)
            co_return;
        const qsizetype index = indexOf(message.localId);
        if (index >= 0 && uploadedUrl) {
            m_messages[index].mediaUrl = uploadedUrl;
            if (isStored(m_messages.at(index)))
                putInStore(m_messages.at(index));
        }
        if (neverSent) {
            if (index >= 0) {
                m_messages[index].state = OutgoingMessage::State::waiting;
                waitForNetwork();
            }
            continue;
        }
        m_networkRetryDelay = firstNetworkRetry;
        setWaitingForNetwork(false);
        if (accepted) {
            settle(message.localId, SendOutcome{.result = SendOutcome::Result::accepted,
                                                .message = std::move(accepted)});
        } else {
            settle(message.localId, SendOutcome{.result = SendOutcome::Result::failed,
                                                .failure = notSentNotice(message)});
        }
        // A caller resumed by the outcome may have closed the conversation with its outbox.
        if (!self)
            co_return;
    }
    m_draining = false;
}

// Sets `uploadedUrl` once the note's file is on the server.
QCoro::Task<ChatMessage> ChatOutbox::post(OutgoingMessage message,
                                          std::optional<QString> &uploadedUrl) {
    if (!message.isVoice())
        co_return ChatMessage::fromJson(co_await m_api.sendMessage(m_chatId, message.text));
    QString url = message.mediaUrl.value_or(QString());
    if (url.isEmpty()) {
        QPointer self(this);
        url = textOr(co_await m_api.uploadMedia(message.voicePath()), "url");
        if (!self)
            throw RequestError{RequestErrorKind::cancelled, tr("The outbox was closed"),
                               std::nullopt};
        if (url.isEmpty())
            throw std::runtime_error("the upload's answer names no media url");
        uploadedUrl = url;
    }
    co_return ChatMessage::fromJson(
        co_await m_api.sendVoiceMessage(m_chatId, message.durationMs, url));
}

void ChatOutbox::settle(const QString &localId, SendOutcome outcome) {
    const qsizetype index = indexOf(localId);
    if (index < 0)
        return;
    // Taken first, so that a listener sending the message again starts an attempt of its own.
    // Held here while its waiter resumes, since the waiter may drop the last other handle.
    const auto attempt = m_attempts.take(localId);
    const bool stored = isStored(m_messages.at(index));
    if (outcome.result == SendOutcome::Result::accepted) {
        // The recording goes with its message. Written at once, so that a stop right after does
        // not send it again.
        if (stored) {
            m_store->removeOutgoing(m_chatId, localId);
            m_store->flush();
        }
        m_messages.removeAt(index);
        emit accepted(localId, *outcome.message);
    } else {
        m_messages[index].state = OutgoingMessage::State::failed;
        // Written at once too: the server may hold it, and a stop must not let it go again.
        if (stored) {
            putInStore(m_messages.at(index));
            m_store->flush();
        }
        emit failed(localId);
    }
    // Let go after the listeners updated the conversation.
    if (attempt) {
        attempt->outcome = std::move(outcome);
        attempt->waiters.close();
    }
}

void ChatOutbox::waitForNetwork() {
    setWaitingForNetwork(true);
    m_networkRetry.start(m_networkRetryDelay);
    m_networkRetryDelay = std::min(m_networkRetryDelay * 2, longestNetworkRetry);
}

void ChatOutbox::setWaitingForNetwork(bool waiting) {
    if (m_waitingForNetwork == waiting)
        return;
    m_waitingForNetwork = waiting;
    emit waitingForNetworkChanged();
}

// The recorder's folder is emptied at every start, so a note that is to outlive the process
// moves to the store's. When it cannot, it stays in memory only, with its recording.
void ChatOutbox::moveIntoStore(OutgoingMessage &message) {
    if (!m_store || !message.recording)
        return;
    const QString from = message.recording->path();
    const QString suffix = QFileInfo(from).suffix();
    const QString to =
        suffix.isEmpty() ? m_store->newVoiceFilePath() : m_store->newVoiceFilePath(suffix);
    // A rename that cannot be done (another volume) becomes a copy and a removal.
    if (to.isEmpty() || !QFile::rename(from, to)) {
        qCDebug(logChat) << "a voice note could not be moved into the store";
        return;
    }
    message.recording.reset();
    message.storedVoicePath = to;
}

bool ChatOutbox::isStored(const OutgoingMessage &message) const {
    return m_store && !message.recording;
}

void ChatOutbox::putInStore(const OutgoingMessage &message) {
    m_store->putOutgoing(storedForm(m_chatId, message));
}
