/*
 * Tests the chat screen's view model without any QML, against a scripted HTTP server and a
 * scripted live connection. A test scripts the answers first, then opens the conversation through
 * the fixture, calls what the view would call (editing the draft, sending, reporting the scroll
 * position) and checks the view model, the controller's state behind it and the requests the
 * server received. Answers are used up in the order they were scripted, so failures and delays are
 * placed by position in the list. Message lists run newest first throughout.
 */
#include "chat_view_model_fixture.h"
#include "features/chat/chat_controller.h"
#include "features/chat/recording_file.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QStandardPaths>

using Body = LoadState;

namespace {
// Collects the first argument of each recorded emission, in order of arrival, so that a repeated
// notice shows up as a second entry.
QStringList texts(const QSignalSpy &spy) {
    QStringList shown;
    for (const auto &arguments : spy)
        shown.append(arguments.at(0).toString());
    return shown;
}

// Builds the server's answer to a send: a message by "me" under the server's own id, which takes
// the place of the local entry in the list.
Json sentMessage(const QString &id, const QString &content) {
    Json message = messageJson(id, QStringLiteral("me"), 30);
    message["content"] = toStd(content);
    return message;
}
} // namespace

class ChatScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Recordings go into the test mode's own data location.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void theBodyFollowsTheConversation() {
        ChatScreenFixture f;
        // The 200 ms delays keep each request open long enough for Loading to be observed before
        // the answer moves the body on.
        f.http.script("GET", "/chats/c1/messages",
                      {answer(Json::object(), 500, 200ms), answer(Json::array(), 200, 200ms)});
        auto *screen = f.push();
        QVERIFY(screen);
        QCOMPARE(screen->body(), Body::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::Failed, kWaitMs);

        screen->retry();
        QCOMPARE(screen->body(), Body::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::Empty, kWaitMs);
        // An empty newest page does not settle whether older messages exist, so this stays true
        // until an older page has been answered.
        QVERIFY(screen->hasMore());

        // A live message after a failed load shows the list, not the error.
        QTRY_COMPARE_WITH_TIMEOUT(f.ws.frames().size(), 2, kWaitMs);
        // Sent only after the second frame, which follows the retry; a live message sent before
        // the screen has subscribed would not reach it.
        f.live("message.new", messageJson("n1", "u2"));
        QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::Ready, kWaitMs);
    }

    // Unlike the test above there is no retry here, so the load error is still set when the live
    // message arrives.
    void aFailedLoadWithMessagesShowsTheList() {
        ChatScreenFixture f;
        f.http.script("GET", "/chats/c1/messages", {answer(Json::object(), 500)});
        auto *screen = f.push();
        QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::Failed, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.ws.frames().size(), 1, kWaitMs);
        f.live("message.new", messageJson("n1", "u2"));
        QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::Ready, kWaitMs);
        // The error is kept although the body is Ready: having messages to show outranks a failed
        // load.
        QVERIFY(screen->controller().state().error.has_value());
    }

    // The chats are raw JSON text so that null and values of the wrong kind can be written as a
    // server might send them. In these rows an icon appears exactly when the chat's own title is
    // shown; with the fallback "Chat" it is empty.
    void theHeaderAndTheInputBarFollowTheMetadata_data() {
        QTest::addColumn<QByteArray>("chat");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("canPost");

        // A direct chat's title is not taken from the metadata, so "Bob" must not appear.
        QTest::newRow("direct with a title")
            << QByteArray(R"({"type":"direct","title":"Bob"})") << "Chat"
            << "" << true;
        QTest::newRow("type missing") << QByteArray(R"({"title":"Bob"})") << "Chat"
                                      << "" << true;
        QTest::newRow("group with an empty title")
            << QByteArray(R"({"type":"group","title":""})") << "Chat"
            << "" << true;
        QTest::newRow("group with a title")
            << QByteArray(R"({"type":"group","title":"Team","my_role":"member"})") << "Team"
            << "groups" << true;
        QTest::newRow("channel, member")
            << QByteArray(R"({"type":"channel","title":"News","my_role":"member"})") << "News"
            << "campaign" << false;
        QTest::newRow("channel, admin")
            << QByteArray(R"({"type":"channel","my_role":"admin"})") << "Chat"
            << "" << true;
        QTest::newRow("channel, owner")
            << QByteArray(R"({"type":"channel","my_role":"owner"})") << "Chat"
            << "" << true;
        // Posting is refused only to an explicit "member" of a channel. An absent role leaves the
        // input bar usable.
        QTest::newRow("channel, role missing")
            << QByteArray(R"({"type":"channel","my_role":null})") << "Chat"
            << "" << true;
        // The role is read before the title. The number 7 ends the update there, so "News" is
        // never applied and posting stays allowed.
        QTest::newRow("channel, role of the wrong kind stops the update")
            << QByteArray(R"({"type":"channel","my_role":7,"title":"News"})") << "Chat"
            << "" << true;
        // The reverse case: the role has already been applied when the title turns out to be a
        // number, so posting is off while the title stays at its fallback.
        QTest::newRow("channel, title of the wrong kind keeps the role")
            << QByteArray(R"({"type":"channel","my_role":"member","title":5})") << "Chat"
            << "" << false;
    }
    void theHeaderAndTheInputBarFollowTheMetadata() {
        QFETCH(QByteArray, chat);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        QFETCH(bool, canPost);

        ChatScreenFixture f;
        auto *screen = f.open(pageJson(1), Json::parse(chat.toStdString()));
        QCOMPARE(screen->headerTitle(), title);
        QCOMPARE(screen->headerIcon(), icon);
        QCOMPARE(screen->canPost(), canPost);
    }

    void failedMetadataLeavesAPlainChatThatCanPost() {
        ChatScreenFixture f;
        f.http.script("GET", "/chats/c1/messages", {answer(pageJson(1))});
        f.http.script("GET", "/chats/c1", {answer(Json::object(), 500)});
        auto *screen = f.push();
        QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1"), 1, kWaitMs);
        // The expected values equal the initial ones, so there is no change to wait for. The pause
        // gives the failed answer time to arrive and do any damage.
        QTest::qWait(50);
        QCOMPARE(screen->headerTitle(), QString("Chat"));
        QCOMPARE(screen->chatKind(), ChatKind::Direct);
        QVERIFY(screen->canPost());
    }

    void sendRules_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");

        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and line breaks") << "  \n \t " << false;
        QTest::newRow("text") << "hello" << true;
        QTest::newRow("text between spaces") << "  hello \n" << true;
    }
    void sendRules() {
        QFETCH(QString, typed);
        QFETCH(bool, sent);

        ChatScreenFixture f;
        f.http.script("POST", "/chats/c1/messages", {answer(sentMessage("s1", typed.trimmed()))});
        auto *screen = f.open();
        // Attached after opening, so scrolls caused by the first load are not counted.
        QSignalSpy scrolls(screen, &ChatViewModel::scrollToBottomRequested);
        screen->editDraft(typed);
        screen->send();

        if (!sent) {
            // A refused send leaves the draft exactly as typed, white space included.
            QCOMPARE(screen->draft(), typed);
            QCOMPARE(scrolls.size(), 0);
            // Gives a request that should not exist time to reach the server; without the pause a
            // count of 0 would prove nothing.
            QTest::qWait(50);
            QCOMPARE(f.http.calls("POST", "/chats/c1/messages"), 0);
            return;
        }
        // The draft empties at once, without waiting for the server's answer.
        QCOMPARE(screen->draft(), QString());
        QVERIFY(scrolls.size() >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(screen->controller().state()).first(), QString("s1"),
                                  kWaitMs);
        QCOMPARE(f.http.received("POST", "/chats/c1/messages").size(), 1);
    }

    // What is typed while an earlier send waits is not lost: it queues behind it.
    void aSecondSendWhileSendingGoesOutAfterTheFirst() {
        ChatScreenFixture f;
        // The 300 ms delay keeps the first send unanswered while the second is made, which is what
        // forces it to queue.
        f.http.script(
            "POST", "/chats/c1/messages",
            {answer(sentMessage("s1", "one"), 201, 300ms), answer(sentMessage("s2", "two"), 201)});
        auto *screen = f.open();
        screen->editDraft("one");
        screen->send();
        screen->editDraft("two");
        screen->send();
        QCOMPARE(screen->draft(), QString());
        // The three loaded messages plus the two unsent ones, which are listed before the server
        // has answered either.
        QCOMPARE(screen->controller().state().messages.size(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(screen->controller().state()),
                                  QStringList({"s2", "s1", "m2", "m1", "m0"}), kWaitMs);
        const auto posts = f.http.received("POST", "/chats/c1/messages");
        // The order of the two bodies shows that the queue kept the order of typing; the list
        // alone could hide a swap, since the scripted ids follow the order of the answers.
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts.at(0).body, QByteArray(R"({"content":"one"})"));
        QCOMPARE(posts.at(1).body, QByteArray(R"({"content":"two"})"));
    }

    // A failed send stays in the list, also after the conversation was left and opened again;
    // its notice shows once, and Retry sends it.
    void aFailedSendStaysListedAcrossVisitsAndRetrySendsIt() {
        ChatScreenFixture f;
        f.http.script("POST", "/chats/c1/messages",
                      {answer(Json{{"message", "down"}}, 500, 100ms),
                       answer(sentMessage("s1", "first try"))});
        auto *screen = f.open();
        QSignalSpy notices(screen, &ChatViewModel::messageShown);
        screen->editDraft("  first try \n");
        screen->send();
        QCOMPARE(screen->draft(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, kWaitMs);
        // The user sees the screen's own wording, not the "down" from the server's answer.
        QCOMPARE(texts(notices), QStringList({"Message not sent"}));
        QVERIFY(screen->controller().state().messages.first()->sendFailed);

        // Left, and its controller gone with it.
        QPointer<ChatController> controller(&screen->controller());
        f.router().back();
        QTRY_VERIFY_WITH_TIMEOUT(!controller, kWaitMs);
        screen = f.open();
        const ChatMessage &kept = *screen->controller().state().messages.first();
        // The text was trimmed on sending: "  first try \n" is kept as "first try".
        QCOMPARE(kept.content, QString("first try"));
        QVERIFY(kept.sendFailed);

        // The first spy watched the screen that is now gone. A fresh one shows that neither the
        // kept failure nor the successful retry raises a notice.
        QSignalSpy later(screen, &ChatViewModel::messageShown);
        screen->retrySend(kept.id);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(screen->controller().state()),
                                  QStringList({"s1", "m2", "m1", "m0"}), kWaitMs);
        QCOMPARE(later.size(), 0);
    }

    void newMessagesAreFollowedOnlyAtTheNewestEnd() {
        ChatScreenFixture f;
        // The first list answers requests for the newest page, the second those for older pages.
        scriptPages(f.http, {answer(pageJson(50))}, {answer(pageJson(10))});
        f.http.script("GET", "/chats/c1", {answer(Json{{"type", "direct"}})});
        auto *screen = f.push();
        // The first page and the catch-up after the subscription.
        QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"), 2, kWaitMs);
        // Attached after both loads, so that only scrolling caused by the live messages counts.
        QSignalSpy scrolls(screen, &ChatViewModel::scrollToBottomRequested);

        // Reading history: an arriving message starts no scrolling.
        screen->listScrolled(300, 2000);
        // The first number given to listScrolled is the distance from the newest end, the second
        // the full scroll range; 300 is beyond the 40 that still count as newest.
        QVERIFY(!screen->atNewest());
        f.live("message.new", messageJson("n1", "u2", 100));
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(screen->controller().state()).first(), QString("n1"),
                                  kWaitMs);
        QCOMPARE(scrolls.size(), 0);
        QCOMPARE(f.http.received("GET", "/chats/c1/messages").size(), 2);

        // Within 40 of the newest end the next one is followed.
        screen->listScrolled(40, 2000);
        // The limit itself is included: exactly 40 is still at the newest end.
        QVERIFY(screen->atNewest());
        f.live("message.new", messageJson("n2", "u2", 101));
        QTRY_COMPARE_WITH_TIMEOUT(scrolls.size(), 1, kWaitMs);

        // Within 120 of the oldest end the next older page is asked for, once.
        screen->listScrolled(1879, 2000);
        // 2000 - 1879 = 121, one beyond the limit, so no request may go out; the pause would let a
        // wrong one arrive.
        QTest::qWait(50);
        QCOMPARE(f.http.received("GET", "/chats/c1/messages").size(), 2);
        // 2000 - 1880 = 120 is just within the limit and starts the request. The next call, even
        // closer to the end, comes while that request is running and must not start another.
        screen->listScrolled(1880, 2000);
        screen->listScrolled(1990, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->hasMore(), kWaitMs);
        const auto pages = f.http.received("GET", "/chats/c1/messages");
        // The first page, the catch-up and a single older page.
        QCOMPARE(pages.size(), 3);
        QVERIFY(pages.last().query.startsWith("before="));
    }

    // Rows that do not fill the view put the list at its oldest end: it asks for the older page
    // as scrolling there would, again while it still does not fill, and not once none is left.
    void aListThatDoesNotFillTheViewPagesInOlderMessages() {
        ChatScreenFixture f;
        scriptPages(f.http, {answer(pageJson(3, 100))},
                    {answer(pageJson(50, 40)), answer(Json::array())});
        f.http.script("GET", "/chats/c1", {answer(Json{{"type", "direct"}})});
        auto *screen = f.push();
        // The first page and the catch-up after the subscription.
        QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"), 2, kWaitMs);

        // With a range of 0 the list is at both ends at once: it asks for older messages and still
        // counts as being at the newest end.
        screen->listScrolled(0, 0);
        // 3 + 50 = 53. A full page of 50 leaves open whether more exists, so hasMore stays true.
        QTRY_COMPARE_WITH_TIMEOUT(screen->controller().state().messages.size(), 53, kWaitMs);
        QVERIFY(screen->hasMore());
        QVERIFY(screen->atNewest());
        // The same position reported again must ask again, because the position did not change but
        // the list did. The empty page it gets ends the paging.
        screen->listScrolled(0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->hasMore(), kWaitMs);
        screen->listScrolled(0, 0);
        QTest::qWait(50);
        const auto pages = f.http.received("GET", "/chats/c1/messages");
        // The first page, the catch-up and two older pages; the third report at the oldest end
        // added none.
        QCOMPARE(pages.size(), 4);
        QVERIFY(pages[2].query.startsWith("before=") && pages[3].query.startsWith("before="));
        QCOMPARE(screen->controller().state().messages.size(), 53);
    }

    // At the oldest end the list cannot scroll to ask again: a failed page is asked for again
    // while the list stays there, and not once it has left.
    void aFailedOlderPageIsAskedForAgainAtTheOldestEnd_data() {
        QTest::addColumn<bool>("staysAtOldest");
        QTest::newRow("stays at the oldest end") << true;
        QTest::newRow("scrolled away meanwhile") << false;
    }

    void aFailedOlderPageIsAskedForAgainAtTheOldestEnd() {
        QFETCH(bool, staysAtOldest);
        ChatScreenFixture f;
        // The first older page fails and the second succeeds, so a retry can be told from the
        // failure by the rows it brings.
        scriptPages(f.http, {answer(pageJson(50, 100))},
                    {answer(Json::object(), 500), answer(pageJson(10))});
        f.http.script("GET", "/chats/c1", {answer(Json{{"type", "direct"}})});
        auto *screen = f.push();
        // The first page and the catch-up after the subscription.
        QTRY_COMPARE_WITH_TIMEOUT(f.http.received("GET", "/chats/c1/messages").size(), 2, kWaitMs);

        screen->listScrolled(1990, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(f.http.received("GET", "/chats/c1/messages").size(), 3, kWaitMs);
        // Waits until the failure has been handled, so that in the second case the list leaves
        // while the retry is still due.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller().state().loadingOlder, kWaitMs);
        if (!staysAtOldest)
            screen->listScrolled(300, 2000);
        // The retry delay plus a second of slack. It bounds the wait for the retry in one case and
        // is waited out in full in the other to show that none came.
        const auto waitMs = int(ChatViewModel::olderPageRetryDelay.count()) + 1000;
        if (staysAtOldest) {
            QTRY_VERIFY_WITH_TIMEOUT(!screen->hasMore(), waitMs);
            // 50 + 10 = 60. A page of 10 is shorter than a full one, so it also ends the paging.
            QCOMPARE(screen->controller().state().messages.size(), 60);
        } else {
            QTest::qWait(waitMs);
            QVERIFY(screen->hasMore());
        }
        QCOMPARE(f.http.received("GET", "/chats/c1/messages").size(), staysAtOldest ? 4 : 3);
    }

    void theListModelStaysConsistentWhileLiveEventsArrive() {
        ChatScreenFixture f;
        // The delay lets the tester and the mirror attach before the first rows arrive, so they
        // see the insertions from the start.
        f.http.script("GET", "/chats/c1/messages", {answer(pageJson(5), 200, 100ms)});
        f.http.script("GET", "/chats/c1", {answer(Json{{"type", "direct"}})});
        auto *screen = f.push();
        // Checks the model's signals and indexes on each change and reports a violation as a
        // failure of this test.
        QAbstractItemModelTester tester(screen->messages(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        MessageRowMirror mirror(*screen->messages());
        QTRY_COMPARE_WITH_TIMEOUT(f.ws.frames().size(), 1, kWaitMs);

        // These events can overtake the delayed first page, so the model has to merge both
        // whichever comes first.
        f.live("message.new", messageJson("n1", "u2", 50));
        f.live("message.new", messageJson("n2", "u2", 51));
        f.live("message.deleted", Json{{"chat_id", "c1"}, {"id", "m2"}});
        f.live("message.read", Json{{"chat_id", "c1"}, {"user_id", "u2"}});
        f.live("message.deleted", Json{{"chat_id", "c1"}, {"id", "n1"}});
        // Five loaded and two live messages, less the deleted m2 and n1.
        const QStringList expected{"n2", "m4", "m3", "m1", "m0"};
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(screen->controller().state()), expected, kWaitMs);

        QList<MessageRow> rows;
        for (const auto &message : screen->controller().state().messages)
            rows.append(MessageRow::of(*message));
        // The changes must come as row operations. A reset would make an attached view drop its
        // rows and its place in the list.
        QCOMPARE(mirror.resets(), 0);
        QCOMPARE(mirror.rows(), rows);
        // The read event from "u2" concerns the messages of "me", so a message that "u2" wrote
        // keeps its status.
        QCOMPARE(rows[0].status, QString("sent")); // n2, from "u2"
        QCOMPARE(rows[4].status, QString("read")); // m0, from "me"
    }

    void theConnectionStateShowsWhileTheLiveConnectionIsDown() {
        ChatScreenFixture f;
        auto *screen = f.open();
        QVERIFY(!screen->connecting());
        f.ws.closeConnections();
        QTRY_VERIFY_WITH_TIMEOUT(screen->connecting(), kWaitMs);
        // The second frame comes over the new connection, which the client opens by itself; the
        // connecting state has to end after that.
        QTRY_COMPARE_WITH_TIMEOUT(f.ws.frames().size(), 2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->connecting(), kWaitMs);
    }

    void leavingReleasesTheConversationAndSignOutMovesToLogin() {
        ChatScreenFixture f;
        auto *screen = f.open();
        QPointer<ChatController> controller(&screen->controller());
        QPointer<ChatViewModel> watched(screen);
        f.router().back();
        // Leaving has to destroy both the view model and its controller; the wait allows for
        // deletion through the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!watched && !controller, kWaitMs);
        // Once the conversation is left, the live connection is not kept open.
        QTRY_COMPARE_WITH_TIMEOUT(f.ws.openConnectionCount(), 0, kWaitMs);

        // What was left unsent goes with the session, its recording included.
        f.http.script("POST", "/api/v1/media", {answer(Json{{"message", "down"}}, 503)});
        screen = f.open();
        RecordingFile recording = RecordingFile::create();
        // Copied out before the recording is moved into the send, since the path is still needed
        // afterwards.
        const QString path = recording.path();
        QFile file(path);
        // An empty file is enough here: the test is about whether it stays on disk, not about its
        // sound.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(await(screen->controller().sendVoice(std::move(recording), 1000)).result,
                 SendOutcome::Result::failed);
        // A failed upload must keep the recording, or there would be nothing left to retry with.
        QVERIFY(QFile::exists(path));
        const auto outbox = f.registry->outboxFor(QStringLiteral("c1"));
        QCOMPARE(outbox->messages().size(), 1);
        // Signing out has to finish before the checks below: it empties the outbox, deletes the
        // recording and leaves login as the sole location, so going back cannot reach the chat.
        await(f.registry->auth().logout());
        QCOMPARE(f.router().locations(), QStringList{"/login"});
        QVERIFY(!QFile::exists(path));
        QVERIFY(outbox->messages().isEmpty());
    }
};

// Runs with a QCoreApplication, so these tests need no display; the view itself is not loaded.
QTEST_GUILESS_MAIN(ChatScreenTest)
#include "test_chat_view_model.moc"
