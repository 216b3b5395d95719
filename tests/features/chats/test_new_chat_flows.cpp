/*
 * Drives the flows behind the add button through the view model, with the test in the place of the
 * sheet and the dialogs. openNewChat() returns a task that pauses whenever it emits a request for
 * a choice, a query or group details, and goes on when the matching answer or dismiss method is
 * called. A completed flow looks up the users, creates the chat, reloads the list and opens the
 * new chat, in that order. The tests await the task to its end, then compare the notices shown,
 * the requests received and the router's locations.
 */
#include "chats_fixture.h"

#include <QUrlQuery>

namespace {

const QByteArray searchPath = "/api/v1/users/search";

// Takes the first argument of each emission, in the order emitted, so a list of notices can be
// compared as a whole.
QStringList texts(const QSignalSpy &spy) {
    QStringList texts;
    for (const auto &arguments : spy)
        texts.append(arguments.at(0).toString());
    return texts;
}

// Decoded in full, so tests compare what was typed and not its percent-encoded form.
QString queryOf(const ScriptedHttpServer::Request &request) {
    return QUrlQuery(QString::fromUtf8(request.query))
        .queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
}

// The requests after the first load, as "METHOD path" lines.
QStringList requestsAfterLoad(const ScriptedHttpServer &server) {
    QStringList lines;
    // Skips the first request, which is the load of the list. This holds only if the test has
    // opened the screen first; index 0 here is then index 1 in received().
    for (const auto &request : server.received().mid(1))
        lines.append(QString::fromUtf8(request.method + ' ' + request.path));
    return lines;
}

// Finds users by the query they are searched with; unknown queries get 404.
ScriptedHttpServer::Responder users(QHash<QString, QByteArray> answers) {
    // The table is captured by value, because the responder is called long after this function has
    // returned.
    return [answers](const ScriptedHttpServer::Request &request) {
        const auto found = answers.constFind(queryOf(request));
        if (found == answers.constEnd())
            return ScriptedHttpServer::Answer{.status = 404, .body = R"({"message":"no"})"};
        return ScriptedHttpServer::Answer{.body = *found};
    };
}

} // namespace

// The flows of the add button, driven as the sheet and dialogs of the view would drive them.
class NewChatFlowsTest : public QObject {
    Q_OBJECT

    // Starts the add button's flow and chooses `kind` (the server's word) in the sheet.
    static QCoro::Task<void> choose(ChatsListViewModel &screen, const QString &kind) {
        // The flow runs up to the request for a choice before the call returns, so the answer
        // finds it waiting. These two calls cannot change places.
        auto flow = screen.openNewChat();
        screen.answerChoice(chatKindFrom(kind));
        return flow;
    }

    // The private-chat flow with `typed` in its dialog, to its end.
    static void runDirect(ChatsListViewModel &screen, const QString &typed) {
        // The spy has to exist before the flow starts, or it could miss the signal the next wait
        // looks for.
        QSignalSpy asked(&screen, &ChatsListViewModel::queryRequested);
        auto flow = choose(screen, "direct");
        // The query may be answered only once the flow has asked for it.
        QTRY_COMPARE(asked.size(), 1);
        screen.answerQuery(typed);
        // The flow is over when this returns, so callers can check requests and locations without
        // waiting.
        await(std::move(flow));
    }

    // The group or channel flow with its dialog filled in, to its end.
    static void runGroup(ChatsListViewModel &screen, const QString &kind, const QString &title,
                         const QString &members) {
        QSignalSpy asked(&screen, &ChatsListViewModel::groupDialogRequested);
        auto flow = choose(screen, kind);
        QTRY_COMPARE(asked.size(), 1);
        // Groups and channels share one dialog request, and the kind it carries tells the view
        // which texts to show.
        QCOMPARE(asked[0][0].value<ChatKind>(), chatKindFrom(kind));
        screen.answerGroup(title, members);
        await(std::move(flow));
    }

private slots:
    // An empty kind stands for dismissing the sheet itself; the others get past it and dismiss the
    // dialog that follows.
    void cancellingAnyStepSendsNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("choice sheet") << "";
        QTest::newRow("private chat dialog") << "direct";
        QTest::newRow("group dialog") << "group";
        QTest::newRow("channel dialog") << "channel";
    }
    void cancellingAnyStepSendsNothing() {
        QFETCH(QString, kind);

        ChatsFixture f;
        f.scriptChats({"a"});
        auto &screen = f.opened();
        QSignalSpy notices(&screen, &ChatsListViewModel::messageShown);
        QSignalSpy choices(&screen, &ChatsListViewModel::choiceRequested);
        QSignalSpy queries(&screen, &ChatsListViewModel::queryRequested);
        QSignalSpy groups(&screen, &ChatsListViewModel::groupDialogRequested);
        auto flow = screen.openNewChat();
        QCOMPARE(choices.size(), 1);
        if (kind.isEmpty()) {
            screen.dismissChoice();
        } else {
            screen.answerChoice(chatKindFrom(kind));
            // The sum must be exactly one: a choice leads to one dialog and never to both. The
            // next check tells which of the two it was.
            QTRY_COMPARE(queries.size() + groups.size(), 1);
            QCOMPARE(queries.size(), kind == "direct" ? 1 : 0);
            if (kind == "direct")
                screen.dismissQuery();
            else
                screen.dismissGroup();
        }
        // A dismissal has to end the flow by itself. One that went on waiting would never let this
        // return.
        await(std::move(flow));
        QCOMPARE(requestsAfterLoad(f.server), QStringList());
        QCOMPARE(texts(notices), QStringList());
        QCOMPARE(f.router.locations(), QStringList{"/chats"});
    }

    // Blanks around the text are removed, but the "+" and the inner blanks of a number belong to
    // it and have to survive the encoding of the URL.
    void aPrivateChatIsCreatedThenTheListReloadedThenOpened_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("searched");
        QTest::newRow("username with blanks around") << " \t@bob  "
                                                     << "@bob";
        QTest::newRow("anonymous number") << "+1 111 2345678"
                                          << "+1 111 2345678";
    }
    void aPrivateChatIsCreatedThenTheListReloadedThenOpened() {
        QFETCH(QString, typed);
        QFETCH(QString, searched);

        ChatsFixture f;
        // The second answer is for the reload after the creation and is the first one to contain
        // the new chat.
        f.server.script(
            "GET", "/chats",
            {ChatsFixture::chatsAnswer({"a"}), ChatsFixture::chatsAnswer({"new", "a"})});
        // Only the exact expected query finds the user. A text that was trimmed or encoded wrongly
        // gets 404 and ends the flow early.
        f.server.script("GET", searchPath, users({{searched, R"({"id":"u-bob"})"}}));
        f.server.script("POST", "/chats", {{.body = R"({"id":"new"})"}});
        auto &screen = f.opened();
        QSignalSpy notices(&screen, &ChatsListViewModel::messageShown);
        // Holds the rows as they were when the stack changed. Looking at the rows after the flow
        // would not show whether the reload came before the opening.
        QStringList rowsWhenOpened;
        QObject::connect(&f.router, &Router::stackChanged, &screen,
                         [&] { rowsWhenOpened = f.ids(); });

        runDirect(screen, typed);
        QCOMPARE(texts(notices), QStringList({"Searching for user...", "Creating chat..."}));
        QCOMPARE(requestsAfterLoad(f.server),
                 QStringList({"GET /api/v1/users/search", "POST /chats", "GET /chats"}));
        // Index 0 is the first load, so the search is at 1 and the creation at 2.
        QCOMPARE(queryOf(f.server.received()[1]), searched);
        // Compared byte for byte: a direct chat names its one member and sends no title.
        QCOMPARE(f.server.received()[2].body,
                 QByteArray(R"({"type":"direct","member_ids":["u-bob"]})"));
        QCOMPARE(f.router.locations(), QStringList({"/chats", "/chat/new"}));
        QCOMPARE(rowsWhenOpened, QStringList({"new", "a"}));
    }

    void aBlankQuerySendsNothing() {
        ChatsFixture f;
        f.scriptChats({});
        auto &screen = f.opened();
        QSignalSpy notices(&screen, &ChatsListViewModel::messageShown);
        // Nothing remains after trimming, so the flow ends without a search and without a notice.
        runDirect(screen, " \t ");
        QCOMPARE(requestsAfterLoad(f.server), QStringList());
        QCOMPARE(texts(notices), QStringList());
    }

    // The first two columns are the server's answers to the search and to the creation. The
    // request list shows how far the flow got.
    void aPrivateChatThatCannotBeMadeSaysWhy_data() {
        QTest::addColumn<ScriptedHttpServer::Answer>("search");
        QTest::addColumn<ScriptedHttpServer::Answer>("creation");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QStringList>("requests");

        // Also fills the creation column in the rows where the search fails, since no creation is
        // sent there.
        const ScriptedHttpServer::Answer found{.body = R"({"id":"u-bob"})"};
        const QStringList searchOnly{"GET /api/v1/users/search"};
        const QStringList searchAndCreate{"GET /api/v1/users/search", "POST /chats"};
        const QString searching = "Searching for user...";
        const QString notFound = "No user found by this username or number";
        QTest::newRow("search refused")
            << ScriptedHttpServer::Answer{.status = 404, .body = R"({"message":"User not found"})"}
            << found << QStringList{searching, notFound} << searchOnly;
        QTest::newRow("search answer without id")
            << ScriptedHttpServer::Answer{.body = "{}"} << found << QStringList{searching, notFound}
            << searchOnly;
        // The id has to be a string. The number 7 is treated like a missing id, and the user
        // counts as not found.
        QTest::newRow("search answer with a numeric id")
            << ScriptedHttpServer::Answer{.body = R"({"id":7})"} << found
            << QStringList{searching, notFound} << searchOnly;
        QTest::newRow("creation answer without id")
            << found << ScriptedHttpServer::Answer{.body = R"({"chat":{}})"}
            << QStringList{searching, "Creating chat...", "Chat could not be created"}
            << searchAndCreate;
        // A refused creation adds no notice from the view model, whereas an accepted one without
        // an id does.
        QTest::newRow("creation refused")
            << found << ScriptedHttpServer::Answer{.status = 400, .body = R"({"message":"no"})"}
            << QStringList{searching, "Creating chat..."} << searchAndCreate;
    }
    void aPrivateChatThatCannotBeMadeSaysWhy() {
        QFETCH(ScriptedHttpServer::Answer, search);
        QFETCH(ScriptedHttpServer::Answer, creation);
        QFETCH(QStringList, notices);
        QFETCH(QStringList, requests);

        ChatsFixture f;
        f.scriptChats({"a"});
        f.server.script("GET", searchPath, {search});
        f.server.script("POST", "/chats", {creation});
        auto &screen = f.opened();
        QSignalSpy shown(&screen, &ChatsListViewModel::messageShown);
        runDirect(screen, "@bob");
        QCOMPARE(texts(shown), notices);
        QCOMPARE(requestsAfterLoad(f.server), requests);
        // After a failure no chat is opened, and the request lists above contain no reload either.
        QCOMPARE(f.router.locations(), QStringList{"/chats"});
    }

    // Members are searched one after another in the order typed, even when an earlier search
    // answers later; a miss is told and the group is still created and opened.
    void membersAreResolvedInOrderAndMissesTold() {
        ChatsFixture f;
        f.server.script(
            "GET", "/chats",
            {ChatsFixture::chatsAnswer({"a"}), ChatsFixture::chatsAnswer({"g-1", "a"})});
        // The first search is the slowest. If the searches ran side by side, "cat" would be
        // answered before "@ann" and could come first among the members.
        f.server.script("GET", searchPath, [](const ScriptedHttpServer::Request &request) {
            const auto query = queryOf(request);
            if (query == "@ann")
                return ScriptedHttpServer::Answer{.body = R"({"id":"u-ann"})", .delay = 150ms};
            if (query == "cat")
                return ScriptedHttpServer::Answer{.body = R"({"id":"u-cat"})"};
            return ScriptedHttpServer::Answer{.status = 404, .body = "{}"};
        });
        f.server.script("POST", "/chats", {{.body = R"({"id":"g-1"})"}});
        auto &screen = f.opened();
        QSignalSpy notices(&screen, &ChatsListViewModel::messageShown);

        // The members are split at commas, semicolons and line breaks, then trimmed, and blank
        // pieces are dropped: this text gives "@ann", "bob" and "cat". The blanks around the title
        // go too.
        runGroup(screen, "group", "  Book club ", "@ann, bob;\n ;cat\n");
        QCOMPARE(texts(notices), QStringList({"Creating...", "Could not find member: bob"}));
        QStringList searched;
        for (const auto &request : f.server.received("GET", searchPath))
            searched.append(queryOf(request));
        QCOMPARE(searched, QStringList({"@ann", "bob", "cat"}));
        // "bob" was not found and is left out, while the two others keep the order in which they
        // were typed.
        QCOMPARE(
            f.server.received("POST", "/chats").value(0).body,
            QByteArray(R"({"type":"group","member_ids":["u-ann","u-cat"],"title":"Book club"})"));
        // The three searches come first, so the rest is the creation followed by the reload.
        QCOMPARE(requestsAfterLoad(f.server).mid(3), QStringList({"POST /chats", "GET /chats"}));
        QCOMPARE(f.router.locations(), QStringList({"/chats", "/chat/g-1"}));
    }

    // The "created" column is the exact body expected in the POST; an empty one means that nothing
    // may be sent.
    void titlesAndEmptyMemberLists_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("members");
        QTest::addColumn<QByteArray>("created");
        QTest::addColumn<QStringList>("notices");

        // A channel needs a title, and that is checked before the members: "@ann" is never
        // searched.
        QTest::newRow("channel titled with blanks only")
            << "channel"
            << "   "
            << "@ann" << QByteArray() << QStringList{"Channel title is required"};
        // A group may go without a title, and then the key is left out of the body rather than
        // sent empty.
        QTest::newRow("group titled with blanks only")
            << "group"
            << "  "
            << "" << QByteArray(R"({"type":"group","member_ids":[]})")
            << QStringList{"Creating..."};
        // Separators and blanks alone name nobody, so the channel is created with an empty member
        // list and without a single search.
        QTest::newRow("channel with separators only")
            << "channel"
            << " News "
            << " ,;\n " << QByteArray(R"({"type":"channel","member_ids":[],"title":"News"})")
            << QStringList{"Creating..."};
        QTest::newRow("creation answer without id")
            << "group"
            << ""
            << "" << QByteArray(R"({"type":"group","member_ids":[]})")
            << QStringList{"Creating...", "Chat could not be created"};
    }
    void titlesAndEmptyMemberLists() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, members);
        QFETCH(QByteArray, created);
        QFETCH(QStringList, notices);

        // Derived from the expected notices, so the server's answer and the final location follow
        // from one column.
        const bool answered = !notices.contains("Chat could not be created");
        ChatsFixture f;
        f.scriptChats({"a"});
        f.server.script("POST", "/chats", {{.body = answered ? R"({"id":"g-2"})" : "{}"}});
        auto &screen = f.opened();
        QSignalSpy shown(&screen, &ChatsListViewModel::messageShown);
        runGroup(screen, kind, title, members);
        QCOMPARE(texts(shown), notices);
        const auto posts = f.server.received("POST", "/chats");
        // The flow stopped at the title, so there is no POST to look at and the checks below do
        // not apply.
        if (created.isEmpty()) {
            QCOMPARE(requestsAfterLoad(f.server), QStringList());
            return;
        }
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].body, created);
        QCOMPARE(f.router.locations(),
                 answered ? QStringList({"/chats", "/chat/g-2"}) : QStringList{"/chats"});
    }

    // Closing the list while a flow waits ends the flow there: nothing further is sent, shown or
    // opened.
    void aFlowEndsWhereTheViewWasClosed_data() {
        // The closing point is the sheet, the dialog, or the request that is under way at that
        // moment. The last column lists every request sent up to then.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("closedAt");
        QTest::addColumn<QStringList>("requests");

        const QStringList none;
        const QStringList search{"GET /api/v1/users/search"};
        const QStringList create{"GET /api/v1/users/search", "POST /chats"};
        const QStringList reload{"GET /api/v1/users/search", "POST /chats", "GET /chats"};
        QTest::newRow("choice sheet") << "direct"
                                      << "sheet" << none;
        QTest::newRow("private chat dialog") << "direct"
                                             << "dialog" << none;
        QTest::newRow("user search") << "direct"
                                     << "GET /api/v1/users/search" << search;
        QTest::newRow("private chat creation") << "direct"
                                               << "POST /chats" << create;
        QTest::newRow("reload before opening") << "direct"
                                               << "GET /chats" << reload;
        QTest::newRow("group dialog") << "group"
                                      << "dialog" << none;
        QTest::newRow("member search") << "group"
                                       << "GET /api/v1/users/search" << search;
        QTest::newRow("group reload") << "group"
                                      << "GET /chats" << reload;
    }
    void aFlowEndsWhereTheViewWasClosed() {
        QFETCH(QString, kind);
        QFETCH(QString, closedAt);
        QFETCH(QStringList, requests);

        ChatsFixture f;
        // The delay leaves time to close the view after a request has reached the server but
        // before it is answered.
        const auto slowly = [](QByteArray body) {
            return ScriptedHttpServer::Answer{.body = std::move(body), .delay = 100ms};
        };
        f.scriptChats({"a"});
        f.server.script("GET", searchPath, {slowly(R"({"id":"u-bob"})")});
        f.server.script("POST", "/chats", {slowly(R"({"id":"new"})")});
        auto &screen = f.opened();
        // Changed only after the quick first load, so the slow answer applies to the reload at the
        // end of the flow.
        f.server.script("GET", "/chats", {slowly("[]")});
        QSignalSpy notices(&screen, &ChatsListViewModel::messageShown);
        QSignalSpy queries(&screen, &ChatsListViewModel::queryRequested);
        QSignalSpy groups(&screen, &ChatsListViewModel::groupDialogRequested);

        auto flow = screen.openNewChat();
        if (closedAt != "sheet") {
            screen.answerChoice(chatKindFrom(kind));
            QTRY_COMPARE(queries.size() + groups.size(), 1);
        }
        if (closedAt != "sheet" && closedAt != "dialog") {
            if (kind == "direct")
                screen.answerQuery("@bob");
            else
                screen.answerGroup("Club", "@bob");
            // Waits for the last expected request. With "POST /chats" as the closing point two are
            // expected, so index 1 is watched; until it exists, value() gives an empty string and
            // the wait goes on.
            QTRY_COMPARE(requestsAfterLoad(f.server).value(requests.size() - 1), closedAt);
        }
        // Notices shown before the closing are allowed, so only the count from here on must not
        // grow.
        const auto shownBefore = notices.size();
        // Destroys the view model while its flow is paused. The task is still held here and has to
        // reach its end without it.
        f.screen.reset();
        await(std::move(flow));
        // The same list as at the closing: when the view closes during the user search, for
        // example, no POST may follow the answer.
        QCOMPARE(requestsAfterLoad(f.server), requests);
        QCOMPARE(notices.size(), shownBefore);
        QCOMPARE(f.router.locations(), QStringList{"/chats"});
    }
};

QTEST_MAIN(NewChatFlowsTest)
#include "test_new_chat_flows.moc"
