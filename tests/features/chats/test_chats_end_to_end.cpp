/*
 * Runs the chat list's view model against a started test server in place of scripted answers. Two
 * accounts are signed in on the server, the client takes over Ann's tokens, and the new-chat flow
 * is then driven by answering its questions as a user would.
 */
#include "chats_fixture.h"
#include "test_server.h"

using olvista::test::TestServer;

class ChatsEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    // Ann starts a private chat with Bob by his username; her list shows it and it opens.
    void aPrivateChatIsStartedByUsername() {
        // Declared before the fixture so that it is destroyed after it and outlives the client.
        TestServer server;
        QVERIFY(server.started());
        const auto ann = server.signIn("ann@example.org", "annie");
        const auto bob = server.signIn("bob@example.org", "bobby");
        QVERIFY(!ann.access.isEmpty() && olvista::test::text(bob.user["username"]) == "bobby");

        ChatsFixture f(QUrl(server.origin()));
        f.signIn(ann.access, ann.refresh);
        auto &screen = f.opened();
        QCOMPARE(screen.body(), LoadState::Empty);

        // Listens before the flow starts, so the request for a username can't be missed; the
        // answer is given only once it has been asked.
        QSignalSpy asked(&screen, &ChatsListViewModel::queryRequested);
        auto flow = screen.openNewChat();
        screen.answerChoice(ChatKind::Direct);
        QTRY_COMPARE(asked.size(), 1);
        screen.answerQuery("@bobby");
        await(std::move(flow));

        QCOMPARE(screen.body(), LoadState::Ready);
        const auto rows = screen.rows()->rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].kind, ChatKind::Direct);
        QCOMPARE(rows[0].title, QString("BOBBY"));
        QVERIFY(!rows[0].id.isEmpty());
        QCOMPARE(f.router.locations(),
                 QStringList({"/chats", "/chat/" + QString::fromLatin1(
                                                       QUrl::toPercentEncoding(rows[0].id))}));
    }
};

QTEST_GUILESS_MAIN(ChatsEndToEndTest)
#include "test_chats_end_to_end.moc"
