/*
 * Checks the view model of the chats list without any window: which body it picks for a server
 * answer, how repeated and overlapping refreshes settle, and how opening views changes the
 * router's stack. Most tests use ChatsFixture, which holds the server, the client, the router and
 * the screen; its open() returns while the first load still runs, opened() once the load is done.
 * A test scripts its answers before either call, since both send the first request. The sign-out
 * tests build a Registry with the real routes instead, because there the route, not the view model
 * alone, has to react to the session.
 */
#include "app/registry.h"
#include "app/routes.h"
#include "chats_fixture.h"
#include "core/session/auth_notifier.h"

#include <QNetworkAccessManager>

using Body = LoadState;

class ChatsListScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs one answer with the body and the ids it must lead to. An empty body counts as
    // an empty list, while JSON of another shape is a failure.
    void theFirstAnswerChoosesTheBody_data() {
        QTest::addColumn<ScriptedHttpServer::Answer>("answer");
        QTest::addColumn<Body>("body");
        QTest::addColumn<QStringList>("ids");

        QTest::newRow("no body at all")
            << ScriptedHttpServer::Answer{.body = ""} << Body::Empty << QStringList{};
        QTest::newRow("empty list")
            << ScriptedHttpServer::Answer{.body = "[]"} << Body::Empty << QStringList{};
        // The ids are out of alphabetical order on purpose, so any sorting by the view model would
        // show.
        QTest::newRow("the server's order") << ChatsFixture::chatsAnswer({"b", "c", "a"})
                                            << Body::Ready << QStringList{"b", "c", "a"};
        QTest::newRow("a body that is no list")
            << ScriptedHttpServer::Answer{.body = R"({"chats":[]})"} << Body::Failed
            << QStringList{};
        // One bad record fails the whole answer: the id 2 is a number, and the valid chat "a"
        // before it is not shown either.
        QTest::newRow("a malformed record")
            << ScriptedHttpServer::Answer{.body = R"([{"id":"a"},{"id":2}])"} << Body::Failed
            << QStringList{};
        QTest::newRow("refused") << ScriptedHttpServer::Answer{.status = 500, .body = "{}"}
                                 << Body::Failed << QStringList{};
    }
    void theFirstAnswerChoosesTheBody() {
        QFETCH(ScriptedHttpServer::Answer, answer);
        QFETCH(Body, body);
        QFETCH(QStringList, ids);

        ChatsFixture f;
        f.server.script("GET", "/chats", {answer});
        auto &screen = f.open();
        // No event has been processed since open(), so the answer cannot have arrived yet and the
        // state must still be Loading.
        QCOMPARE(screen.body(), Body::Loading);
        QTRY_VERIFY(screen.body() != Body::Loading);
        QCOMPARE(screen.body(), body);
        QCOMPARE(f.ids(), ids);
        QCOMPARE(screen.errorText(),
                 body == Body::Failed ? QString("Could not load chats") : QString());
    }

    // Each refresh replaces the rows or shows the failure; a success after a failure brings the
    // list back.
    void refreshesReplaceTheRowsEitherWay() {
        ChatsFixture f;
        // One answer for the first load and one for each of the three refreshes, served in this
        // order.
        f.server.script("GET", "/chats",
                        {ChatsFixture::chatsAnswer({"a", "b"}),
                         ChatsFixture::chatsAnswer({"c", "a"}),
                         {.status = 503, .body = "{}"},
                         ChatsFixture::chatsAnswer({"d"})});
        auto &screen = f.opened();
        QCOMPARE(f.ids(), QStringList({"a", "b"}));

        // refreshing() must be true as soon as refresh() returns; otherwise the wait after it
        // could end before the request had even begun.
        const auto refresh = [&] {
            screen.refresh();
            QVERIFY(screen.refreshing());
            QTRY_VERIFY(!screen.refreshing());
        };
        refresh();
        QCOMPARE(screen.body(), Body::Ready);
        // "b" is gone and "a" has moved behind "c": the rows are replaced, not merged with the
        // earlier ones.
        QCOMPARE(f.ids(), QStringList({"c", "a"}));
        refresh();
        // The failure takes over even though rows from the last success were there to show.
        QCOMPARE(screen.body(), Body::Failed);
        QCOMPARE(screen.errorText(), QString("Could not load chats"));
        refresh();
        QCOMPARE(screen.body(), Body::Ready);
        QCOMPARE(screen.errorText(), QString());
        QCOMPARE(f.ids(), QStringList{"d"});
        QCOMPARE(f.server.calls("GET", "/chats"), 4);
    }

    void aRefreshAskedTwiceRunsOnce() {
        ChatsFixture f;
        f.scriptChats({"a"});
        auto &screen = f.opened();
        // Scripted after the first load has used its own answer. The delay keeps the first refresh
        // running while the second one is asked for.
        f.server.script("GET", "/chats", {{.body = "[]", .delay = 100ms}});
        screen.refresh();
        screen.refresh();
        QTRY_VERIFY(!screen.refreshing());
        // One call for the load and one for the two refreshes together.
        QCOMPARE(f.server.calls("GET", "/chats"), 2);
        QCOMPARE(screen.body(), Body::Empty);
    }

    // The first load answers late, after a refresh started later has been shown.
    void aLateAnswerNeverReplacesANewerOne() {
        ChatsFixture f;
        // Counts the requests that reached the server, so the answer depends on the order of
        // arrival: the first is "old" after 300 ms, the second "new" at once.
        int served = 0;
        f.server.script("GET", "/chats", [&served](const ScriptedHttpServer::Request &) {
            served += 1;
            auto answer = ChatsFixture::chatsAnswer({served == 1 ? "old" : "new"});
            answer.delay = served == 1 ? 300ms : 0ms;
            return answer;
        });
        // The network manager is watched directly, because an answer that is dropped leaves no
        // trace in the view model.
        auto *network = f.client.findChild<QNetworkAccessManager *>();
        QVERIFY(network);
        QSignalSpy answers(network, &QNetworkAccessManager::finished);
        auto &screen = f.open();
        // The first request must have reached the server before the refresh starts, or the two
        // could swap their answers.
        QTRY_COMPARE(served, 1);
        // Unlike a refresh during another refresh, one asked for during the first load does send
        // its own request.
        screen.refresh();
        QTRY_COMPARE(f.ids(), QStringList{"new"});
        // Waits for the old answer as well. The check after it would prove nothing while that
        // answer was still on its way.
        QTRY_COMPARE(answers.size(), 2);
        // Lets any work that follows the finished reply run, so a wrong replacement would be
        // visible by now.
        QCoreApplication::processEvents();
        QCOMPARE(f.ids(), QStringList{"new"});
        QCOMPARE(screen.body(), Body::Ready);
    }

    // At most one view stands over the list, and the selection names the open conversation.
    void viewsOverTheListReplaceEachOther() {
        ChatsFixture f;
        f.scriptChats({"a"});
        auto &screen = f.opened();
        // Counts the changes of the stack, which shows that a call without effect does not even
        // signal one.
        QSignalSpy moves(&f.router, &Router::stackChanged);
        QCOMPARE(screen.selectedChatId(), QString());
        screen.openChat("c-1");
        QCOMPARE(f.router.locations(), QStringList({"/chats", "/chat/c-1"}));
        QCOMPARE(screen.selectedChatId(), QString("c-1"));
        // The id is escaped to stay a single path segment: "/" becomes %2F and "?" becomes %3F.
        // The selection gives back the plain id. The earlier chat is replaced, not kept
        // underneath.
        screen.openChat("x/y?z");
        QCOMPARE(f.router.locations(), QStringList({"/chats", "/chat/x%2Fy%3Fz"}));
        QCOMPARE(screen.selectedChatId(), QString("x/y?z"));
        // An empty id is ignored, so the count of moves stays at two after this call and the next.
        screen.openChat("");
        screen.openChat("x/y?z"); // already open: kept as it is
        QCOMPARE(moves.size(), 2);
        screen.openProfile();
        QCOMPARE(f.router.locations(), QStringList({"/chats", "/profile"}));
        QCOMPARE(screen.selectedChatId(), QString());
        screen.openProfile();
        QCOMPARE(moves.size(), 3);
        screen.openChat("a");
        QCOMPARE(f.router.locations(), QStringList({"/chats", "/chat/a"}));
        f.router.back();
        QCOMPARE(screen.selectedChatId(), QString());
    }

    // The list is a, b, c. With nothing open, next starts at the top and previous at the bottom;
    // at either end the open chat stays.
    void nextAndPreviousStopAtTheEnds_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("expected");

        QTest::newRow("none open, next") << "" << true << "a";
        QTest::newRow("none open, previous") << "" << false << "c";
        QTest::newRow("first, next") << "a" << true << "b";
        QTest::newRow("middle, previous") << "b" << false << "a";
        QTest::newRow("last, next") << "c" << true << "c";
        QTest::newRow("first, previous") << "a" << false << "a";
        // An open chat that is not among the rows has no position, so next starts at the top as if
        // none were open.
        QTest::newRow("open one left the list, next") << "gone" << true << "a";
    }
    void nextAndPreviousStopAtTheEnds() {
        QFETCH(QString, open);
        QFETCH(bool, next);
        QFETCH(QString, expected);

        ChatsFixture f;
        f.scriptChats({"a", "b", "c"});
        auto &screen = f.opened();
        if (!open.isEmpty())
            screen.openChat(open);
        // For "none open, previous" this opens c. For "last, next" it leaves c open, and the stack
        // still holds a single chat.
        next ? screen.openNextChat() : screen.openPreviousChat();
        QCOMPARE(f.router.locations(), QStringList({"/chats", "/chat/" + expected}));
        QCOMPARE(screen.selectedChatId(), expected);
    }

    void anAnswerAfterTheViewClosedIsDropped() {
        ChatsFixture f;
        f.server.script("GET", "/chats", {{.body = "[]", .delay = 100ms}});
        f.open();
        // Destroys the view model while its request is under way. The client belongs to the
        // fixture and lives on, so the answer still arrives.
        f.screen.reset();
        auto *network = f.client.findChild<QNetworkAccessManager *>();
        QSignalSpy answers(network, &QNetworkAccessManager::finished);
        // The spy was attached within the 100 ms delay, so it sees the answer that now has no view
        // to go to.
        QTRY_COMPARE(answers.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(f.router.locations(), QStringList{"/chats"});
    }

    // The list's route watches the session: leaving the authenticated status moves to the login
    // view, wherever the list is in the stack; other changes move nobody.
    void theListLeavesForTheLoginViewOnSignOut_data() {
        QTest::addColumn<bool>("below");
        QTest::newRow("list shown") << false;
        QTest::newRow("list below the profile") << true;
    }
    void theListLeavesForTheLoginViewOnSignOut() {
        QFETCH(bool, below);

        ScriptedHttpServer server;
        server.script("GET", "/chats", {ChatsFixture::chatsAnswer({"a"})});
        server.script("PATCH", "/api/v1/users/me", {{.body = "{}"}});
        Registry registry(signedInOverrides(server));
        auto &router = registry.router();
        registerRoutes(router, registry);
        router.go("/chats");
        // Shows that the route builds the real list view model, on which the rest of the test
        // depends.
        QVERIFY(qobject_cast<ChatsListViewModel *>(router.currentViewModel()));
        if (below)
            router.push("/profile");
        const auto before = router.locations();

        // This changes the user's details but not the authenticated status, so the stack must stay
        // exactly as it was.
        await(registry.auth().completeProfile(2, "Ann", "ann2"));
        QCOMPARE(router.locations(), before);

        await(registry.auth().logout());
        // The whole stack is replaced: with the profile on top, neither it nor the list may remain
        // under the login view.
        QCOMPARE(router.locations(), QStringList{"/login"});
    }

    // The list request is refused with 401, and so is the attempt to renew the token. That ends
    // the session without any call to logout(), and the route reacts as it does to a sign-out.
    void aFailedTokenRefreshLandsOnTheLoginView() {
        ScriptedHttpServer server;
        server.script("GET", "/chats", {{.status = 401, .body = "{}"}});
        server.script("POST", "/api/v1/auth/refresh", {{.status = 401, .body = "{}"}});
        Registry registry(signedInOverrides(server));
        auto &router = registry.router();
        registerRoutes(router, registry);
        router.go("/chats");
        QTRY_COMPARE(router.locations(), QStringList{"/login"});
        QCOMPARE(registry.auth().state().status, AuthStatus::initial);
    }

private:
    // Tokens are kept in memory, and the status starts as authenticated, so the tests need no
    // login step. The tokens are in the store before the session storage is built on it.
    static Registry::Overrides signedInOverrides(const ScriptedHttpServer &server) {
        auto store = std::make_shared<MemoryStore>();
        store->setEntry("access_token", "access-1");
        store->setEntry("refresh_token", "refresh-1");
        return {.sessionStorage = std::make_shared<SessionStorage>(store),
                .initialStatus = AuthStatus::authenticated,
                .baseUrl = server.url()};
    }
};

QTEST_MAIN(ChatsListScreenTest)
#include "test_chats_list_view_model.moc"
