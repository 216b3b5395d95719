#pragma once

#include "core/http/http_fixture.h"
#include "core/router.h"
#include "features/chats/chats_list_screen.h"
#include "support/await.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

// A signed-in client over a scripted server, a router at "/chats" that lets every signed-in
// location through, and the list's view model once opened.
struct ChatsFixture : HttpFixture {
    explicit ChatsFixture(std::optional<QUrl> url = std::nullopt)
        : HttpFixture({2000ms, 2000ms}, std::move(url)) {
        signIn();
        router.go(QStringLiteral("/chats"));
    }

    // Opens the view model, which starts loading at once.
    ChatsListScreenState &open() {
        screen = std::make_unique<ChatsListScreenState>(api, router);
        return *screen;
    }
    // Opens the view model and waits until its first load has ended.
    ChatsListScreenState &opened() {
        open();
        if (!QTest::qWaitFor(
                [this] { return screen->body() != ChatsListScreenState::Body::Loading; }))
            qWarning("the first load did not end");
        return *screen;
    }

    QStringList ids() const {
        QStringList ids;
        for (const auto &row : screen->rows()->rows())
            ids.append(row.id);
        return ids;
    }

    // The list answers with chats of these ids, each titled by its id.
    void scriptChats(const QStringList &ids) { server.script("GET", "/chats", {chatsAnswer(ids)}); }

    static ScriptedHttpServer::Answer chatsAnswer(const QStringList &ids) {
        auto list = Json::array();
        for (const auto &id : ids)
            list.push_back(Json{{"id", toStd(id)}, {"type", "direct"}, {"title", toStd(id)}});
        return {.body = dumped(list)};
    }

    Router router{[] { return true; }};
    std::unique_ptr<ChatsListScreenState> screen;
};

Q_DECLARE_METATYPE(ScriptedHttpServer::Answer)
