/*
 * Backs the view of one conversation: it turns the controller's state into properties and signals,
 * keeps the draft, follows the scroll position and runs one voice recording at a time. State flows
 * in through onStateChanged(), which compares the previous and next states to decide what to
 * scroll, restore, retry or show. User actions go out as coroutines started with QCoro::connect
 * and not awaited. Such a coroutine can outlive the view, so members are touched after a co_await
 * only once a QPointer shows the view is still there. Recorder and file path live in members while
 * recording, and finishing or cancelling moves them into the coroutine first.
 */
#include "chat_screen.h"

#include "chat_controller.h"
#include "chat_format.h"
#include "core/http/api_client.h"
#include "core/http/request_error.h"
#include "core/logging.h"
#include "core/router.h"
#include "core/storage/session_storage.h"
#include "voice_recorder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <algorithm>

namespace {
// Stands in for a missing permission hook, so startRecording() can await the hook without testing
// for it.
QCoro::Task<bool> alwaysPermitted() {
    co_return true;
}

bool holds(const MessageList &messages, const QString &id) {
    return std::any_of(messages.begin(), messages.end(),
                       [&id](const ChatMessagePtr &message) { return message->id == id; });
}

// The list runs newest first. An empty list gives an empty id, so the first message to arrive
// counts as a change of the newest one.
QString newestId(const ChatState &state) {
    return state.messages.isEmpty() ? QString() : state.messages.first()->id;
}
} // namespace

ChatScreenState::ChatScreenState(QString chatId, std::shared_ptr<ChatController> controller,
                                 ApiClient &api, SessionStorage &storage, Router &router,
                                 RecordingHooks recording, QObject *parent)
    : QObject(parent), m_chatId(std::move(chatId)), m_controller(std::move(controller)), m_api(api),
      m_storage(storage), m_router(&router), m_recordingHooks(std::move(recording)) {
    if (!m_recordingHooks.permitted)
        m_recordingHooks.permitted = alwaysPermitted;
    if (!m_recordingHooks.makeRecorder)
        m_recordingHooks.makeRecorder = [] { return std::make_unique<VoiceRecorder>(); };
    // The rows follow the state before this view reacts to it, so a scroll it asks for sees
    // the new rows.
    m_messages.setController(m_controller.get());
    connect(m_controller.get(), &ChatController::stateChanged, this,
            &ChatScreenState::onStateChanged);
    connect(m_controller.get(), &ChatController::connectionInterruptedChanged, this,
            &ChatScreenState::connectingChanged);
    m_olderRetry.setSingleShot(true);
    m_olderRetry.setInterval(olderPageRetryDelay);
    // The reader may have scrolled away during the pause, so the position is tested again when the
    // timer fires.
    connect(&m_olderRetry, &QTimer::timeout, this, [this] {
        if (m_nearOldest)
            QCoro::connect(m_controller->loadOlder(), this, [] {});
    });
    // One tick counts as one second whatever interval the hooks give, and the length of a sent
    // note is taken from this count.
    m_ticker.setInterval(m_recordingHooks.tick);
    connect(&m_ticker, &QTimer::timeout, this, [this] { setElapsedSeconds(m_elapsedSeconds + 1); });
    QCoro::connect(loadUserId(), this, [] {});
    QCoro::connect(loadChatInfo(), this, [] {});
}

// A recorder already taken by a finishing or cancelling task is no longer in m_recorder; that task
// then sees to the file itself. release() keeps the unique_ptr from deleting the recorder under
// discard().
ChatScreenState::~ChatScreenState() {
    m_ticker.stop();
    // Leaving the view ends a running recording; nobody waits for it and nothing is sent.
    if (m_recorder && m_recording)
        m_recorder.release()->discard();
}

// A failed request leaves type, role and title as they were and emits nothing.
QCoro::Task<void> ChatScreenState::loadChatInfo() {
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
    // The order of the keys matters when one has the wrong kind: with a valid type and a number
    // for my_role, the new type is kept while role and title stay as they were.
    try {
        m_chatType = optionalText(chat, "type").value_or(QStringLiteral("direct"));
        m_ownRole = optionalText(chat, "my_role").value_or(QString());
        const auto title = optionalText(chat, "title");
        // An empty title is stored as none, so headerIcon() has only one case of "no title" to
        // test.
        m_title = title && !title->isEmpty() ? title : std::nullopt;
    } catch (const Json::exception &error) {
        qCDebug(logView) << "chat metadata of the wrong kind:" << error.what();
    }
}

// Without a stored session, or when reading it fails, the own user id stays unset and no signal
// goes out.
QCoro::Task<void> ChatScreenState::loadUserId() {
    QPointer self(this);
    std::optional<StoredSession> session;
    try {
        session = co_await m_storage.load();
    } catch (const std::exception &error) {
        qCDebug(logView) << "session not read:" << error.what();
    }
    if (!self || !session)
        co_return;
    m_ownUserId = session->userId;
    emit ownUserIdChanged();
}

// Reading *m_title relies on headerIcon() returning nothing when there is no title. A direct chat
// has no icon, so it shows the general word even if it has a title.
QString ChatScreenState::headerTitle() const {
    return headerIcon().isEmpty() ? tr("Chat") : *m_title;
}

QString ChatScreenState::headerIcon() const {
    if (!m_title)
        return {};
    if (m_chatType == QLatin1String("channel"))
        return QStringLiteral("campaign");
    if (m_chatType == QLatin1String("group"))
        return QStringLiteral("groups");
    return {};
}

// An unknown role does not block posting: in a channel an empty role gives true, "admin" gives
// true and "member" gives false. Outside channels the role is not looked at.
bool ChatScreenState::canPost() const {
    return m_chatType != QLatin1String("channel") || m_ownRole.isEmpty() ||
           m_ownRole == QLatin1String("owner") || m_ownRole == QLatin1String("admin");
}

// An error takes over the body only when there is nothing to show; with messages present the list
// stays.
ChatScreenState::Body ChatScreenState::body() const {
    const ChatState &state = m_controller->state();
    if (state.initialLoading)
        return Body::Loading;
    if (state.messages.isEmpty())
        return state.error ? Body::Failed : Body::Empty;
    return Body::List;
}

bool ChatScreenState::hasMore() const {
    return m_controller->state().hasMore;
}

bool ChatScreenState::someoneTyping() const {
    return m_controller->state().typingUserId.has_value();
}

bool ChatScreenState::connecting() const {
    return m_controller->connectionInterrupted();
}

QString ChatScreenState::elapsedText() const {
    // Widened before multiplying, so the milliseconds do not overflow an int. 65 seconds become
    // 65000.
    return formatVoiceDuration(qint64(m_elapsedSeconds) * 1000);
}

QUrl ChatScreenState::mediaBaseUrl() const {
    return m_api.httpClient().baseUrl();
}

void ChatScreenState::onStateChanged(const ChatState &previous, const ChatState &next) {
    emit conversationChanged();
    // A failed text send gives its text back to an empty field, so nothing typed is lost.
    if (m_unsent && !holds(next.messages, m_unsent->localId)) {
        // The placeholder leaves the list on success as well as on failure; a new notice arriving
        // in the same change is what marks a failure.
        const bool failed = next.actionMessage && next.actionMessage != previous.actionMessage;
        const QString text = std::exchange(m_unsent, std::nullopt)->text;
        if (failed && m_draft.isEmpty())
            setDraft(text);
    }
    // Follows a new message only if the reader was already at the newest end, so someone reading
    // older ones is not pulled away.
    if (newestId(previous) != newestId(next) && m_atNewest)
        emit scrollToBottomRequested();
    // An older page that ended adding nothing failed (or held only known messages).
    const bool olderPageAddedNothing = previous.loadingOlder && !next.loadingOlder &&
                                       next.hasMore &&
                                       next.messages.size() == previous.messages.size();
    // The retry goes through the timer, so a page that keeps failing is not asked for again
    // without a pause. Example: 50 messages before and after, loading ended and hasMore still set.
    if (olderPageAddedNothing && m_nearOldest)
        m_olderRetry.start();
    if (next.actionMessage && next.actionMessage != previous.actionMessage) {
        emit messageShown(*next.actionMessage);
        // Only a notice that differs from the previous state's is shown. Left in place, this one
        // would hide a later notice with the same words.
        m_controller->clearActionMessage();
    }
}

// For typing by the user. The same text coming back from the field is ignored, so it does not
// count as typing.
void ChatScreenState::editDraft(const QString &text) {
    if (text == m_draft)
        return;
    setDraft(text);
    m_controller->onTypingInput();
}

void ChatScreenState::send() {
    if (m_draft.trimmed().isEmpty())
        return;
    const QString text = m_draft;
    // Compared after the call to see whether a placeholder was added. The "local-" prefix, the one
    // ChatOutbox::newLocalId() uses, tells it from a server message that became the newest
    // meanwhile.
    const QString newestBefore = newestId(m_controller->state());
    QCoro::connect(m_controller->send(text), this, [] {});
    // The controller puts a placeholder in front at once when it takes the text.
    const QString newest = newestId(m_controller->state());
    if (newest != newestBefore && newest.startsWith(QLatin1String("local-")))
        m_unsent = Unsent{newest, text};
    setDraft({});
    emit scrollToBottomRequested();
    emit inputFocusRequested();
}

void ChatScreenState::retry() {
    QCoro::connect(m_controller->retry(), this, [] {});
}

void ChatScreenState::back() {
    if (m_router)
        m_router->back();
}

void ChatScreenState::showAttachmentNotice() {
    emit messageShown(tr("Attachments are coming soon"));
}

// The offset counts from the newest end. With a zone of 400 and an extent of 1000, say, older
// pages are asked for from 600 on, at each scroll report and not just on entering the zone. A list
// shorter than the zone is near both ends at once, so it asks for more straight away.
void ChatScreenState::listScrolled(qreal offset, qreal maxExtent) {
    const bool atNewest = offset <= newestEndSlack;
    if (atNewest != m_atNewest) {
        m_atNewest = atNewest;
        emit atNewestChanged();
    }
    m_nearOldest = offset >= maxExtent - olderPageZone;
    if (m_nearOldest)
        QCoro::connect(m_controller->loadOlder(), this, [] {});
}

qreal ChatScreenState::voiceBubbleWidth(const QVariant &durationMs, qreal viewWidth) const {
    // The leading :: picks the free function; without it the name would find this member.
    return ::voiceBubbleWidth(optionalMillis(durationMs), viewWidth);
}

// Changes the draft without reporting typing, for text that is cleared or given back by code.
void ChatScreenState::setDraft(const QString &text) {
    if (text == m_draft)
        return;
    m_draft = text;
    emit draftChanged();
}

void ChatScreenState::setRecording(bool recording) {
    if (recording == m_recording)
        return;
    m_recording = recording;
    emit recordingChanged();
}

void ChatScreenState::setStarting(bool starting) {
    if (starting == m_starting)
        return;
    m_starting = starting;
    emit recordingStartingChanged();
}

void ChatScreenState::setElapsedSeconds(int seconds) {
    if (seconds == m_elapsedSeconds)
        return;
    m_elapsedSeconds = seconds;
    emit elapsedSecondsChanged();
}

void ChatScreenState::toggleRecording() {
    QCoro::connect(toggleRecordingTask(), this, [] {});
}

void ChatScreenState::finishRecording() {
    QCoro::connect(finishRecordingTask(), this, [] {});
}

void ChatScreenState::cancelRecording() {
    QCoro::connect(cancelRecordingTask(), this, [] {});
}

// m_recording turns true only once a start has succeeded, so a press during the start goes to
// startRecording(), which ignores it.
QCoro::Task<void> ChatScreenState::toggleRecordingTask() {
    if (m_recording)
        co_await finishRecordingTask();
    else
        co_await startRecording();
}

QCoro::Task<void> ChatScreenState::startRecording() {
    // One recording at a time: a press while the start is pending is ignored.
    if (m_starting)
        co_return;
    // Set before the first co_await, so that a second press already sees it. The ways out below
    // that still have a view reset it.
    setStarting(true);
    QPointer self(this);
    const bool permitted = co_await m_recordingHooks.permitted();
    if (!self)
        co_return;
    if (!permitted) {
        setStarting(false);
        emit messageShown(tr("Microphone permission denied"));
        co_return;
    }
    // A start that hears nothing is tried afresh: the audio back end can fail to open a source
    // now and then, and a new capture opens it again.
    std::unique_ptr<VoiceRecorder> recorder;
    QString path;
    // Each try gets a new recorder and a new path. The loop ends at the first start that works; if
    // none does, recorder stays null.
    for (int attempt = 0; attempt < recordingStartAttempts && !recorder; ++attempt) {
        std::unique_ptr<VoiceRecorder> candidate = m_recordingHooks.makeRecorder();
        path = newRecordingPath();
        const bool started = co_await candidate->start(path);
        if (started && self) {
            recorder = std::move(candidate);
        } else if (started) {
            // The recording began but the view went away meanwhile, so the recorder is let go
            // without touching a member.
            candidate.release()->discard();
            co_return;
        } else {
            // Stopped and closed before its file goes: an open file cannot be removed
            // everywhere, and a recorder deleted while it records stops without a time limit.
            co_await candidate->cancel();
            candidate.reset();
            deleteFile(path);
            if (!self)
                co_return;
        }
    }
    // Reached only with the view alive: a successful try tested self, and a failed one returned if
    // it was gone.
    setStarting(false);
    if (!recorder) {
        emit messageShown(tr("Could not start recording"));
        co_return;
    }
    // Recorder and path are in place before recordingChanged goes out, so finishing or cancelling
    // has both to take.
    m_recorder = std::move(recorder);
    m_recordingPath = path;
    setElapsedSeconds(0);
    setRecording(true);
    m_ticker.start();
}

QCoro::Task<void> ChatScreenState::finishRecordingTask() {
    m_ticker.stop();
    // Taken out of the members before the co_await: a new recording may start while this one is
    // still stopping, and it must not meet the old recorder or path.
    std::unique_ptr<VoiceRecorder> recorder = std::move(m_recorder);
    const std::optional<QString> path = std::exchange(m_recordingPath, std::nullopt);
    setRecording(false);
    // Copied before the reset below, which would otherwise turn each note into one of zero
    // seconds.
    const int seconds = m_elapsedSeconds;
    setElapsedSeconds(0);
    if (!recorder || !path)
        co_return;
    QPointer self(this);
    co_await recorder->stop();
    // Only whole ticks count: stopping before the first gives 0 and the file is deleted, while
    // three ticks send 3000 ms. With the view gone the file is deleted too, but without a notice.
    if (!self || seconds < 1) {
        deleteFile(*path);
        if (self)
            emit messageShown(tr("Recording too short"));
        co_return;
    }
    // From here on the file is left to the controller; this class does not delete it after handing
    // over the path.
    QCoro::connect(m_controller->sendVoice(qint64(seconds) * 1000, *path), this, [] {});
    emit scrollToBottomRequested();
}

QCoro::Task<void> ChatScreenState::cancelRecordingTask() {
    m_ticker.stop();
    std::unique_ptr<VoiceRecorder> recorder = std::move(m_recorder);
    const std::optional<QString> path = std::exchange(m_recordingPath, std::nullopt);
    setRecording(false);
    setElapsedSeconds(0);
    // No test for the view is needed after this wait, as only locals and deleteFile() are used.
    if (recorder)
        co_await recorder->cancel();
    if (path)
        deleteFile(*path);
}

// The name carries the time in milliseconds, so tries that begin in different milliseconds get
// different files.
QString ChatScreenState::newRecordingPath() {
    return QDir::toNativeSeparators(
        QDir::tempPath() + QLatin1Char('/') +
        QStringLiteral("ov_voice_%1.m4a").arg(QDateTime::currentMSecsSinceEpoch()));
}

// A failed start may have left no file, which is fine. It must not use members, since callers
// reach it after the view may be gone.
void ChatScreenState::deleteFile(const QString &path) {
    if (QFile::exists(path))
        QFile::remove(path);
}
