/*
 * Turns the controller's conversation state and the user's input into what the QML view shows.
 * Input goes to the controller or the voice recording, mostly as detached coroutines; results come
 * back as state changes, passed on as property signals, or as outcomes shown in a notice. A
 * coroutine that uses members after a wait first checks a QPointer to this object, which may be
 * gone by then. The scroll position last reported by the view decides whether a new message pulls
 * the list down and whether a fruitless older page is asked for again.
 */
#include "features/chat/chat_view_model.h"

#include "core/detached_task.h"
#include "core/http/api_client.h"
#include "core/http/request_error.h"
#include "core/logging.h"
#include "core/router.h"
#include "core/storage/session_storage.h"
#include "core/view/set_if_changed.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_format.h"
#include "features/chat/message_merge.h"

#include <QScopeGuard>
#include <algorithm>

namespace {
QString newestId(const ChatState &state) {
    return state.messages.isEmpty() ? QString() : state.messages.first()->id;
}
} // namespace

ChatViewModel::ChatViewModel(QString chatId, std::shared_ptr<ChatController> controller,
                             ApiClient &api, SessionStorage &storage, Router &router,
                             RecordingHooks recording, QObject *parent)
    : QObject(parent), m_chatId(std::move(chatId)), m_controller(std::move(controller)), m_api(api),
      m_storage(storage), m_router(&router), m_voiceNote(std::move(recording)) {
    // The rows follow the state before this view reacts to it, so a scroll it asks for sees
    // the new rows.
    m_messages.setMediaBaseUrl(m_api.httpClient().baseUrl());
    m_messages.setController(m_controller.get());
    // Qt runs directly connected slots in the order of their connection, so this one has to come
    // after setController.
    connect(m_controller.get(), &ChatController::stateChanged, this,
            &ChatViewModel::onStateChanged);
    connect(m_controller.get(), &ChatController::connectionInterruptedChanged, this,
            &ChatViewModel::connectingChanged);
    m_olderRetry.setSingleShot(true);
    m_olderRetry.setInterval(olderPageRetryDelay);
    // The user may have scrolled away during the delay, so the position is checked again before
    // asking.
    connect(&m_olderRetry, &QTimer::timeout, this, [this] {
        if (m_nearOldest)
            runDetached(this, m_controller->loadOlder(), logView());
    });
    connect(&m_voiceNote, &VoiceNoteRecording::recordingChanged, this,
            &ChatViewModel::recordingChanged);
    connect(&m_voiceNote, &VoiceNoteRecording::startingChanged, this,
            &ChatViewModel::recordingStartingChanged);
    connect(&m_voiceNote, &VoiceNoteRecording::elapsedSecondsChanged, this,
            &ChatViewModel::elapsedSecondsChanged);
    // Reaching the limit ends the recording just as the user would, so the note is sent and not
    // lost.
    connect(&m_voiceNote, &VoiceNoteRecording::limitReached, this, &ChatViewModel::finishRecording);
    // Restored through setDraft and not editDraft, so it neither counts as typing nor is handed
    // back to the controller.
    setDraft(m_controller->draft());
    // Known at once when the conversation opens on what the user's store keeps, so that own
    // messages are drawn on their side from the first frame.
    m_ownUserId = m_controller->myUserId();
    runDetached(this, loadUserId(), logView());
    runDetached(this, loadChatInfo(), logView());
}

ChatViewModel::~ChatViewModel() = default;

QCoro::Task<void> ChatViewModel::loadChatInfo() {
    QPointer self(this);
    Json chat;
    try {
        chat = co_await m_api.getChat(m_chatId);
    } catch (const RequestError &error) {
        qCDebug(logView) << "chat metadata not loaded:" << int(error.kind);
        co_return;
    } catch (const std::exception &error) {
        qCDebug(logView) << "chat metadata not loaded:" << error.what();
        co_return;
    }
    if (!self)
        co_return;
    // A value of the wrong kind stops the update at its key; those before it stay.
    const auto finish = qScopeGuard([this] { emit chatInfoChanged(); });
    // If `my_role` is of the wrong kind, the new chat kind is kept, role and title stay as they
    // were, and the guard still emits chatInfoChanged.
    try {
        m_chatKind = chatKindFrom(textOr(chat, "type"));
        m_ownRole = optionalText(chat, "my_role").value_or(QString());
        const auto title = optionalText(chat, "title");
        // An empty title counts as none, so that the header falls back to "Chat" instead of
        // showing a blank.
        m_title = title && !title->isEmpty() ? title : std::nullopt;
    } catch (const Json::exception &error) {
        qCDebug(logView) << "chat metadata of the wrong kind:" << error.what();
    }
}

QCoro::Task<void> ChatViewModel::loadUserId() {
    QPointer self(this);
    std::optional<StoredSession> session;
    try {
        session = co_await m_storage.load();
    } catch (const std::exception &error) {
        qCDebug(logView) << "session not read:" << error.what();
    }
    // After a failed read the id taken from the controller stays in place, and an id that is
    // already known emits nothing.
    if (!self || !session || m_ownUserId == session->userId)
        co_return;
    m_ownUserId = session->userId;
    emit ownUserIdChanged();
}

QString ChatViewModel::headerTitle() const {
    // headerIcon gives an icon only when there is a title, which is what makes dereferencing
    // `m_title` valid here. A direct chat with a title has no icon and still reads "Chat".
    return headerIcon().isEmpty() ? tr("Chat") : *m_title;
}

QString ChatViewModel::headerIcon() const {
    if (!m_title)
        return {};
    if (m_chatKind == ChatKind::Channel)
        return QStringLiteral("campaign");
    if (m_chatKind == ChatKind::Group)
        return QStringLiteral("groups");
    return {};
}

bool ChatViewModel::canPost() const {
    // Only a channel restricts posting, and only once a role is known: "admin" may post, any role
    // other than that or "owner" may not, and an empty role does not block the field.
    return m_chatKind != ChatKind::Channel || m_ownRole.isEmpty() ||
           m_ownRole == QLatin1String("owner") || m_ownRole == QLatin1String("admin");
}

LoadState ChatViewModel::body() const {
    const ChatState &state = m_controller->state();
    if (state.initialLoading)
        return LoadState::Loading;
    // Messages the server never had cannot stand for a list that failed to load.
    const bool listedAny =
        std::any_of(state.messages.begin(), state.messages.end(),
                    [](const ChatMessagePtr &message) { return !isPlaceholder(*message); });
    // An error beside at least one real message leaves the body Ready, so the messages stay on
    // screen. Placeholders alone with an error give Failed, without one Ready.
    if (state.error && !listedAny)
        return LoadState::Failed;
    return state.messages.isEmpty() ? LoadState::Empty : LoadState::Ready;
}

bool ChatViewModel::hasMore() const {
    return m_controller->state().hasMore;
}

bool ChatViewModel::someoneTyping() const {
    return m_controller->state().typingUserId.has_value();
}

bool ChatViewModel::connecting() const {
    return m_controller->connectionInterrupted();
}

QString ChatViewModel::elapsedText() const {
    return formatVoiceDuration(qint64(elapsedSeconds()) * 1000);
}

void ChatViewModel::onStateChanged(const ChatState &previous, const ChatState &next) {
    emit conversationChanged();
    // Compares only the newest id: an older page added at the back or an edit in place does not
    // move the view, while removing the newest message does count as a change. A user who has
    // scrolled away is left where they are.
    if (newestId(previous) != newestId(next) && m_atNewest)
        emit scrollToBottomRequested();
    // An older page that ended adding nothing failed (or held only known messages).
    const bool olderPageAddedNothing = previous.loadingOlder && !next.loadingOlder &&
                                       next.hasMore &&
                                       next.messages.size() == previous.messages.size();
    // If a page ends with 50 messages before and after, the timer starts; going from 50 to 80 does
    // not start it. Without `hasMore` there is nothing left to ask for.
    if (olderPageAddedNothing && m_nearOldest)
        m_olderRetry.start();
}

void ChatViewModel::editDraft(const QString &text) {
    // Text equal to the draft is ignored, so a field that reports back a value set from here does
    // not count as typing.
    if (text == m_draft)
        return;
    setDraft(text);
    m_controller->keepDraft(text);
    m_controller->onTypingInput();
}

void ChatViewModel::send() {
    if (m_draft.trimmed().isEmpty())
        return;
    // Copied before setDraft clears the member. Trimming only serves the blank check; the text
    // goes out with its spaces.
    const QString text = m_draft;
    setDraft({});
    // The controller's copy must go too, since the constructor takes the draft from there.
    m_controller->keepDraft({});
    runDetached(this, sendTask(text), logView());
    emit scrollToBottomRequested();
    emit inputFocusRequested();
}

// Not a coroutine itself: the controller is called at once, and the task returned is that of
// reportOutcome.
QCoro::Task<void> ChatViewModel::sendTask(QString text) {
    return reportOutcome(m_controller->send(std::move(text)));
}

void ChatViewModel::retrySend(const QString &localId) {
    runDetached(this, retrySendTask(localId), logView());
    emit scrollToBottomRequested();
}

QCoro::Task<void> ChatViewModel::retrySendTask(QString localId) {
    return reportOutcome(m_controller->retrySend(localId));
}

void ChatViewModel::deleteUnsent(const QString &localId) {
    m_controller->deleteUnsent(localId);
}

// Takes the task by value so that the coroutine's frame owns it for as long as the send is
// awaited.
QCoro::Task<void> ChatViewModel::reportOutcome(QCoro::Task<SendOutcome> sending) {
    QPointer self(this);
    const SendOutcome outcome = co_await std::move(sending);
    // `self` is tested before the signal is emitted, and an outcome other than failed passes
    // without a notice.
    if (self && outcome.result == SendOutcome::Result::failed)
        emit messageShown(outcome.failure);
}

void ChatViewModel::retry() {
    runDetached(this, m_controller->retry(), logView());
}

void ChatViewModel::back() {
    // The QPointer turns null when the router is destroyed first, and the call is then dropped.
    if (m_router)
        m_router->back();
}

void ChatViewModel::showAttachmentNotice() {
    emit messageShown(tr("Attachments are coming soon"));
}

void ChatViewModel::listScrolled(qreal offset, qreal maxExtent) {
    setIfChanged(this, m_atNewest, offset <= newestEndSlack, &ChatViewModel::atNewestChanged);
    // With a maxExtent of 1000 the zone starts at offset 880. With nothing to scroll, offset and
    // maxExtent are both 0, so the list is at its newest and oldest ends at once.
    m_nearOldest = offset >= maxExtent - olderPageZone;
    if (m_nearOldest)
        runDetached(this, m_controller->loadOlder(), logView());
}

qreal ChatViewModel::voiceBubbleWidth(const QVariant &durationMs, qreal viewWidth) const {
    // The leading `::` selects the free function; without it the name would find this method.
    return ::voiceBubbleWidth(optionalMillis(durationMs), viewWidth);
}

void ChatViewModel::setDraft(const QString &text) {
    setIfChanged(this, m_draft, text, &ChatViewModel::draftChanged);
}

void ChatViewModel::toggleRecording() {
    runDetached(this, toggleRecordingTask(), logView());
}

void ChatViewModel::finishRecording() {
    runDetached(this, finishRecordingTask(), logView());
}

void ChatViewModel::cancelRecording() {
    runDetached(this, cancelRecordingTask(), logView());
}

QCoro::Task<void> ChatViewModel::toggleRecordingTask() {
    if (m_voiceNote.recording())
        co_await finishRecordingTask();
    else
        co_await startRecording();
}

QCoro::Task<void> ChatViewModel::startRecording() {
    // One recording at a time: a press while the start is pending is ignored.
    if (m_voiceNote.starting())
        co_return;
    QPointer self(this);
    const auto started = co_await m_voiceNote.start();
    if (!self)
        co_return;
    // Only these two results need a notice; a recording that runs is shown through the signals of
    // `m_voiceNote`.
    if (started == VoiceNoteRecording::Start::denied)
        emit messageShown(tr("Microphone permission denied"));
    else if (started == VoiceNoteRecording::Start::failed)
        emit messageShown(tr("Could not start recording"));
}

QCoro::Task<void> ChatViewModel::finishRecordingTask() {
    QPointer self(this);
    VoiceNoteRecording::Finish finished = co_await m_voiceNote.finish();
    // When this call ended no recording there is nothing to send, and no notice is due either.
    if (!self || !finished.ended)
        co_return;
    if (!finished.note) {
        emit messageShown(tr("Recording too short"));
        co_return;
    }
    const qint64 durationMs = finished.note->durationMs;
    // Sending is detached and not awaited, so this task ends with the recording and the scroll is
    // asked for without waiting for the outcome.
    runDetached(this,
                reportOutcome(m_controller->sendVoice(std::move(finished.note->file), durationMs)),
                logView());
    emit scrollToBottomRequested();
}

QCoro::Task<void> ChatViewModel::cancelRecordingTask() {
    // Nothing is touched after the wait, so no QPointer check is needed.
    co_await m_voiceNote.cancel();
}
