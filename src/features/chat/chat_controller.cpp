#include "features/chat/chat_controller.h"

#include "core/detached_task.h"
#include "core/http/api_client.h"
#include "core/http/http_client.h"
#include "core/logging.h"
#include "core/storage/local_store.h"
#include "core/storage/session_storage.h"
#include "core/view/set_if_changed.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

namespace {

// Throws Json::exception when the answer is not a list of message objects.
MessageList readPage(const Json &page) {
    if (!page.is_array())
        throw Json::type_error::create(302, "page is not a list", &page);
    MessageList messages;
    for (const Json &element : page)
        messages.append(std::make_shared<const ChatMessage>(ChatMessage::fromJson(element)));
    return messages;
}

// Messages still on their way to the server are the newest; what the server lists goes behind
// them. A failed one stays where it was.
qsizetype frontOfListed(const MessageList &messages) {
    qsizetype index = 0;
    while (index < messages.size() && isPlaceholder(*messages.at(index)) &&
           !messages.at(index)->sendFailed)
        ++index;
    return index;
}

// The message of the same id is replaced in its place; a new id goes in front of the listed ones.
void upsertInto(MessageList &messages, ChatMessagePtr message) {
    const qsizetype index = messages.indexOf(message->id);
    if (index < 0)
        messages.insert(frontOfListed(messages), std::move(message));
    else
        messages.replace(index, std::move(message));
}

MessageList without(MessageList messages, const QString &id) {
    if (const qsizetype index = messages.indexOf(id); index >= 0)
        messages.removeAt(index);
    return messages;
}

// Read marks are sent for their side effect only.
QCoro::Task<void> sendReadMark(ApiClient &api, QString chatId) {
    try {
        co_await api.markChatRead(std::move(chatId));
    } catch (const RequestError &error) {
        qCDebug(logChat) << "read mark failed:" << logText(error);
    } catch (const std::exception &error) {
        qCDebug(logChat) << "read mark failed:" << error.what();
    }
}

Json typingFrame(const QString &chatId, bool typing) {
    return Json{
        {"type", "typing"}, {"chat_id", toStd(chatId)}, {"payload", {{"is_typing", typing}}}};
}

} // namespace

ChatController::ChatController(ApiClient &api, QString chatId, SessionStorage &storage,
                               ChatTimings timings, std::shared_ptr<ChatOutbox> outbox,
                               LocalStore *store, QObject *parent)
    : QObject(parent), m_chatId(std::move(chatId)), m_api(api), m_storage(storage),
      m_timings(std::move(timings)), m_state(ChatState::initial()), m_outbox(std::move(outbox)),
      m_store(store), m_kept(store, m_chatId) {
    if (!m_outbox)
        m_outbox = std::make_shared<ChatOutbox>(api, m_chatId, m_timings.now);
    connect(m_outbox.get(), &ChatOutbox::queued, this, &ChatController::onQueued);
    connect(m_outbox.get(), &ChatOutbox::failed, this, &ChatController::onSendFailed);
    connect(m_outbox.get(), &ChatOutbox::accepted, this, &ChatController::onAccepted);
    connect(m_outbox.get(), &ChatOutbox::removed, this, &ChatController::onUnsentRemoved);
    connect(m_outbox.get(), &ChatOutbox::waitingForNetworkChanged, this,
            &ChatController::onWaitingForNetworkChanged);
    m_typingStopTimer.setSingleShot(true);
    m_typingIndicatorTimer.setSingleShot(true);
    connect(&m_typingStopTimer, &QTimer::timeout, this, &ChatController::sendTypingStop);
    connect(&m_typingIndicatorTimer, &QTimer::timeout, this, [this] {
        if (!m_disposed && m_state.typingUserId == m_indicatorUserId)
            replaceState(m_state.copyWith({.typingUserId = std::nullopt}));
    });
    runDetached(this, init(), logChat());
}

ChatController::~ChatController() {
    dispose();
}

QCoro::Task<void> ChatController::init() {
    QPointer self(this);
    // What the store keeps is the signed-in user's and is shown before the session is read,
    // which takes a round of the secure store per entry.
    const bool kept = openOnKept();
    std::optional<StoredSession> session;
    try {
        session = co_await m_storage.load();
    } catch (const SecureStoreError &error) {
        // An unreadable store is treated like a missing session: the page is still asked for.
        qCDebug(logChat) << "the session could not be read:" << error.what();
    }
    if (!self || m_disposed)
        co_return;
    // Without a readable session, the user the store belongs to is still the one signed in.
    if (session)
        m_myUserId = session->userId;
    m_token = session ? std::optional(session->accessToken) : std::nullopt;
    if (kept) {
        // The connection is made first: a catch-up binds itself to the connection it started
        // under. This one brings the kept messages up to date even if the socket never
        // connects; the subscription's own catch-up follows once it does.
        connectWs();
        runDetached(this, catchUp(), logChat());
        co_return;
    }
    // Messages still on their way from an earlier visit are listed at once.
    if (!m_outbox->messages().isEmpty())
        replaceState(m_state.copyWith({.messages = withOutbox({})}));
    co_await loadInitial();
    if (!self || m_disposed)
        co_return;
    connectWs();
}

bool ChatController::openOnKept() {
    MessageList kept = m_kept.read();
    if (kept.isEmpty())
        return false;
    m_myUserId = m_store->userId();
    replaceState(m_state.copyWith(
        {.messages = withOutbox(std::move(kept)), .initialLoading = false, .error = std::nullopt}));
    return true;
}

QCoro::Task<void> ChatController::loadInitial() {
    QPointer self(this);
    std::optional<MessageList> loaded;
    try {
        loaded = readPage(co_await m_api.listMessages(m_chatId));
    } catch (const RequestError &error) {
        qCDebug(logChat) << "the first page failed:" << logText(error);
    } catch (const std::exception &error) {
        qCDebug(logChat) << "the first page could not be read:" << error.what();
    }
    if (!self || m_disposed)
        co_return;
    if (loaded) {
        replaceState(m_state.copyWith({.messages = withOutbox(std::move(*loaded)),
                                       .initialLoading = false,
                                       .error = std::nullopt}));
    } else {
        replaceState(m_state.copyWith({.messages = withOutbox({}),
                                       .initialLoading = false,
                                       .error = tr("Could not load messages")}));
    }
}

QCoro::Task<void> ChatController::loadOlder() {
    // Only what the server listed tells where older messages begin.
    if (m_disposed || m_olderInFlight || m_state.initialLoading || !m_state.hasMore ||
        m_state.messages.isEmpty() || isPlaceholder(*m_state.messages.last())) {
        co_return;
    }
    const QString cursor = cursorFor(m_state.messages.last()->createdAt);
    m_olderInFlight = true;
    replaceState(m_state.copyWith({.loadingOlder = true}));

    QPointer self(this);
    std::optional<MessageList> page;
    try {
        page = readPage(co_await m_api.listMessages(m_chatId, cursor));
    } catch (const RequestError &error) {
        qCDebug(logChat) << "an older page failed:" << logText(error);
    } catch (const std::exception &error) {
        qCDebug(logChat) << "an older page could not be read:" << error.what();
    }
    if (!self)
        co_return;
    m_olderInFlight = false;
    if (m_disposed)
        co_return;
    if (!page) {
        replaceState(m_state.copyWith({.loadingOlder = false}));
        co_return;
    }
    // Live events may have brought some of these while the page was on its way.
    QSet<QString> known;
    known.reserve(m_state.messages.size());
    for (const auto &message : std::as_const(m_state.messages))
        known.insert(message->id);
    MessageList messages = m_state.messages;
    for (const auto &message : *page) {
        if (!known.contains(message->id))
            messages.append(message);
    }
    replaceState(m_state.copyWith({.messages = std::move(messages),
                                   .loadingOlder = false,
                                   .hasMore = page->size() >= pageSize}));
}

// The next page holds the messages before the start of the oldest one's second.
// The server's times are to the millisecond and strictly increase within a chat: a cursor cut to
// the second would skip the older messages sent in the same second as the oldest one loaded.
QString ChatController::cursorFor(const Instant &instant) {
    return instant.utcMillisText();
}

QCoro::Task<void> ChatController::retry() {
    if (m_disposed)
        co_return;
    replaceState(ChatState::initial());
    co_await init();
}

void ChatController::markRead() {
    runDetached(this, sendReadMark(m_api, m_chatId), logChat());
}

void ChatController::connectWs() {
    if (!m_token || m_token->isEmpty())
        return;
    if (m_ws) {
        disconnect(m_wsSubscription);
        m_ws->dispose();
        m_ws->deleteLater();
    }
    m_ws = new WsClient(m_api.httpClient().baseUrl(), m_timings.connection, this);
    m_ws->setOnConnected([this] { onWsConnected(); });
    // A token refreshed while the conversation is open is picked up by the next reconnect; one
    // the server refused is renewed the way a refused request's is.
    m_ws->setTokenSource(
        [&storage = m_storage, &http = m_api.httpClient()](std::optional<QString> refused) {
            return refused ? http.renewAccessToken(*refused) : storage.accessToken();
        });
    m_ws->connect(*m_token);
    m_wsSubscription = connect(m_ws, &WsClient::events, this, &ChatController::onWsEvent);
    connect(m_ws, &WsClient::connectionLost, this, [this] { setConnectionInterrupted(true); });
}

void ChatController::onWsConnected() {
    setConnectionInterrupted(false);
    // The server answers again: what waits for the network need not wait for its next try.
    m_outbox->retryNow();
    if (!m_ws)
        return;
    m_ws->send(Json{{"type", "subscribe"}, {"chat_id", toStd(m_chatId)}});
    // The list was read before this subscription took effect, on the first connection as after
    // an outage: what happened in between comes only with the newest page. A list that failed
    // to load has nothing to bring up to date; its retry starts over.
    if (!m_state.initialLoading && !m_state.error)
        runDetached(this, catchUp(), logChat());
}

QCoro::Task<void> ChatController::catchUp() {
    if (m_catchUpInFlight) {
        m_catchUpAgain = true;
        co_return;
    }
    m_catchUpInFlight = true;
    QPointer self(this);
    do {
        m_catchUpAgain = false;
        m_changedDuringCatchUp = {};
        const QPointer<WsClient> ws = m_ws;
        const MessageList listedAtRequest = m_state.messages;
        const auto newest = co_await newestUntilKnown(listedAtRequest);
        if (!self)
            co_return;
        // A retry meanwhile starts from a fresh first page and a new connection.
        if (m_disposed || m_ws != ws || m_state.initialLoading)
            break;
        // A failed load is tried again only if the connection came back once more meanwhile.
        if (!newest)
            continue;
        // Messages from the other side that were missed are read now, as if they had come live.
        const bool othersMissed =
            std::any_of(newest->messages.cbegin(), newest->messages.cend(),
                        [this](const ChatMessagePtr &message) {
                            return message->senderId != m_myUserId &&
                                   !m_changedDuringCatchUp.deleted.contains(message->id) &&
                                   m_state.messages.indexOf(message->id) < 0;
                        });
        // Behind a gap, older pages are there to be read whatever was known of the start.
        if (auto messages =
                caughtUp(m_state.messages, listedAtRequest, *newest, m_changedDuringCatchUp)) {
            replaceState(m_state.copyWith(
                {.messages = std::move(*messages),
                 .hasMore = newest->leavesGap ? std::optional(true) : std::nullopt}));
        }
        if (othersMissed)
            markRead();
    } while (m_catchUpAgain);
    m_catchUpInFlight = false;
    m_changedDuringCatchUp = {};
}

// The newest page, followed by older ones while none of their messages was listed before they
// were asked for, so a long outage leaves no hole between what was listed and what came since.
// A message that came live meanwhile is as new as the pages and says nothing of the gap.
// None on a failure.
QCoro::Task<std::optional<NewestPages>>
ChatController::newestUntilKnown(const MessageList &listedAtRequest) {
    constexpr int maxPages = 10;
    QPointer self(this);
    NewestPages fetched;
    std::optional<QString> cursor;
    for (int pages = 0; pages < maxPages; ++pages) {
        MessageList page;
        try {
            page = readPage(co_await m_api.listMessages(m_chatId, cursor));
        } catch (const RequestError &error) {
            qCDebug(logChat) << "catching up failed:" << logText(error);
            co_return std::nullopt;
        } catch (const std::exception &) {
            qCDebug(logChat) << "catching up: the page could not be read";
            co_return std::nullopt;
        }
        if (!self || m_disposed)
            co_return std::nullopt;
        fetched.messages.append(page);
        fetched.reachesStart = page.size() < pageSize;
        const bool reachesKnown =
            std::any_of(page.cbegin(), page.cend(), [&](const ChatMessagePtr &message) {
                return listedAtRequest.indexOf(message->id) >= 0;
            });
        if (reachesKnown || fetched.reachesStart || listedAtRequest.isEmpty())
            co_return fetched;
        cursor = cursorFor(page.last()->createdAt);
    }
    fetched.leavesGap = true;
    co_return fetched;
}

QCoro::Task<SendOutcome> ChatController::send(QString text) {
    if (!m_disposed && !text.trimmed().isEmpty())
        stopTyping();
    return m_outbox->sendText(std::move(text));
}

QCoro::Task<SendOutcome> ChatController::sendVoice(RecordingFile recording, qint64 durationMs) {
    if (!m_disposed)
        stopTyping();
    return m_outbox->sendVoice(std::move(recording), durationMs);
}

QCoro::Task<SendOutcome> ChatController::retrySend(const QString &localId) {
    return m_outbox->retry(localId);
}

void ChatController::deleteUnsent(const QString &localId) {
    m_outbox->remove(localId);
}

ChatMessagePtr ChatController::placeholderFor(const OutgoingMessage &outgoing) const {
    auto message = std::make_shared<ChatMessage>();
    message->id = outgoing.localId;
    message->chatId = m_chatId;
    message->senderId = m_myUserId.value_or(QString());
    message->content = outgoing.text;
    message->createdAt = outgoing.createdAt;
    message->status = ReceiptStatus::pending;
    message->kind = outgoing.isVoice() ? MessageKind::voice : MessageKind::text;
    if (outgoing.isVoice())
        message->mediaDuration = outgoing.durationMs;
    message->sendFailed = outgoing.state == OutgoingMessage::State::failed;
    message->waitingForNetwork = !message->sendFailed && m_outbox->waitingForNetwork();
    return message;
}

// The outbox's messages in front, the last one sent newest.
MessageList ChatController::withOutbox(MessageList messages) const {
    for (const OutgoingMessage &outgoing : m_outbox->messages()) {
        if (messages.indexOf(outgoing.localId) < 0)
            messages.prepend(placeholderFor(outgoing));
    }
    return messages;
}

// New, or sent again after a failure: either way the newest.
void ChatController::onQueued(const QString &localId) {
    const OutgoingMessage *outgoing = m_outbox->find(localId);
    if (!outgoing)
        return;
    MessageList messages = without(m_state.messages, localId);
    messages.prepend(placeholderFor(*outgoing));
    replaceState(m_state.copyWith({.messages = std::move(messages)}));
}

void ChatController::onSendFailed(const QString &localId) {
    const OutgoingMessage *outgoing = m_outbox->find(localId);
    const qsizetype index = m_state.messages.indexOf(localId);
    if (!outgoing || index < 0)
        return;
    MessageList messages = m_state.messages;
    messages.replace(index, placeholderFor(*outgoing));
    replaceState(m_state.copyWith({.messages = std::move(messages)}));
}

// The server's copy takes the placeholder's place. A listed copy came from live events (an
// echo, an edit, a read mark) or from a later page and is as new, and a deleted one stays
// deleted: the placeholder then just goes.
void ChatController::onAccepted(const QString &localId, const ChatMessage &accepted) {
    if (m_disposed)
        return;
    const qsizetype index = m_state.messages.indexOf(localId);
    if (index >= 0) {
        MessageList messages = m_state.messages;
        if (messages.indexOf(accepted.id) >= 0 || m_deletedLive.contains(accepted.id))
            messages.removeAt(index);
        else
            messages.replace(index, std::make_shared<const ChatMessage>(accepted));
        replaceState(m_state.copyWith({.messages = std::move(messages)}));
    }
    markRead();
}

void ChatController::onWaitingForNetworkChanged() {
    if (m_disposed)
        return;
    MessageList messages = m_state.messages;
    // A failed message does not wait for the network: its row stays as it is.
    for (const OutgoingMessage &outgoing : m_outbox->messages()) {
        if (outgoing.state == OutgoingMessage::State::failed)
            continue;
        if (const qsizetype index = messages.indexOf(outgoing.localId); index >= 0)
            messages.replace(index, placeholderFor(outgoing));
    }
    replaceState(m_state.copyWith({.messages = std::move(messages)}));
}

void ChatController::onUnsentRemoved(const QString &localId) {
    if (m_state.messages.indexOf(localId) >= 0)
        replaceState(m_state.copyWith({.messages = without(m_state.messages, localId)}));
}

void ChatController::upsertMessage(ChatMessagePtr message) {
    MessageList messages = m_state.messages;
    upsertInto(messages, std::move(message));
    replaceState(m_state.copyWith({.messages = std::move(messages)}));
}

void ChatController::onTypingInput() {
    if (m_disposed || !m_myUserId || !m_ws)
        return;
    const qint64 now = m_timings.now();
    if ((now - m_lastTypingSentAt) / 1'000'000 < m_timings.typingThrottle.count())
        return;
    m_lastTypingSentAt = now;
    m_ws->send(typingFrame(m_chatId, true));
    m_typingStopTimer.start(m_timings.typingStopDelay);
}

QString ChatController::draft() const {
    return m_store ? m_store->draft(m_chatId) : QString();
}

void ChatController::keepDraft(const QString &text) {
    if (m_store)
        m_store->setDraft(m_chatId, text);
}

void ChatController::stopTyping() {
    m_typingStopTimer.stop();
    sendTypingStop();
}

void ChatController::sendTypingStop() {
    if (m_ws)
        m_ws->send(typingFrame(m_chatId, false));
}

void ChatController::onWsEvent(const WsEvent &event) {
    if (m_disposed)
        return;
    // A member of the wrong kind drops this event only.
    try {
        if (event.type == QLatin1String("message.new"))
            handleNewMessage(ChatMessage::fromJson(event.payload));
        else if (event.type == QLatin1String("message.edited"))
            handleEdited(event.payload);
        else if (event.type == QLatin1String("message.read"))
            handleRead(event.payload);
        else if (event.type == QLatin1String("message.deleted"))
            handleDeleted(event.payload);
        else if (event.type == QLatin1String("typing"))
            handleTyping(event.payload);
    } catch (const Json::exception &error) {
        qCDebug(logChat) << "a live event was dropped:" << event.type << error.what();
    }
}

void ChatController::handleNewMessage(ChatMessage message) {
    if (message.chatId != m_chatId)
        return;
    const bool fromOther = message.senderId != m_myUserId;
    const bool listed = m_state.messages.indexOf(message.id) >= 0;
    auto arrived = std::make_shared<const ChatMessage>(std::move(message));
    upsertMessage(arrived);
    if (fromOther) {
        markRead();
        if (!listed)
            emit liveMessageFromOther(*arrived);
    }
}

void ChatController::handleEdited(const Json &payload) {
    if (textOr(payload, "chat_id") != m_chatId)
        return;
    const auto id = optionalText(payload, "id");
    if (!id)
        return;
    auto edited = std::make_shared<const ChatMessage>(ChatMessage::fromJson(payload));
    const qsizetype index = m_state.messages.indexOf(*id);
    if (index < 0) {
        // A page on its way may hold the message as it was.
        if (m_catchUpInFlight)
            m_changedDuringCatchUp.edited.insert(*id, std::move(edited));
        return;
    }
    MessageList messages = m_state.messages;
    messages.replace(index, std::move(edited));
    replaceState(m_state.copyWith({.messages = std::move(messages)}));
}

void ChatController::handleDeleted(const Json &payload) {
    if (textOr(payload, "chat_id") != m_chatId)
        return;
    const auto id = optionalText(payload, "id");
    if (!id)
        return;
    // A page on its way may still hold the message.
    if (m_catchUpInFlight)
        m_changedDuringCatchUp.deleted.insert(*id);
    // So may the answer to a send.
    m_deletedLive.insert(*id);
    replaceState(m_state.copyWith({.messages = without(m_state.messages, *id)}));
}

void ChatController::handleRead(const Json &payload) {
    if (textOr(payload, "chat_id") != m_chatId)
        return;
    const auto messageId = optionalText(payload, "message_id");
    const auto readerId = optionalText(payload, "user_id");
    MessageList messages = m_state.messages;
    // A read on another device of the user's own changes nothing.
    if (m_myUserId && readerId != m_myUserId) {
        const auto markReadAt = [&](qsizetype index) {
            const ChatMessage &message = *messages.at(index);
            if (message.senderId == *m_myUserId && message.status != ReceiptStatus::read)
                messages.replace(index, std::make_shared<const ChatMessage>(
                                            message.copyWith(ReceiptStatus::read)));
        };
        if (messageId) {
            if (const qsizetype index = messages.indexOf(*messageId); index >= 0)
                markReadAt(index);
        } else {
            for (qsizetype i = 0; i < messages.size(); ++i)
                markReadAt(i);
        }
    }
    replaceState(m_state.copyWith({.messages = std::move(messages)}));
}

void ChatController::handleTyping(const Json &payload) {
    if (textOr(payload, "chat_id") != m_chatId)
        return;
    const auto userId = optionalText(payload, "user_id");
    const bool typing = boolOr(payload, "is_typing");
    if (!userId || userId == m_myUserId)
        return;
    m_typingIndicatorTimer.stop();
    if (typing) {
        m_indicatorUserId = *userId;
        replaceState(m_state.copyWith({.typingUserId = *userId}));
        m_typingIndicatorTimer.start(m_timings.typingIndicatorTimeout);
    } else if (m_state.typingUserId == userId) {
        replaceState(m_state.copyWith({.typingUserId = std::nullopt}));
    }
}

void ChatController::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_typingStopTimer.stop();
    m_typingIndicatorTimer.stop();
    disconnect(m_wsSubscription);
    if (m_ws)
        m_ws->dispose();
}

void ChatController::replaceState(ChatState next) {
    if (m_disposed)
        return;
    const ChatState previous = std::exchange(m_state, std::move(next));
    m_kept.follow(m_state.messages);
    emit stateChanged(previous, m_state);
}

void ChatController::setConnectionInterrupted(bool interrupted) {
    setIfChanged(this, m_connectionInterrupted, interrupted,
                 &ChatController::connectionInterruptedChanged);
}
