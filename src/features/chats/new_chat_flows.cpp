// The flows of the add button: a private chat found by username or number, a group or a channel.
// After every wait (a sheet, a dialog, an answer, a reload) a flow first checks that the list
// view is still shown; when it is gone the flow ends without touching anything.
//
// Tasks and awaiters are named before they are awaited: g++ 12 may destroy a temporary of a
// co_await expression twice, so no argument or awaiter with a destructor is built inside one.

#include "core/detached_task.h"
#include "core/http/api_client.h"
#include "core/logging.h"
#include "core/view/busy_action.h"
#include "features/chats/chats_list_view_model.h"
#include "features/chats/member_list.h"

void ChatsListViewModel::startNewChat() {
    runDetached(this, reportingFailure(this, openNewChat()), logView());
}

QCoro::Task<void> ChatsListViewModel::openNewChat() {
    QPointer self(this);
    auto choice = m_choice.ask([this] { emit choiceRequested(); });
    const auto kind = co_await choice;
    if (!self || !kind)
        co_return;
    if (*kind == ChatKind::Direct) {
        co_await startDirect();
    } else {
        auto flow = createGroupOrChannel(*kind);
        co_await std::move(flow);
    }
}

QCoro::Task<std::optional<QString>> ChatsListViewModel::promptQuery() {
    auto question = m_query.ask([this] { emit queryRequested(); });
    co_return co_await question;
}

QCoro::Task<void> ChatsListViewModel::startDirect() {
    QPointer self(this);
    const auto typed = co_await promptQuery();
    if (!self || !typed)
        co_return;
    const auto query = typed->trimmed();
    if (query.isEmpty())
        co_return;
    emit messageShown(tr("Searching for user..."));
    auto search = searchUserId(query);
    const auto userId = co_await std::move(search);
    if (!self)
        co_return;
    if (!userId) {
        emit messageShown(tr("No user found by this username or number"));
        co_return;
    }
    emit messageShown(tr("Creating chat..."));
    auto creation = createAndOpen({*userId}, ChatKind::Direct, std::nullopt);
    co_await std::move(creation);
}

QCoro::Task<void> ChatsListViewModel::createGroupOrChannel(ChatKind kind) {
    QPointer self(this);
    auto question = m_groupForm.ask([this, kind] { emit groupDialogRequested(kind); });
    const auto form = co_await question;
    if (!self || !form)
        co_return;
    const auto title = form->title.trimmed();
    if (kind == ChatKind::Channel && title.isEmpty()) {
        emit messageShown(tr("Channel title is required"));
        co_return;
    }
    emit messageShown(tr("Creating..."));
    QStringList memberIds;
    // One search at a time, in the order typed, so the ids keep that order.
    for (const auto &member : parseMemberList(form->members)) {
        auto search = searchUserId(member);
        const auto userId = co_await std::move(search);
        if (!self)
            co_return;
        if (userId)
            memberIds.append(*userId);
        else
            emit messageShown(tr("Could not find member: %1").arg(member));
    }
    auto creation = createAndOpen(memberIds, kind,
                                  title.isEmpty() ? std::nullopt : std::optional<QString>(title));
    co_await std::move(creation);
}

QCoro::Task<std::optional<QString>> ChatsListViewModel::searchUserId(QString query) {
    try {
        auto request = m_api.searchUser(query);
        const Json found = co_await std::move(request);
        co_return stringMember(found, "id");
    } catch (const RequestError &error) {
        qCDebug(logView) << "user search failed:" << toString(error.kind);
    }
    co_return std::nullopt;
}

QCoro::Task<void> ChatsListViewModel::createAndOpen(QStringList memberIds, ChatKind kind,
                                                    std::optional<QString> title) {
    QPointer self(this);
    Json created;
    try {
        auto request = m_api.createChat(memberIds, kind, title);
        created = co_await std::move(request);
    } catch (const RequestError &error) {
        // The running notice runs out; nothing else tells of it.
        qCDebug(logView) << "chat creation failed:" << toString(error.kind);
        co_return;
    }
    if (!self)
        co_return;
    const auto chatId = stringMember(created, "id");
    if (!chatId) {
        emit messageShown(tr("Chat could not be created"));
        co_return;
    }
    // Back from the new conversation, the list already shows it.
    co_await load();
    if (self)
        openChat(*chatId);
}
