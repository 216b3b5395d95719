/*
 * Drives the conversations list from two sources: the list kept in the local store, shown first,
 * and the server's answer, which replaces both the rows and the kept list. Both are read by
 * chatRowsFrom and shown through setLoaded, so they meet the same checks. A failed load shows the
 * error body only when there is no store or no row to fall back on. Opening a chat goes through
 * the router, whose stack changes then set the selected chat.
 */
#include "features/chats/chats_list_view_model.h"

#include "core/detached_task.h"
#include "core/http/api_client.h"
#include "core/locations.h"
#include "core/logging.h"
#include "core/router.h"
#include "core/storage/local_store.h"
#include "core/view/busy_action.h"
#include "core/view/set_if_changed.h"

ChatsListViewModel::ChatsListViewModel(ApiClient &api, Router &router, LocalStore *store,
                                       QObject *parent)
    : QObject(parent), m_api(api), m_router(&router), m_store(store) {
    connect(&router, &Router::stackChanged, this, &ChatsListViewModel::followStack);
    followStack();
    // The stored rows must be in place before the load ends, because a failed load looks at the
    // row count to choose between a notice and the error body.
    showStored();
    runDetached(this, load(), logView());
}

void ChatsListViewModel::showStored() {
    // An empty kept list is not shown, so the body stays Loading until the server answers instead
    // of claiming there are no chats.
    if (!m_store || m_store->chats().isEmpty())
        return;
    try {
        // Reading throws before setLoaded runs, so an unreadable kept list leaves the rows and the
        // loading body untouched.
        setLoaded(chatRowsFrom(Json(m_store->chats())));
    } catch (const std::exception &error) {
        qCDebug(logView) << "stored chat list not read:" << error.what();
    }
}

void ChatsListViewModel::followStack() {
    const auto top = m_router ? m_router->match(m_router->currentLocation()) : RouteMatch{};
    const auto selected =
        top.pattern == location::chatPattern ? top.params.value(location::chatIdParam) : QString();
    setIfChanged(this, m_selectedChatId, selected, &ChatsListViewModel::selectedChatIdChanged);
}

// Never fails: a failure of any kind, a malformed answer included, becomes the error body.
QCoro::Task<void> ChatsListViewModel::load() {
    QPointer self(this);
    const quint64 sequence = ++m_loadsStarted;
    std::optional<QList<ChatRow>> rows;
    // Declared outside the try block because the raw records are needed again for the store.
    Json answer;
    try {
        auto request = m_api.listChats();
        answer = co_await std::move(request);
        rows = chatRowsFrom(answer);
    } catch (const RequestError &error) {
        qCDebug(logView) << "chat list request failed:" << toString(error.kind);
    } catch (const std::exception &error) {
        qCDebug(logView) << "chat list not read:" << error.what();
    }
    // Results older than the newest applied are dropped, failures included: if load 3 was applied,
    // load 2 changes neither the rows nor the store.
    if (!self || sequence <= m_newestApplied)
        co_return;
    m_newestApplied = sequence;
    // The rows are set only when every record could be read, so a malformed answer never
    // overwrites the kept list.
    if (rows) {
        setLoaded(*rows);
        if (m_store)
            m_store->replaceChats(QList<Json>(answer.begin(), answer.end()));
    } else if (m_store && m_rows.rowCount() > 0) {
        // Offline the kept list stays readable.
        m_loading = false;
        // Rows get here through setLoaded, which cleared the error text, so the body becomes
        // Ready.
        updateBody();
        emit messageShown(tr("Could not load chats"));
    } else {
        // Without a store, rows from an earlier load stay in the model but the error body covers
        // them.
        setFailed();
    }
}

void ChatsListViewModel::setLoaded(const QList<ChatRow> &rows) {
    // The rows go in first, since updateBody counts them to tell Empty from Ready.
    m_rows.apply(rows);
    m_loading = false;
    // A later success brings the list back after a failure.
    m_errorText.clear();
    updateBody();
}

void ChatsListViewModel::setFailed() {
    m_loading = false;
    m_errorText = tr("Could not load chats");
    updateBody();
}

void ChatsListViewModel::updateBody() {
    // Neither load nor refresh sets m_loading again, so a reload keeps the present body until its
    // result is applied.
    LoadState body = LoadState::Ready;
    if (m_loading)
        body = LoadState::Loading;
    else if (!m_errorText.isEmpty())
        body = LoadState::Failed;
    else if (m_rows.rowCount() == 0)
        body = LoadState::Empty;
    setIfChanged(this, m_body, body, &ChatsListViewModel::bodyChanged);
}

void ChatsListViewModel::setRefreshing(bool refreshing) {
    setIfChanged(this, m_refreshing, refreshing, &ChatsListViewModel::refreshingChanged);
}

void ChatsListViewModel::refresh() {
    // The constructor's load does not set this flag, so a refresh may overlap it; the load numbers
    // settle which result stands.
    if (m_refreshing)
        return;
    startBusyAction(this, &ChatsListViewModel::setRefreshing, [this] { return load(); });
}

void ChatsListViewModel::openChat(const QString &chatId) {
    // A record without an id has no conversation to open.
    if (!chatId.isEmpty())
        showOverList(location::chat(chatId));
}

// One view at most stands over the list: a wide window shows it beside the list, and a new one
// takes its place there.
void ChatsListViewModel::showOverList(const QString &location) {
    if (!m_router || m_router->currentLocation() == location)
        return;
    // At depth 1, or with this list on top, the location is pushed, which keeps the list beneath
    // it; otherwise the view above the list is replaced.
    if (m_router->depth() > 1 && m_router->currentViewModel() != this)
        m_router->replaceTop(location);
    else
        m_router->push(location);
}

void ChatsListViewModel::openNextChat() {
    // An open chat missing from the rows gives -1 and counts as none open, so the first row is
    // chosen.
    const int open = m_rows.rowOf(m_selectedChatId);
    openChatAt(m_selectedChatId.isEmpty() || open < 0 ? 0 : open + 1);
}

void ChatsListViewModel::openPreviousChat() {
    const int open = m_rows.rowOf(m_selectedChatId);
    openChatAt(m_selectedChatId.isEmpty() || open < 0 ? m_rows.rowCount() - 1 : open - 1);
}

// Both directions rely on this range check to stop at the ends: the row before 0 is -1, and the
// row after the last equals the count.
void ChatsListViewModel::openChatAt(int row) {
    if (row >= 0 && row < m_rows.rowCount())
        openChat(m_rows.rows().at(row).id);
}

void ChatsListViewModel::openProfile() {
    showOverList(location::profile);
}

void ChatsListViewModel::answerChoice(ChatKind kind) {
    m_choice.give(kind);
}

void ChatsListViewModel::dismissChoice() {
    m_choice.give(std::nullopt);
}

void ChatsListViewModel::answerQuery(const QString &text) {
    m_query.give(text);
}

void ChatsListViewModel::dismissQuery() {
    m_query.give(std::nullopt);
}

// The title and members pass on exactly as typed; nothing is trimmed or checked here.
void ChatsListViewModel::answerGroup(const QString &title, const QString &members) {
    m_groupForm.give(GroupForm{title, members});
}

void ChatsListViewModel::dismissGroup() {
    m_groupForm.give(std::nullopt);
}
