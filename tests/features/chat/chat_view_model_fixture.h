#pragma once

#include "app/registry.h"
#include "app/routes.h"
#include "chat_fixture.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "features/chat/chat_view_model.h"

#include <QSignalSpy>

// The signed-in user "me" with the conversation "c1" opened through the router, as the
// conversations list does: the route's factory builds the view model over the registry's
// services. The HTTP API is scripted; live events come from a scripted WebSocket server.
struct ChatScreenFixture {
    ChatScreenFixture() {
        ws.forwardTo(http.port());
        store->setEntry(QStringLiteral("access_token"), QStringLiteral("tok-1"));
        store->setEntry(QStringLiteral("refresh_token"), QStringLiteral("ref-1"));
        store->setEntry(QStringLiteral("user_id"), QStringLiteral("me"));
        registry = std::make_unique<Registry>(
            Registry::Overrides{.sessionStorage = std::make_shared<SessionStorage>(store),
                                .initialStatus = AuthStatus::authenticated,
                                .baseUrl = ws.baseUrl(),
                                .timeouts = HttpTimeouts{2000ms, 2000ms}});
        registerRoutes(registry->router(), *registry);
        http.script("PUT", "/chats/c1/read", [](const auto &) { return answer(Json::object()); });
    }

    Router &router() { return registry->router(); }

    // Pushes the conversation over the list; its answers must be scripted before.
    ChatViewModel *push() {
        router().go(QStringLiteral("/chats"));
        router().push(QStringLiteral("/chat/c1"));
        return qobject_cast<ChatViewModel *>(router().currentViewModel());
    }

    // Opened with this page and metadata, the page shown, the user id read, subscribed and
    // caught up.
    ChatViewModel *open(const Json &page = pageJson(3),
                        const Json &chat = Json{{"id", "c1"}, {"type", "direct"}}) {
        http.script("GET", "/chats/c1/messages", {answer(page)});
        http.script("GET", "/chats/c1", {answer(chat)});
        const auto subscriptions = ws.frames().size();
        const int metadataCalls = http.calls("GET", "/chats/c1");
        const int pageCalls = http.calls("GET", "/chats/c1/messages");
        auto *screen = push();
        if (!screen || !QTest::qWaitFor(
                           [&] {
                               return screen->ownUserKnown() &&
                                      screen->body() != LoadState::Loading &&
                                      ws.frames().size() == subscriptions + 1 &&
                                      http.calls("GET", "/chats/c1/messages") == pageCalls + 2 &&
                                      http.calls("GET", "/chats/c1") == metadataCalls + 1;
                           },
                           kWaitMs))
            qFatal("the conversation did not open");
        return screen;
    }

    void live(const char *type, const Json &payload) { ws.sendText(frame(type, payload)); }

    ScriptedHttpServer http;
    ScriptedWsServer ws;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::unique_ptr<Registry> registry;
};
