#pragma once

#include "core/http/http_fixture.h"
#include "core/locations.h"
#include "core/router.h"
#include "features/chats/chats_list_view_model.h"
#include "support/await.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

// A signed-in client over a scripted server, a router at "/chats" that lets every signed-in
// location through and knows the locations the list opens (their views drawn by nobody), and the
// list's view model once opened.
struct ChatsFixture : HttpFixture {
    explicit ChatsFixture(std::optional<QUrl> url = std::nullopt)
        : HttpFixture({2000ms, 2000ms}, std::move(url)) {
        signIn();
        for (const auto &pattern : {location::chats, location::chatPattern, location::profile})
            router.setView(pattern, QUrl());
        router.go(location::chats);
    }

    // Opens the view model, which starts loading at once.
    ChatsListViewModel &open() {
        screen = std::make_unique<ChatsListViewModel>(api, router);
        return *screen;
    }
    // Opens the view model and waits until its first load has ended.
    ChatsListViewModel &opened() {
        open();
        if (!QTest::qWaitFor([this] { return screen->body() != LoadState::Loading; }))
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
    std::unique_ptr<ChatsListViewModel> screen;
};

Q_DECLARE_METATYPE(ScriptedHttpServer::Answer)
