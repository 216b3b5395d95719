#include "features/chat/chat_outbox.h"

#include "core/detached_task.h"
#include "core/http/api_client.h"
#include "core/http/request_error.h"
#include "core/logging.h"

#include <QCoreApplication>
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
} // namespace

QCoro::Task<SendOutcome> ChatOutbox::droppedAtOnce() {
    co_return dropped();
}

ChatOutbox::ChatOutbox(ApiClient &api, QString chatId, Clock now, QObject *parent)
    : QObject(parent), m_api(api), m_chatId(std::move(chatId)), m_now(std::move(now)) {
    if (!m_now)
        m_now = [] { return Instant::nowLocal().microsSinceEpoch; };
}

ChatOutbox::~ChatOutbox() {
    clear();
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
    return enqueue(std::move(message));
}

void ChatOutbox::remove(const QString &localId) {
    const qsizetype index = indexOf(localId);
    if (index < 0 || m_messages.at(index).state != OutgoingMessage::State::failed)
        return;
    m_messages.removeAt(index);
    emit removed(localId);
}

void ChatOutbox::clear() {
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
    for (;;) {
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
        try {
            accepted = co_await post(message, uploadedUrl);
        } catch (const RequestError &error) {
            qCDebug(logChat) << "a send failed:" << logText(error);
        } catch (const std::exception &error) {
            qCDebug(logChat) << "a send failed:" << error.what();
        }
        if (!self)
            co_return;
        if (const qsizetype index = indexOf(message.localId); index >= 0 && uploadedUrl)
            m_messages[index].mediaUrl = uploadedUrl;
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
        url = textOr(co_await m_api.uploadMedia(message.recording->path()), "url");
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
    if (outcome.result == SendOutcome::Result::accepted) {
        // The recording goes with its message.
        m_messages.removeAt(index);
        emit accepted(localId, *outcome.message);
    } else {
        m_messages[index].state = OutgoingMessage::State::failed;
        emit failed(localId);
    }
    // Let go after the listeners updated the conversation.
    if (attempt) {
        attempt->outcome = std::move(outcome);
        attempt->waiters.close();
    }
}
