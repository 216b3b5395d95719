#pragma once

#include "core/chat_kind.h"
#include "core/view/load_state.h"
#include "features/chat/chat_outbox.h"
#include "features/chat/chat_state.h"
#include "features/chat/message_list_model.h"
#include "features/chat/voice_note_recording.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class ChatController;
class Router;
class SessionStorage;

// The conversation view's state: the conversation's metadata, which body to show, the message
// field, the scroll rules and the voice-note recording. It holds the conversation's controller
// for as long as it lives.
class ChatViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the router for its location")
    Q_PROPERTY(ChatKinds::ChatKind chatKind READ chatKind NOTIFY chatInfoChanged)
    Q_PROPERTY(QString ownRole READ ownRole NOTIFY chatInfoChanged)
    // "Chat" unless a group or channel has a title.
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY chatInfoChanged)
    // The icon before a group's or channel's title; empty for a plain "Chat".
    Q_PROPERTY(QString headerIcon READ headerIcon NOTIFY chatInfoChanged)
    Q_PROPERTY(bool canPost READ canPost NOTIFY chatInfoChanged)
    Q_PROPERTY(QString ownUserId READ ownUserId NOTIFY ownUserIdChanged)
    // Until the session is read no message counts as the user's own.
    Q_PROPERTY(bool ownUserKnown READ ownUserKnown NOTIFY ownUserIdChanged)
    Q_PROPERTY(MessageListModel *messages READ messages CONSTANT)
    Q_PROPERTY(LoadStates::LoadState body READ body NOTIFY conversationChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY conversationChanged)
    Q_PROPERTY(bool someoneTyping READ someoneTyping NOTIFY conversationChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(bool atNewest READ atNewest NOTIFY atNewestChanged)
    Q_PROPERTY(QString draft READ draft NOTIFY draftChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(bool recordingStarting READ recordingStarting NOTIFY recordingStartingChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedSecondsChanged)
    Q_PROPERTY(qreal newestEndSlack READ newestEndSlackValue CONSTANT)

public:
    // The list is at its newest end within this distance; within this distance of its oldest
    // end the next older page is asked for.
    static constexpr qreal newestEndSlack = 40;
    static constexpr qreal olderPageZone = 120;
    // A list held at its oldest end cannot scroll to ask again, so a failed older page is
    // asked for again after this long while the list stays there.
    static constexpr std::chrono::milliseconds olderPageRetryDelay = std::chrono::seconds(3);

    ChatViewModel(QString chatId, std::shared_ptr<ChatController> controller, ApiClient &api,
                  SessionStorage &storage, Router &router, RecordingHooks recording = {},
                  QObject *parent = nullptr);
    ~ChatViewModel() override;

    QString chatId() const { return m_chatId; }
    ChatKind chatKind() const { return m_chatKind; }
    QString ownRole() const { return m_ownRole; }
    std::optional<QString> title() const { return m_title; }
    QString headerTitle() const;
    QString headerIcon() const;
    bool canPost() const;
    QString ownUserId() const { return m_ownUserId.value_or(QString()); }
    bool ownUserKnown() const { return m_ownUserId.has_value(); }
    MessageListModel *messages() { return &m_messages; }
    LoadState body() const;
    bool hasMore() const;
    bool someoneTyping() const;
    bool connecting() const;
    bool atNewest() const { return m_atNewest; }
    QString draft() const { return m_draft; }
    bool recording() const { return m_voiceNote.recording(); }
    // Between the press and the first sound from the microphone.
    bool recordingStarting() const { return m_voiceNote.starting(); }
    int elapsedSeconds() const { return m_voiceNote.elapsedSeconds(); }
    QString elapsedText() const;
    static qreal newestEndSlackValue() { return newestEndSlack; }
    ChatController &controller() const { return *m_controller; }

    // An edit of the message field by the user.
    Q_INVOKABLE void editDraft(const QString &text);
    // Sends the field's text as typed unless it is blank, and clears the field: the text stands
    // in the list from now on.
    Q_INVOKABLE void send();
    // A message whose send failed: into the outbox again, or away.
    Q_INVOKABLE void retrySend(const QString &localId);
    Q_INVOKABLE void deleteUnsent(const QString &localId);
    Q_INVOKABLE void retry();
    // Back to the view below.
    Q_INVOKABLE void back();
    Q_INVOKABLE void showAttachmentNotice();
    // Every change of the list's scroll offset, measured from the newest end, or of how far it
    // can scroll. A list whose rows do not fill the view is at its oldest end as well.
    Q_INVOKABLE void listScrolled(qreal offset, qreal maxExtent);

    Q_INVOKABLE void toggleRecording();
    // Ends the recording and sends it, or discards it when it is under a second long.
    Q_INVOKABLE void finishRecording();
    Q_INVOKABLE void cancelRecording();

    Q_INVOKABLE qreal voiceBubbleWidth(const QVariant &durationMs, qreal viewWidth) const;

    // For tests that wait for a step to end.
    QCoro::Task<void> sendTask(QString text);
    QCoro::Task<void> retrySendTask(QString localId);
    QCoro::Task<void> toggleRecordingTask();
    QCoro::Task<void> finishRecordingTask();
    QCoro::Task<void> cancelRecordingTask();

signals:
    void chatInfoChanged();
    void ownUserIdChanged();
    void conversationChanged();
    void connectingChanged();
    void atNewestChanged();
    void draftChanged();
    void recordingChanged();
    void recordingStartingChanged();
    void elapsedSecondsChanged();
    // A transient notice for the bottom of the view.
    void messageShown(const QString &text);
    // The view brings the list to its newest end after the next frame, unless it is there.
    void scrollToBottomRequested();
    // The message field takes the keyboard focus.
    void inputFocusRequested();

private:
    QCoro::Task<void> loadChatInfo();
    QCoro::Task<void> loadUserId();
    void onStateChanged(const ChatState &previous, const ChatState &next);
    void setDraft(const QString &text);
    // A failure's notice; nothing once the view is gone.
    QCoro::Task<void> reportOutcome(QCoro::Task<SendOutcome> sending);
    QCoro::Task<void> startRecording();

    QString m_chatId;
    std::shared_ptr<ChatController> m_controller;
    ApiClient &m_api;
    SessionStorage &m_storage;
    QPointer<Router> m_router;
    MessageListModel m_messages;
    ChatKind m_chatKind = ChatKind::Direct;
    QString m_ownRole;
    std::optional<QString> m_title;
    std::optional<QString> m_ownUserId;
    bool m_atNewest = true;
    bool m_nearOldest = false;
    QTimer m_olderRetry;
    QString m_draft;
    VoiceNoteRecording m_voiceNote;
};
