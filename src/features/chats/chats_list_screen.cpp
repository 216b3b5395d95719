/*
 * Keeps the state behind the conversations list: it loads the rows, chooses between the loading,
 * error, empty and list bodies, and opens chats and the profile through the router. Each load
 * takes a number, and its result passes through setLoaded or setFailed, which both end in
 * updateBody. The selected chat is not set by opening one but read back from the router's stack,
 * so it also follows navigation started elsewhere. Answers from the sheet and dialogs are handed
 * on to the awaited-answer members.
 */
#include "chats_list_screen.h"

#include "core/http/api_client.h"
#include "core/logging.h"
#include "core/router.h"
#include "core/view/busy_action.h"
#include "core/view/set_if_changed.h"

#include <QUrl>

ChatsListScreenState::ChatsListScreenState(ApiClient &api, Router &router, QObject *parent)
    : QObject(parent), m_api(api), m_router(&router) {
    // The signal tells only of later changes, so the present location is read once by hand.
    connect(&router, &Router::stackChanged, this, &ChatsListScreenState::followStack);
    followStack();
    QCoro::connect(load(), this, [] {});
}

void ChatsListScreenState::followStack() {
    const auto top = Router::match(m_router ? m_router->currentLocation() : QString());
    const auto selected = top.pattern == QStringLiteral("/chat/:id")
                              ? top.params.value(QStringLiteral("id"))
                              : QString();
    setIfChanged(this, m_selectedChatId, selected, &ChatsListScreenState::selectedChatIdChanged);
}

// Never fails: a failure of any kind, a malformed answer included, becomes the error body.
QCoro::Task<void> ChatsListScreenState::load() {
    QPointer self(this);
    // With loads 1 and 2 running, 2 may answer first and set the newest applied to 2; load 1 then
    // finds 1 <= 2 and is dropped.
    const quint64 sequence = ++m_loadsStarted;
    std::optional<QList<ChatRow>> rows;
    try {
        auto request = m_api.listChats();
        const Json answer = co_await std::move(request);
        rows = chatRowsFrom(answer);
    } catch (const RequestError &error) {
        qCDebug(logView) << "chat list request failed:" << toString(error.kind);
    } catch (const std::exception &error) {
        qCDebug(logView) << "chat list not read:" << error.what();
    }
    // The screen may have been destroyed during the wait, so `self` is tested before any member is
    // read.
    if (!self || sequence <= m_newestApplied)
        co_return;
    // A failure counts as applied too, so an older success that arrives after it is dropped.
    m_newestApplied = sequence;
    if (rows)
        setLoaded(*rows);
    else
        setFailed();
}

void ChatsListScreenState::setLoaded(const QList<ChatRow> &rows) {
    m_rows.apply(rows);
    m_loading = false;
    // A later success brings the list back after a failure.
    m_errorText.clear();
    updateBody();
}

void ChatsListScreenState::setFailed() {
    m_loading = false;
    m_errorText = tr("Could not load chats");
    updateBody();
}

void ChatsListScreenState::updateBody() {
    // The order decides: loading hides an old error, and an error hides the rows, which setFailed
    // leaves in the model.
    Body body = Body::List;
    if (m_loading)
        body = Body::Loading;
    else if (!m_errorText.isEmpty())
        body = Body::Error;
    else if (m_rows.rowCount() == 0)
        body = Body::Empty;
    setIfChanged(this, m_body, body, &ChatsListScreenState::bodyChanged);
}

void ChatsListScreenState::setRefreshing(bool refreshing) {
    setIfChanged(this, m_refreshing, refreshing, &ChatsListScreenState::refreshingChanged);
}

void ChatsListScreenState::refresh() {
    if (m_refreshing)
        return;
    startBusyAction(this, &ChatsListScreenState::setRefreshing, [this] { return load(); });
}

void ChatsListScreenState::openChat(const QString &chatId) {
    // A record without an id has no conversation to open.
    if (!chatId.isEmpty())
        showOverList(QStringLiteral("/chat/") +
                     QString::fromLatin1(QUrl::toPercentEncoding(chatId)));
}

// One view at most stands over the list: a wide window shows it beside the list, and a new one
// takes its place there.
void ChatsListScreenState::showOverList(const QString &location) {
    if (!m_router || m_router->currentLocation() == location)
        return;
    // Replacing needs something above the list; with the list itself on top, the location is
    // pushed so that going back returns to it.
    if (m_router->depth() > 1 && m_router->currentViewModel() != this)
        m_router->replaceTop(location);
    else
        m_router->push(location);
}

void ChatsListScreenState::openNextChat() {
    // The selection is tested for being empty as well, since a record without an id would match
    // it. With the last of three rows open this asks for row 3, which openChatAt ignores.
    const int open = m_rows.rowOf(m_selectedChatId);
    openChatAt(m_selectedChatId.isEmpty() || open < 0 ? 0 : open + 1);
}

void ChatsListScreenState::openPreviousChat() {
    const int open = m_rows.rowOf(m_selectedChatId);
    // With nothing open, three rows give row 2 and an empty list gives -1, which openChatAt
    // ignores.
    openChatAt(m_selectedChatId.isEmpty() || open < 0 ? m_rows.rowCount() - 1 : open - 1);
}

void ChatsListScreenState::openChatAt(int row) {
    if (row >= 0 && row < m_rows.rowCount())
        openChat(m_rows.rows().at(row).id);
}

void ChatsListScreenState::openProfile() {
    showOverList(QStringLiteral("/profile"));
}

void ChatsListScreenState::answerChoice(const QString &kind) {
    m_choice.give(kind);
}

void ChatsListScreenState::dismissChoice() {
    m_choice.give(std::nullopt);
}

// Empty text is still an answer; only dismissing gives nullopt.
void ChatsListScreenState::answerQuery(const QString &text) {
    m_query.give(text);
}

void ChatsListScreenState::dismissQuery() {
    m_query.give(std::nullopt);
}

void ChatsListScreenState::answerGroup(const QString &title, const QString &members) {
    m_groupForm.give(GroupForm{title, members});
}

void ChatsListScreenState::dismissGroup() {
    m_groupForm.give(std::nullopt);
}
