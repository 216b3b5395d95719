#pragma once

#include "core/chat_kind.h"
#include "core/view/awaited_answer.h"
#include "core/view/load_state.h"
#include "features/chats/chats_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ApiClient;
class LocalStore;
class Router;

// The conversations list's state: the rows as the server last sent them, which body is shown,
// and the flows that start a private chat, a group or a channel. The flows wait for the sheet and
// dialogs of the view through request signals and the matching answer calls.
class ChatsListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the router for its location")
    Q_PROPERTY(LoadStates::LoadState body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY bodyChanged)
    Q_PROPERTY(ChatsListModel *rows READ rows CONSTANT)
    // A reload asked for by the user runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // The conversation open over the list, or empty.
    Q_PROPERTY(QString selectedChatId READ selectedChatId NOTIFY selectedChatIdChanged)

public:
    // The members' text and title of a group or channel, as typed.
    struct GroupForm {
        QString title;
        QString members;
    };

    // Starts loading the list at once. With a store the list it keeps is shown at once, replaced
    // by every answer of the server, and stays shown when the server cannot be reached.
    ChatsListViewModel(ApiClient &api, Router &router, LocalStore *store = nullptr,
                       QObject *parent = nullptr);

    LoadState body() const { return m_body; }
    QString errorText() const { return m_errorText; }
    ChatsListModel *rows() { return &m_rows; }
    bool refreshing() const { return m_refreshing; }
    QString selectedChatId() const { return m_selectedChatId; }

    // Pull-to-refresh and the refresh keys; one at a time.
    Q_INVOKABLE void refresh();
    // The conversation and the profile open in place of whatever is open over the list, so that
    // views never pile up there; the one already open stays as it is.
    Q_INVOKABLE void openChat(const QString &chatId);
    // The conversation after or before the open one in the list; with none open, the first or
    // the last. Nothing happens past either end.
    Q_INVOKABLE void openNextChat();
    Q_INVOKABLE void openPreviousChat();
    Q_INVOKABLE void openProfile();

    // The add button: the choice sheet, then the chosen flow. Returns when that flow has ended.
    QCoro::Task<void> openNewChat();
    Q_INVOKABLE void startNewChat();

    // The view's answers to the requests below; the dismiss calls stand for a sheet or dialog
    // closed without a choice.
    Q_INVOKABLE void answerChoice(ChatKinds::ChatKind kind);
    Q_INVOKABLE void dismissChoice();
    Q_INVOKABLE void answerQuery(const QString &text);
    Q_INVOKABLE void dismissQuery();
    Q_INVOKABLE void answerGroup(const QString &title, const QString &members);
    Q_INVOKABLE void dismissGroup();

signals:
    void bodyChanged();
    void refreshingChanged();
    void selectedChatIdChanged();
    // A transient notice for the bottom of the view.
    void messageShown(const QString &text);
    // Show the sheet of the three kinds of conversation.
    void choiceRequested();
    // Show the "New chat" dialog, its field empty.
    void queryRequested();
    // Show the dialog of a new group or channel, its fields empty.
    void groupDialogRequested(ChatKinds::ChatKind kind);

private:
    QCoro::Task<void> load();
    void showStored();
    void setLoaded(const QList<ChatRow> &rows);
    void setFailed();
    void setRefreshing(bool refreshing);
    void updateBody();
    void followStack();
    void openChatAt(int row);
    void showOverList(const QString &location);

    QCoro::Task<void> startDirect();
    QCoro::Task<void> createGroupOrChannel(ChatKind kind);
    QCoro::Task<std::optional<QString>> promptQuery();
    // The found user's id; none when the search failed or its answer has no text id.
    QCoro::Task<std::optional<QString>> searchUserId(QString query);
    // Creates the conversation, reloads the list and opens the new conversation.
    QCoro::Task<void> createAndOpen(QStringList memberIds, ChatKind kind,
                                    std::optional<QString> title);

    ApiClient &m_api;
    QPointer<Router> m_router;
    QPointer<LocalStore> m_store;
    ChatsListModel m_rows;
    bool m_loading = true;
    QString m_errorText;
    LoadState m_body = LoadState::Loading;
    bool m_refreshing = false;
    QString m_selectedChatId;
    // Answers are applied in the order their loads started: a slow answer never replaces a newer.
    quint64 m_loadsStarted = 0;
    quint64 m_newestApplied = 0;
    AwaitedAnswer<ChatKind> m_choice;
    AwaitedAnswer<QString> m_query;
    AwaitedAnswer<GroupForm> m_groupForm;
};
