/*
 * Turns live messages into desktop notices and notice clicks into navigation. A message from the
 * registry is dropped if its conversation is on screen; otherwise the window is alerted and a
 * detached coroutine looks up the conversation's name, then shows the notice. The notice carries
 * the chat id, which comes back through the notifier's activated signal and tells open() where to
 * go.
 */
#include "app/message_nudge.h"

#include "app/registry.h"
#include "app/window_front.h"
#include "core/detached_task.h"
#include "core/http/api_client.h"
#include "core/http/request_error.h"
#include "core/json.h"
#include "core/locations.h"
#include "core/logging.h"
#include "core/notify/desktop_notifier.h"
#include "core/notify/notification_settings.h"
#include "core/router.h"
#include "features/chat/chat_message.h"

#include <QPointer>
#include <QWindow>

MessageNudge::MessageNudge(Registry &registry, WindowSource window, QObject *parent)
    : QObject(parent), m_registry(registry), m_window(std::move(window)) {
    connect(&registry, &Registry::liveMessageFromOther, this, &MessageNudge::onLiveMessage);
    connect(&registry.desktopNotifier(), &DesktopNotifier::activated, this, &MessageNudge::open);
}

void MessageNudge::onLiveMessage(const ChatMessage &message) {
    // The window is asked for on each message and may be null, which counts as not on screen: the
    // notice still goes out, only the alert is skipped.
    QWindow *window = m_window();
    const bool onScreen = window && window->isActive() &&
                          m_registry.router().currentLocation() == location::chat(message.chatId);
    if (onScreen)
        return;
    if (window)
        window->alert(0);
    // Stays empty when the user hides message text, so the notice then shows the title alone.
    QString body;
    if (m_registry.notificationSettings().showMessageText())
        body = message.isVoice() ? tr("Voice message") : message.content;
    runDetached(this, announce(message.chatId, body), logNotify());
}

QCoro::Task<void> MessageNudge::announce(QString chatId, QString body) {
    // The name lookup can outlast this object, so the pointer is checked after the wait and before
    // m_registry is touched.
    QPointer self(this);
    const QString title = co_await conversationName(chatId);
    if (!self)
        co_return;
    m_registry.desktopNotifier().show(
        {.title = title, .body = std::move(body), .chatId = std::move(chatId)});
}

// A message names only its sender's id: a direct chat's other member is its participant, a
// group or channel goes by its title.
QCoro::Task<QString> MessageNudge::conversationName(QString chatId) {
    try {
        const Json chat = co_await m_registry.apiClient().getChat(std::move(chatId));
        // The order matters: a participant's name wins over a title, and one that is missing or
        // only spaces falls through to the next key.
        for (const char *key : {"participant_name", "title"}) {
            const QString name = optionalText(chat, key).value_or(QString()).trimmed();
            if (!name.isEmpty())
                co_return name;
        }
    } catch (const RequestError &error) {
        qCDebug(logNotify) << "the conversation's name was not loaded:" << logText(error);
    } catch (const std::exception &error) {
        qCDebug(logNotify) << "the conversation's name could not be read:" << error.what();
    }
    // Reached when the request fails, the reply cannot be read or both names are blank, so a
    // notice is shown in each case.
    co_return tr("New message");
}

// One view at most stands over the conversations list, as when a conversation is opened there.
void MessageNudge::open(const QString &chatId) {
    bringToFront(m_window());
    Router &router = m_registry.router();
    const QString target = location::chat(chatId);
    if (router.currentLocation() == target)
        return;
    // From the list alone (depth 1) the conversation is pushed; at depth 2 it replaces the open
    // one, so the depth stays 2.
    if (router.depth() > 1)
        router.replaceTop(target);
    else
        router.push(target);
}
