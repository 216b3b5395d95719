#include "app/registry.h"
#include "app/routes.h"
#include "chat_fixture.h"
#include "core/router.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

QString queryOf(const ScriptedHttpServer::Request &request) {
    return QUrl::fromPercentEncoding(request.query);
}

// Messages m<newest> down to m<oldest>, without those in `missing`; as in pageJson(n), the even
// ones are the user's own.
Json pageFrom(int newest, int oldest, const QList<int> &missing = {}) {
    Json page = Json::array();
    for (int i = newest; i >= oldest; --i) {
        if (!missing.contains(i))
            page.push_back(messageJson(QStringLiteral("m%1").arg(i),
                                       i % 2 == 0 ? QStringLiteral("me") : QStringLiteral("u2"),
                                       i));
    }
    return page;
}

QStringList idsFrom(int newest, int oldest, const QList<int> &missing = {}) {
    QStringList ids;
    for (int i = newest; i >= oldest; --i) {
        if (!missing.contains(i))
            ids.append(QStringLiteral("m%1").arg(i));
    }
    return ids;
}

// Opens on m3..m0 and waits for the subscription. The catch-up it starts gets `newestPage` after
// `delay`, then `older`, so live events can come while that page is on its way.
bool openWithCatchUpOnItsWay(ChatFixture &f, const Json &newestPage,
                             std::chrono::milliseconds delay,
                             QList<ScriptedHttpServer::Answer> older = {}) {
    scriptPages(f.http, {answer(pageJson(4)), answer(newestPage, 200, delay)}, std::move(older));
    f.http.script("PUT", "/chats/c1/read", {answer(Json::object())});
    f.open();
    return QTest::qWaitFor([&f] { return f.ws.frames().size() == 1; }, kWaitMs);
}

} // namespace

class TestChatController : public QObject {
    Q_OBJECT

private slots:
    void pagesBackUntilAShortPage();
    void aFullOlderPageOfKnownIdsAddsNothing();
    void cursorIsTheOldestMessagesTimeInUtc_data();
    void cursorIsTheOldestMessagesTimeInUtc();
    void failedOlderPageIsSilentAndAskedAgain();
    void closingDuringTheFirstLoadChangesNothing();
    void retryAfterAFailedLoadLeavesOneConnection();
    void subscribesAfterEveryHandshakeWithTheTokenStoredThen();
    void theFirstSubscriptionCatchesUpWithTheGap();
    void aReconnectCatchesUpWithTheNewestMessages_data();
    void aReconnectCatchesUpWithTheNewestMessages();
    void changesThatComeWhileACatchUpWaitsAreKept();
    void anEditOfAMissedMessageDuringACatchUpIsKept();
    void aMessageThatComesLiveDuringACatchUpStaysNewestAndLeavesNoHole_data();
    void aMessageThatComesLiveDuringACatchUpStaysNewestAndLeavesNoHole();
    void noSessionLoadsWithoutConnecting();
    void sendKeepsOneEntryWhicheverOfEchoAndAnswerComesFirst_data();
    void sendKeepsOneEntryWhicheverOfEchoAndAnswerComesFirst();
    void liveChangesToASentMessageBeforeItsAnswerAreKept_data();
    void liveChangesToASentMessageBeforeItsAnswerAreKept();
    void aFailedSendStaysListedUntilSentAgainOrDeleted();
    void sendsQueueAndGoOutOneAtATimeInOrder();
    void aCatchUpPutsWhatCameSinceInFrontOfAFailedSend();
    void unsentMessagesOutliveTheConversationsController();
    void voiceNotes_data();
    void voiceNotes();
    void typingFramesAreThrottledAndStopped();
    void readEvents_data();
    void readEvents();
    void typingIndicator();
    void editsDeletesAndForeignOrMalformedEvents();
    void familySharesAControllerAndDisposesItWithTheLastHandle();
    void aViewClosedAtTheEndGoesBeforeTheServices();
};

void TestChatController::pagesBackUntilAShortPage() {
    ChatFixture f;
    scriptPages(f.http, {answer(pageJson(30))}, {answer(Json::array())});
    f.open();
    // Loading older messages during the first load does nothing.
    await(f.controller->loadOlder());
    QTRY_VERIFY_WITH_TIMEOUT(!f.controller->state().initialLoading, kWaitMs);
    const ChatState &state = f.controller->state();
    QCOMPARE(state.messages.size(), 30);
    QCOMPARE(state.messages.first()->id, QStringLiteral("m29"));
    QVERIFY(state.hasMore);
    QCOMPARE(state.error, std::nullopt);
    QCOMPARE(queryOf(f.http.received().first()), QStringLiteral("limit=50"));
    // The catch-up after the subscription.
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"), 2, kWaitMs);

    await(f.controller->loadOlder());
    const auto requests = f.http.received("GET", "/chats/c1/messages");
    QCOMPARE(requests.size(), 3);
    // Right before the oldest loaded message (10:00:00.250), not before its second: a message
    // sent earlier in that second is on the older page too.
    QCOMPARE(queryOf(requests[2]), QStringLiteral("before=2024-03-01T10:00:00.250Z&limit=50"));
    QVERIFY(!f.controller->state().hasMore);
    QVERIFY(!f.controller->state().loadingOlder);
    QCOMPARE(f.controller->state().messages.size(), 30);

    await(f.controller->loadOlder());
    QCOMPARE(f.http.calls("GET", "/chats/c1/messages"), 3);
    // Opening a conversation does not mark it read.
    QCOMPARE(f.http.calls("PUT", "/chats/c1/read"), 0);
    QVERIFY(f.modelMatchesState());
}

void TestChatController::aFullOlderPageOfKnownIdsAddsNothing() {
    ChatFixture f;
    scriptPages(f.http, {answer(pageJson(50, 100))},
                {answer(pageJson(50, 100)), answer(pageJson(50))});
    f.open();
    QTRY_VERIFY_WITH_TIMEOUT(!f.controller->state().initialLoading, kWaitMs);
    const QStringList first = idsOf(f.controller->state());

    await(f.controller->loadOlder());
    QCOMPARE(idsOf(f.controller->state()), first);
    QVERIFY(f.controller->state().hasMore);

    await(f.controller->loadOlder());
    QCOMPARE(f.controller->state().messages.size(), 100);
    QCOMPARE(f.controller->state().messages.last()->id, QStringLiteral("m0"));
    QVERIFY(f.controller->state().hasMore);
    QVERIFY(f.modelMatchesState());
}

// The server orders messages by the millisecond: a cursor cut to the second would skip those
// sent earlier in the same second as the oldest loaded one.
void TestChatController::cursorIsTheOldestMessagesTimeInUtc_data() {
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("cursor");
    QTest::newRow("milliseconds kept") << "2024-03-01T10:00:00.750Z"
                                       << "2024-03-01T10:00:00.750Z";
    QTest::newRow("whole second") << "2024-03-01T10:00:00Z"
                                  << "2024-03-01T10:00:00.000Z";
    QTest::newRow("microseconds dropped, not rounded") << "2024-03-01T10:00:00.999999Z"
                                                       << "2024-03-01T10:00:00.999Z";
    QTest::newRow("offset converted") << "2024-03-01T00:30:05.5+02:00"
                                      << "2024-02-29T22:30:05.500Z";
    const QDateTime local(QDate(2024, 7, 1), QTime(9, 15, 30), Qt::LocalTime);
    QTest::newRow("local time converted")
        << local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.123"))
        << local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.123Z"));
}

void TestChatController::cursorIsTheOldestMessagesTimeInUtc() {
    QFETCH(QString, createdAt);
    QFETCH(QString, cursor);
    ChatFixture f;
    Json page = pageJson(2);
    page[1]["created_at"] = toStd(createdAt);
    scriptPages(f.http, {answer(page)}, {answer(Json::array())});
    f.open();
    // The first page and the catch-up after the subscription.
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"), 2, kWaitMs);
    await(f.controller->loadOlder());
    QUrlQuery query(QString::fromLatin1(f.http.received().last().query));
    QCOMPARE(query.queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded), cursor);
}

void TestChatController::failedOlderPageIsSilentAndAskedAgain() {
    ChatFixture f;
    scriptPages(f.http, {answer(pageJson(50))},
                {answer(Json::object(), 500), answer(pageJson(10, 60))});
    f.open();
    // The first page and the catch-up after the subscription.
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"), 2, kWaitMs);

    // Only one older page is fetched at a time.
    auto running = f.controller->loadOlder();
    QVERIFY(f.controller->state().loadingOlder);
    await(f.controller->loadOlder());
    await(std::move(running));
    QCOMPARE(f.http.calls("GET", "/chats/c1/messages"), 3);
    const ChatState &failed = f.controller->state();
    QVERIFY(!failed.loadingOlder);
    QVERIFY(failed.hasMore);
    QCOMPARE(failed.error, std::nullopt);
    QCOMPARE(failed.messages.size(), 50);

    await(f.controller->loadOlder());
    const auto requests = f.http.received("GET", "/chats/c1/messages");
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests[3].query, requests[2].query);
    QCOMPARE(f.controller->state().messages.size(), 60);
    QVERIFY(!f.controller->state().hasMore);
}

void TestChatController::closingDuringTheFirstLoadChangesNothing() {
    ChatFixture f;
    f.http.script("GET", "/chats/c1/messages", {answer(pageJson(3), 200, 200ms)});
    QSignalSpy changes(&f.open(), &ChatController::stateChanged);
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"), 1, kWaitMs);
    f.controller->dispose();
    QTest::qWait(500);
    QCOMPARE(changes.count(), 0);
    QVERIFY(f.controller->state().initialLoading);
    QCOMPARE(f.ws.connectionCount(), 0);

    // Released and deleted while the answer is on its way: nothing is touched.
    f.open();
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"), 2, kWaitMs);
    f.controller.reset();
    QTest::qWait(400);
    QCOMPARE(f.ws.connectionCount(), 0);
}

void TestChatController::retryAfterAFailedLoadLeavesOneConnection() {
    ChatFixture f;
    f.http.script("GET", "/chats/c1/messages",
                  {answer(Json{{"message", "down"}}, 503), answer(pageJson(4))});
    f.open();
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->state().error,
                              std::optional(QStringLiteral("Could not load messages")), kWaitMs);
    QVERIFY(!f.controller->state().initialLoading);
    QVERIFY(f.controller->state().messages.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.openConnectionCount(), 1, kWaitMs);

    QSignalSpy changes(f.controller.get(), &ChatController::stateChanged);
    await(f.controller->retry());
    // The first change puts back the initial state.
    const auto reset = changes.first().at(1).value<ChatState>();
    QVERIFY(reset.initialLoading);
    QCOMPARE(reset.error, std::nullopt);
    QCOMPARE(f.controller->state().messages.size(), 4);
    QCOMPARE(f.controller->state().error, std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.connectionCount(), 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.openConnectionCount(), 1, kWaitMs);
    QTest::qWait(300);
    QCOMPARE(f.ws.connectionCount(), 2);
    QVERIFY(f.modelMatchesState());
}

void TestChatController::subscribesAfterEveryHandshakeWithTheTokenStoredThen() {
    ChatFixture f;
    f.ws.setCloseAfterHandshake(60);
    f.http.script("GET", "/chats/c1/messages", {answer(pageJson(1))});
    f.open();
    QTRY_VERIFY_WITH_TIMEOUT(f.ws.connectionCount() >= 2, kWaitMs);
    // A refresh stores a new pair while the conversation is open.
    f.store->setEntry(QStringLiteral("access_token"), QStringLiteral("tok-2"));
    const int before = f.ws.connectionCount();
    QTRY_VERIFY_WITH_TIMEOUT(f.ws.connectionCount() >= before + 2, kWaitMs);

    const auto urls = f.ws.connectionUrls();
    QCOMPARE(QUrlQuery(urls.first()).queryItemValue(QStringLiteral("token")),
             QStringLiteral("tok-1"));
    QCOMPARE(QUrlQuery(urls.last()).queryItemValue(QStringLiteral("token")),
             QStringLiteral("tok-2"));
    for (const QUrl &url : urls)
        QCOMPARE(url.path(), QStringLiteral("/ws"));
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.frames().size(), f.ws.connectionCount(), kWaitMs);
    for (const QString &text : f.ws.frames())
        QCOMPARE(text, QStringLiteral(R"({"type":"subscribe","chat_id":"c1"})"));
}

// The newest page and, when the conversation holds more, older ones: the catch-up on the first
// subscription brings what was sent in the gap between the first page and the subscription.
void TestChatController::theFirstSubscriptionCatchesUpWithTheGap() {
    ChatFixture f;
    // In the gap u2 sent m3 and deleted m0.
    scriptPages(f.http, {answer(pageJson(3)), answer(pageFrom(3, 1))});
    f.http.script("PUT", "/chats/c1/read", {answer(Json::object())});
    f.open();
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(f.controller->state()), (QStringList{"m3", "m2", "m1"}),
                              kWaitMs);
    QCOMPARE(f.ws.frames().size(), 1);
    // The missed message is read as if it had come live.
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("PUT", "/chats/c1/read"), 1, kWaitMs);
    QVERIFY(f.modelMatchesState());
    // One page more, not one per state change.
    QTest::qWait(200);
    QCOMPARE(f.http.calls("GET", "/chats/c1/messages"), 2);
}

void TestChatController::aReconnectCatchesUpWithTheNewestMessages_data() {
    QTest::addColumn<Json>("listed");
    QTest::addColumn<QList<Json>>("catchUpPages");
    QTest::addColumn<int>("catchUpStatus");
    QTest::addColumn<bool>("sendInFlight");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("newestContent");
    QTest::addColumn<ReceiptStatus>("newestStatus");
    QTest::addColumn<int>("readMarks");

    // Listed before the drop, unless a row says otherwise: m3 (newest, from u2) to m0.
    const Json four = pageJson(4);
    Json edited = messageJson(QStringLiteral("m3"), QStringLiteral("u2"), 3);
    edited["content"] = "changed";
    edited["read"] = true;
    QTest::newRow("missed messages come in front")
        << four << QList<Json>{pageFrom(5, 0)} << 200 << false << idsFrom(5, 0) << "text m5"
        << ReceiptStatus::sent << 1;
    QTest::newRow("known messages are updated in place, nothing doubled")
        << four
        << QList<Json>{Json::array({edited, pageJson(3)[0], pageJson(3)[1], pageJson(3)[2]})} << 200
        << false << idsFrom(3, 0) << "changed" << ReceiptStatus::read << 0;
    QTest::newRow("a message deleted meanwhile goes")
        << four << QList<Json>{pageFrom(3, 0, {2})} << 200 << false << idsFrom(3, 0, {2})
        << "text m3" << ReceiptStatus::sent << 0;
    QTest::newRow("a short page reaches the first message: all it lacks was deleted")
        << four << QList<Json>{pageFrom(4, 3)} << 200 << false << idsFrom(4, 3) << "text m4"
        << ReceiptStatus::sent << 0;
    // A full page reaches back to m4 only: m3 to m0 may or may not be there still.
    QTest::newRow("listed messages older than the pages reach stay")
        << pageJson(50) << QList<Json>{pageFrom(54, 4, {10})} << 200 << false
        << idsFrom(54, 0, {10}) << "text m54" << ReceiptStatus::sent << 1;
    // m4t was sent in the same millisecond as m4, the oldest of a full page, and left out of it.
    Json tied = pageJson(50);
    tied.insert(tied.begin() + 46, messageJson(QStringLiteral("m4t"), QStringLiteral("u2"), 4));
    QStringList tiedAfter = idsFrom(53, 0);
    tiedAfter.insert(tiedAfter.indexOf(QStringLiteral("m4")) + 1, QStringLiteral("m4t"));
    QTest::newRow("a message as old as the pages' oldest but left out of them stays")
        << tied << QList<Json>{pageFrom(53, 4)} << 200 << false << tiedAfter << "text m53"
        << ReceiptStatus::sent << 1;
    QTest::newRow("a send in flight keeps its placeholder in front")
        << four << QList<Json>{pageFrom(4, 2)} << 200 << true
        << (QStringList{"local"} + idsFrom(4, 2)) << "text m4" << ReceiptStatus::sent << 0;
    // A full page of unknown messages: older pages follow until one reaches a listed message.
    QTest::newRow("an outage longer than a page leaves no hole")
        << four << QList<Json>{pageFrom(100, 51), pageFrom(50, 1)} << 200 << false
        << idsFrom(100, 0) << "text m100" << ReceiptStatus::sent << 1;
    // Ten full pages reach no listed message: m3 to m0 lie an unknown distance behind them.
    QList<Json> tenPages;
    for (int newest = 504; newest > 4; newest -= 50)
        tenPages.append(pageFrom(newest, newest - 49));
    QTest::newRow("an outage longer than ten pages drops what lies behind the gap")
        << four << tenPages << 200 << false << idsFrom(504, 5) << "text m504" << ReceiptStatus::sent
        << 1;
    QTest::newRow("a failed catch-up leaves the list as it was")
        << four << QList<Json>{Json::object()} << 500 << false << idsFrom(3, 0) << "text m3"
        << ReceiptStatus::sent << 0;
}

void TestChatController::aReconnectCatchesUpWithTheNewestMessages() {
    QFETCH(Json, listed);
    QFETCH(QList<Json>, catchUpPages);
    QFETCH(int, catchUpStatus);
    QFETCH(bool, sendInFlight);
    QFETCH(QStringList, expected);
    QFETCH(QString, newestContent);
    QFETCH(ReceiptStatus, newestStatus);
    QFETCH(int, readMarks);
    // Long time-outs: a held send stays in flight for the whole test.
    ChatFixture f({60s, 60s});
    // The first page, the same again for the catch-up of the first subscription, then the
    // catch-up's pages after the drop.
    QList<ScriptedHttpServer::Answer> older;
    for (const Json &page : catchUpPages.mid(1))
        older.append(answer(page, catchUpStatus));
    scriptPages(f.http, {answer(listed), answer(listed), answer(catchUpPages[0], catchUpStatus)},
                older);
    f.http.script("PUT", "/chats/c1/read", {answer(Json::object())});
    f.http.script("POST", "/chats/c1/messages", {{.hold = true}});
    f.open();
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"), 2, kWaitMs);
    if (sendInFlight) {
        QCoro::connect(f.controller->send(QStringLiteral("on its way")), f.controller.get(), [] {});
        QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("POST", "/chats/c1/messages"), 1, kWaitMs);
    }

    f.ws.closeConnections();
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"),
                              2 + int(catchUpPages.size()), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->state().messages[sendInFlight ? 1 : 0]->content,
                              newestContent, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(f.controller->state()).size(), expected.size(), kWaitMs);
    QStringList ids = idsOf(f.controller->state());
    if (sendInFlight && ids.first().startsWith(QStringLiteral("local-")))
        ids.first() = QStringLiteral("local");
    QCOMPARE(ids, expected);
    QCOMPARE(f.controller->state().messages[sendInFlight ? 1 : 0]->status, newestStatus);
    QVERIFY(f.modelMatchesState());
    QVERIFY(f.controller->state().hasMore);
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("PUT", "/chats/c1/read"), readMarks, kWaitMs);

    // The catch-up starts from the newest page and goes back by the cursor of the oldest
    // message it received.
    const auto requests = f.http.received("GET", "/chats/c1/messages");
    QCOMPARE(requests.size(), 2 + catchUpPages.size());
    QVERIFY(!queryOf(requests[2]).contains(QStringLiteral("before")));
    if (catchUpPages.size() > 1) {
        const Json &oldestOfFirst = catchUpPages[0].back();
        const auto cursor = QStringLiteral("before=") +
                            QString::fromStdString(oldestOfFirst["created_at"].get<std::string>());
        QVERIFY(queryOf(requests[3]).contains(cursor));
    }
}

// Live events that come while a catch-up's page is on its way are newer than the page.
void TestChatController::changesThatComeWhileACatchUpWaitsAreKept() {
    ChatFixture f;
    // Made before the events below: m4 still there, m3 not yet edited, m2 not yet deleted; and
    // m1 edited.
    Json page = pageJson(5);
    page[3]["content"] = "edited on the server";
    QVERIFY(openWithCatchUpOnItsWay(f, page, 800ms));
    Json editedLive = messageJson(QStringLiteral("m3"), QStringLiteral("u2"), 3);
    editedLive["content"] = "edited live";
    f.ws.sendText(frame("message.new", messageJson(QStringLiteral("m4"), QStringLiteral("u2"), 4)));
    f.ws.sendText(frame("message.deleted", {{"chat_id", "c1"}, {"id", "m4"}}));
    f.ws.sendText(frame("message.new", messageJson(QStringLiteral("n1"), QStringLiteral("u2"), 9)));
    f.ws.sendText(frame("message.edited", editedLive));
    f.ws.sendText(frame("message.deleted", {{"chat_id", "c1"}, {"id", "m2"}}));

    QTRY_COMPARE_WITH_TIMEOUT(f.controller->state().messages[2]->content, "edited on the server",
                              kWaitMs);
    QCOMPARE(idsOf(f.controller->state()), (QStringList{"n1", "m3", "m1", "m0"}));
    QCOMPARE(f.controller->state().messages[1]->content, QStringLiteral("edited live"));
    QVERIFY(f.modelMatchesState());
    // The two live messages from u2; the page brought none that was not seen.
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("PUT", "/chats/c1/read"), 2, kWaitMs);
    QTest::qWait(100);
    QCOMPARE(f.http.calls("PUT", "/chats/c1/read"), 2);
}

void TestChatController::anEditOfAMissedMessageDuringACatchUpIsKept() {
    ChatFixture f;
    // Made before the edit and after the other side read m4: m4 was missed and is listed there
    // with its old text and its read mark.
    Json page = pageJson(5);
    page[0]["read"] = true;
    QVERIFY(openWithCatchUpOnItsWay(f, page, 500ms));
    Json edited = messageJson(QStringLiteral("m4"), QStringLiteral("me"), 4);
    edited["content"] = "edited live";
    f.ws.sendText(frame("message.edited", edited));

    QTRY_COMPARE_WITH_TIMEOUT(f.controller->state().messages.size(), 5, kWaitMs);
    QCOMPARE(idsOf(f.controller->state()), idsFrom(4, 0));
    QCOMPARE(f.controller->state().messages.first()->content, QStringLiteral("edited live"));
    QCOMPARE(f.controller->state().messages.first()->status, ReceiptStatus::read);
    QVERIFY(f.modelMatchesState());
}

// m3..m0 are listed; the catch-up's newest page is asked for, and a message from the other side
// comes live while it is on its way.
void TestChatController::aMessageThatComesLiveDuringACatchUpStaysNewestAndLeavesNoHole_data() {
    QTest::addColumn<Json>("newestPage");
    QTest::addColumn<Json>("live");
    QTest::addColumn<QStringList>("expected");
    // Served before the live message: the one missed message goes behind it.
    QTest::newRow("one missed, page served before")
        << pageFrom(4, 0) << messageJson(QStringLiteral("n1"), QStringLiteral("u2"), 90)
        << (QStringList{"n1"} + idsFrom(4, 0));
    // Served after it, after 50 missed: the live message is in the full page, which reaches no
    // message listed before and so must be followed by the older page.
    QTest::newRow("many missed, page served after")
        << pageFrom(55, 6) << messageJson(QStringLiteral("m55"), QStringLiteral("u2"), 55)
        << idsFrom(55, 0);
}

void TestChatController::aMessageThatComesLiveDuringACatchUpStaysNewestAndLeavesNoHole() {
    QFETCH(Json, newestPage);
    QFETCH(Json, live);
    QFETCH(QStringList, expected);
    ChatFixture f;
    QVERIFY(openWithCatchUpOnItsWay(f, newestPage, 500ms, {answer(pageFrom(5, 0))}));
    f.ws.sendText(frame("message.new", live));
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(f.controller->state()), expected, kWaitMs);
    QVERIFY(f.modelMatchesState());
}

void TestChatController::noSessionLoadsWithoutConnecting() {
    ChatFixture f;
    await(f.store->deleteAll());
    f.http.script("GET", "/chats/c1/messages", {answer(pageJson(2))});
    f.open();
    QTRY_VERIFY_WITH_TIMEOUT(!f.controller->state().initialLoading, kWaitMs);
    QCOMPARE(f.controller->state().messages.size(), 2);
    QVERIFY(!f.http.received().first().hasHeader("authorization"));
    f.controller->onTypingInput();
    await(f.controller->send(QStringLiteral("hi")));
    QTest::qWait(200);
    QCOMPARE(f.ws.connectionCount(), 0);
}

// The echo of a send, then another device's change to it, both before the send's answer.
void TestChatController::liveChangesToASentMessageBeforeItsAnswerAreKept_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QStringList>("expectedIds");
    QTest::newRow("deleted") << "message.deleted"
                             << "(gone)" << QStringList{"m1", "m0"};
    QTest::newRow("edited") << "message.edited"
                            << "edited elsewhere" << QStringList{"s1", "m1", "m0"};
}

void TestChatController::liveChangesToASentMessageBeforeItsAnswerAreKept() {
    QFETCH(QString, event);
    QFETCH(QString, expectedText);
    QFETCH(QStringList, expectedIds);
    ChatFixture f;
    f.openLoaded(pageJson(2));
    Json sent = messageJson(QStringLiteral("s1"), QStringLiteral("me"), 5);
    f.http.script("POST", "/chats/c1/messages", {answer(sent, 200, 800ms)});
    const auto sentText = [&f] {
        const MessageList &messages = f.controller->state().messages;
        const qsizetype index = messages.indexOf(QStringLiteral("s1"));
        return index < 0 ? QStringLiteral("(gone)") : messages[index]->content;
    };

    auto sending = f.controller->send(QStringLiteral("hello"));
    f.ws.sendText(frame("message.new", sent));
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->state().messages.size(), 4, kWaitMs);
    Json changed = sent;
    changed["content"] = "edited elsewhere";
    f.ws.sendText(frame(event.toUtf8().constData(), changed));
    QTRY_COMPARE_WITH_TIMEOUT(sentText(), expectedText, kWaitMs);
    await(std::move(sending));
    QCOMPARE(idsOf(f.controller->state()), expectedIds);
    QCOMPARE(sentText(), expectedText);
    QVERIFY(f.modelMatchesState());
}

void TestChatController::sendKeepsOneEntryWhicheverOfEchoAndAnswerComesFirst_data() {
    QTest::addColumn<bool>("echoFirst");
    QTest::newRow("echo before the answer") << true;
    QTest::newRow("echo after the answer") << false;
}

void TestChatController::sendKeepsOneEntryWhicheverOfEchoAndAnswerComesFirst() {
    QFETCH(bool, echoFirst);
    ChatFixture f;
    f.openLoaded(pageJson(2));
    Json sent = messageJson(QStringLiteral("s1"), QStringLiteral("me"), 5);
    sent["content"] = "hello";
    f.http.script("POST", "/chats/c1/messages", {answer(sent, 200, echoFirst ? 300ms : 0ms)});

    auto sending = f.controller->send(QStringLiteral("  hello \n"));
    const ChatMessage &local = *f.controller->state().messages.first();
    QVERIFY(local.id.startsWith(QStringLiteral("local-")));
    QCOMPARE(local.content, QStringLiteral("hello"));
    QCOMPARE(local.senderId, QStringLiteral("me"));
    QCOMPARE(local.status, ReceiptStatus::pending);
    QCOMPARE(local.chatId, QStringLiteral("c1"));
    if (echoFirst) {
        f.ws.sendText(frame("message.new", sent));
        QTRY_COMPARE_WITH_TIMEOUT(f.controller->state().messages.size(), 4, kWaitMs);
        // Read by the other side before the answer arrives: the answer must not undo it.
        f.ws.sendText(frame("message.read", {{"chat_id", "c1"}, {"user_id", "u2"}}));
        QTRY_COMPARE_WITH_TIMEOUT(f.controller->state().messages.first()->status,
                                  ReceiptStatus::read, kWaitMs);
    }
    await(std::move(sending));
    if (echoFirst)
        QCOMPARE(f.controller->state().messages.first()->status, ReceiptStatus::read);
    if (!echoFirst) {
        f.ws.sendText(frame("message.new", sent));
        f.ws.sendText(
            frame("typing", {{"chat_id", "c1"}, {"user_id", "probe"}, {"is_typing", true}}));
        QTRY_VERIFY_WITH_TIMEOUT(f.controller->state().typingUserId.has_value(), kWaitMs);
    }
    QCOMPARE(idsOf(f.controller->state()), (QStringList{"s1", "m1", "m0"}));
    QCOMPARE(f.controller->state().messages.first()->content, QStringLiteral("hello"));
    QVERIFY(f.controller->outbox().messages().isEmpty());
    QCOMPARE(f.http.received("POST", "/chats/c1/messages").first().body,
             QByteArray(R"({"content":"hello"})"));
    // The accepted send marks the chat read; the own echo does not.
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("PUT", "/chats/c1/read"), 1, kWaitMs);
    QTest::qWait(100);
    QCOMPARE(f.http.calls("PUT", "/chats/c1/read"), 1);
    // The send started with a typing-stop frame.
    QCOMPARE(f.ws.frames().at(1),
             QStringLiteral(R"({"type":"typing","chat_id":"c1","payload":{"is_typing":false}})"));
    QVERIFY(f.modelMatchesState());
}

void TestChatController::aFailedSendStaysListedUntilSentAgainOrDeleted() {
    ChatFixture f;
    f.openLoaded(pageJson(2));
    f.http.script("POST", "/chats/c1/messages", {answer(Json{{"message", "no"}}, 500, 1500ms)});

    // Blank text sends nothing, not even a typing-stop frame.
    QCOMPARE(await(f.controller->send(QStringLiteral(" \t\n"))).result,
             SendOutcome::Result::dropped);
    QCOMPARE(f.controller->state().messages.size(), 2);
    QCOMPARE(f.ws.frames().size(), 1);

    auto sending = f.controller->send(QStringLiteral("hello"));
    const QString localId = f.controller->state().messages.first()->id;
    QVERIFY(localId.startsWith(QStringLiteral("local-")));
    // A message that comes live meanwhile goes behind the one still on its way.
    f.ws.sendText(
        frame("message.new", messageJson(QStringLiteral("live"), QStringLiteral("u2"), 9)));
    QTRY_COMPARE_WITH_TIMEOUT(f.controller->state().messages.size(), 4, kWaitMs);
    QVERIFY2(!f.controller->state().messages.first()->sendFailed,
             "the live message came after the send had already failed");
    const SendOutcome failed = await(std::move(sending));
    QCOMPARE(failed.result, SendOutcome::Result::failed);
    QCOMPARE(failed.failure, QStringLiteral("Message not sent"));
    QCOMPARE(idsOf(f.controller->state()), (QStringList{localId, "live", "m1", "m0"}));
    QVERIFY(f.controller->state().messages.first()->sendFailed);
    QCOMPARE(f.controller->state().messages.first()->content, QStringLiteral("hello"));

    // A failed message stays where it was; what comes later goes in front of it.
    f.ws.sendText(
        frame("message.new", messageJson(QStringLiteral("later"), QStringLiteral("u2"), 10)));
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(f.controller->state()),
                              (QStringList{"later", localId, "live", "m1", "m0"}), kWaitMs);

    // Sent again, it goes to the end of the queue and so to the newest end, and takes the
    // server's copy in its place.
    Json accepted = messageJson(QStringLiteral("s1"), QStringLiteral("me"), 11);
    accepted["content"] = "hello";
    f.http.script("POST", "/chats/c1/messages", {answer(accepted)});
    auto again = f.controller->retrySend(localId);
    QCOMPARE(idsOf(f.controller->state()).first(), localId);
    QVERIFY(!f.controller->state().messages.first()->sendFailed);
    QCOMPARE(await(std::move(again)).result, SendOutcome::Result::accepted);
    QCOMPARE(idsOf(f.controller->state()), (QStringList{"s1", "later", "live", "m1", "m0"}));
    const auto posts = f.http.received("POST", "/chats/c1/messages");
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.at(0).body, posts.at(1).body);
    // Only a failed message can be sent again.
    QCOMPARE(await(f.controller->retrySend(localId)).result, SendOutcome::Result::dropped);

    // A malformed answer counts as a failure too; a failed message can be deleted.
    f.http.script("POST", "/chats/c1/messages", {answer(Json{{"id", 5}})});
    QCOMPARE(await(f.controller->send(QStringLiteral("again"))).result,
             SendOutcome::Result::failed);
    const QString second = f.controller->state().messages.first()->id;
    QVERIFY(f.controller->state().messages.first()->sendFailed);
    f.controller->deleteUnsent(second);
    QCOMPARE(idsOf(f.controller->state()), (QStringList{"s1", "later", "live", "m1", "m0"}));
    QVERIFY(f.controller->outbox().messages().isEmpty());
    QVERIFY(f.modelMatchesState());
}

// Texts and a voice note sent while the first text waits for its answer all go out, one request
// at a time and in the order they were sent.
void TestChatController::sendsQueueAndGoOutOneAtATimeInOrder() {
    ChatFixture f;
    f.openLoaded(pageJson(1));
    // How many messages the outbox still held as each request arrived: one request at a time
    // means one fewer for each message.
    QList<int> held;
    int next = 0;
    f.http.script("POST", "/chats/c1/messages",
                  [&next, &held, &f](const ScriptedHttpServer::Request &request) {
                      held.append(int(f.controller->outbox().messages().size()));
                      const Json body = Json::parse(request.body.toStdString());
                      const int number = ++next;
                      Json sent = messageJson(QStringLiteral("s%1").arg(number),
                                              QStringLiteral("me"), 10 + number);
                      sent["content"] = body["content"];
                      return answer(sent, 200);
                  });
    f.http.script("POST", "/api/v1/media", [&held, &f](const ScriptedHttpServer::Request &) {
        held.append(int(f.controller->outbox().messages().size()));
        return answer(Json{{"url", "/media/v.m4a"}});
    });
    QTemporaryDir dir;
    const QString voice = dir.filePath(QStringLiteral("ov_voice_1.m4a"));
    {
        QFile file(voice);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    auto one = f.controller->send(QStringLiteral("one"));
    auto two = f.controller->send(QStringLiteral("two"));
    auto note = f.controller->sendVoice(RecordingFile(voice), 1200);
    auto three = f.controller->send(QStringLiteral("three"));
    // All four are listed at once, the last one sent newest.
    QCOMPARE(f.controller->state().messages.size(), 5);
    QStringList contents;
    for (const auto &message : f.controller->state().messages)
        contents.append(message->isVoice() ? QStringLiteral("(voice)") : message->content);
    QCOMPARE(contents, (QStringList{"three", "(voice)", "two", "one", "text m0"}));

    for (auto *task : {&one, &two, &note, &three})
        QCOMPARE(await(std::move(*task)).result, SendOutcome::Result::accepted);
    // The note's upload and post both go while it is the oldest left.
    QCOMPARE(held, (QList<int>{4, 3, 2, 2, 1}));
    QStringList sent;
    for (const auto &request : f.http.received("POST", "/chats/c1/messages"))
        sent.append(toQt(Json::parse(request.body.toStdString())["content"].get<std::string>()));
    QCOMPARE(sent, (QStringList{"one", "two", "", "three"}));
    QCOMPARE(idsOf(f.controller->state()), (QStringList{"s4", "s3", "s2", "s1", "m0"}));
    // The note's file went once the server had the note.
    QVERIFY(!QFile::exists(voice));
    QVERIFY(f.modelMatchesState());
}

// A send that failed in an outage stays where it was; what the catch-up after it brings is newer.
void TestChatController::aCatchUpPutsWhatCameSinceInFrontOfAFailedSend() {
    ChatFixture f;
    scriptPages(f.http, {answer(pageJson(2)), answer(pageJson(2)), answer(pageFrom(3, 0))});
    f.http.script("PUT", "/chats/c1/read", {answer(Json::object())});
    f.http.script("POST", "/chats/c1/messages", {answer(Json{{"message", "no"}}, 503)});
    f.open();
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"), 2, kWaitMs);
    QCOMPARE(await(f.controller->send(QStringLiteral("lost"))).result, SendOutcome::Result::failed);
    const QString failed = f.controller->state().messages.first()->id;

    f.ws.closeConnections();
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(f.controller->state()),
                              (QStringList{"m3", "m2", failed, "m1", "m0"}), kWaitMs);
    QVERIFY(f.modelMatchesState());
}

// Closing the conversation does not lose what failed or is still on its way: a later controller
// of the same conversation lists it again.
void TestChatController::unsentMessagesOutliveTheConversationsController() {
    ChatFixture f;
    auto outbox = std::make_shared<ChatOutbox>(f.api, QStringLiteral("c1"));
    scriptPages(f.http, {answer(pageJson(1))});
    f.http.script("POST", "/chats/c1/messages", {answer(Json{{"message", "no"}}, 503)});
    f.open(ChatFixture::fastTimings(), outbox);
    QTRY_VERIFY_WITH_TIMEOUT(!f.controller->state().initialLoading, kWaitMs);
    QCOMPARE(await(f.controller->send(QStringLiteral("kept"))).result, SendOutcome::Result::failed);
    f.controller.reset();

    f.open(ChatFixture::fastTimings(), outbox);
    QTRY_VERIFY_WITH_TIMEOUT(!f.controller->state().initialLoading, kWaitMs);
    QCOMPARE(f.controller->state().messages.size(), 2);
    const ChatMessage &kept = *f.controller->state().messages.first();
    QCOMPARE(kept.content, QStringLiteral("kept"));
    QVERIFY(kept.sendFailed);
    QCOMPARE(kept.senderId, QStringLiteral("me"));
    QVERIFY(f.modelMatchesState());
}

void TestChatController::voiceNotes_data() {
    QTest::addColumn<int>("uploadStatus");
    QTest::addColumn<QByteArray>("uploadBody");
    QTest::addColumn<bool>("sent");
    QTest::newRow("sent") << 200 << QByteArray(R"({"url":"/media/v1.m4a"})") << true;
    QTest::newRow("answer without url") << 200 << QByteArray(R"({"name":"v1.m4a"})") << false;
    QTest::newRow("empty url") << 200 << QByteArray(R"({"url":""})") << false;
    QTest::newRow("upload refused") << 413 << QByteArray(R"({"message":"too big"})") << false;
}

void TestChatController::voiceNotes() {
    QFETCH(int, uploadStatus);
    QFETCH(QByteArray, uploadBody);
    QFETCH(bool, sent);
    ChatFixture f;
    f.openLoaded(pageJson(1));
    f.http.script("POST", "/api/v1/media",
                  {ScriptedHttpServer::Answer{.status = uploadStatus, .body = uploadBody}});
    Json voice = messageJson(QStringLiteral("v1"), QStringLiteral("me"), 3);
    voice["type"] = "voice";
    voice["content"] = "";
    voice["media_url"] = "/media/v1.m4a";
    voice["media_duration"] = 1200;
    f.http.script("POST", "/chats/c1/messages", {answer(voice)});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ov_voice_1.m4a"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("audio");
    }

    auto sending = f.controller->sendVoice(RecordingFile(path), 1200);
    const ChatMessage &local = *f.controller->state().messages.first();
    QVERIFY(local.isVoice());
    QCOMPARE(local.content, QString());
    QCOMPARE(local.mediaDuration, 1200);
    QCOMPARE(local.status, ReceiptStatus::pending);
    const SendOutcome outcome = await(std::move(sending));

    QCOMPARE(f.http.calls("POST", "/api/v1/media"), 1);
    if (sent) {
        QCOMPARE(outcome.result, SendOutcome::Result::accepted);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(idsOf(f.controller->state()), (QStringList{"v1", "m0"}));
        QCOMPARE(f.http.received("POST", "/chats/c1/messages").first().body,
                 QByteArray(R"({"content":"","type":"voice","media_url":"/media/v1.m4a",)"
                            R"("media_duration":1200})"));
    } else {
        // Nothing recorded is thrown away: the note stays, marked, with its file.
        QCOMPARE(outcome.result, SendOutcome::Result::failed);
        QCOMPARE(outcome.failure, QStringLiteral("Voice note not sent"));
        QCOMPARE(f.http.calls("POST", "/chats/c1/messages"), 0);
        QVERIFY(QFile::exists(path));
        QCOMPARE(f.controller->state().messages.size(), 2);
        QVERIFY(f.controller->state().messages.first()->sendFailed);
        // Deleting it takes the file with it.
        f.controller->deleteUnsent(f.controller->state().messages.first()->id);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(idsOf(f.controller->state()), QStringList{"m0"});
    }
}

void TestChatController::typingFramesAreThrottledAndStopped() {
    ChatFixture f;
    qint64 nowUs = 1'700'000'000'000'000;
    ChatTimings timings = ChatFixture::fastTimings();
    timings.typingStopDelay = 300ms;
    timings.now = [&nowUs] { return nowUs; };
    f.http.script("GET", "/chats/c1/messages", {answer(pageJson(1))});
    f.open(timings);
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.frames().size(), 1, kWaitMs);

    const qint64 start = nowUs;
    for (const qint64 offsetMs : {0, 500, 1900, 2100}) {
        nowUs = start + offsetMs * 1000;
        f.controller->onTypingInput();
        QTest::qWait(40);
    }
    const QString on =
        QStringLiteral(R"({"type":"typing","chat_id":"c1","payload":{"is_typing":true}})");
    const QString off =
        QStringLiteral(R"({"type":"typing","chat_id":"c1","payload":{"is_typing":false}})");
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.frames().size(), 3, kWaitMs);
    QCOMPARE(f.ws.frames()[1], on);
    QCOMPARE(f.ws.frames()[2], on);
    // One stop frame, the delay after the second typing frame (the first one's was restarted).
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.frames().size(), 4, kWaitMs);
    QCOMPARE(f.ws.frames()[3], off);
    QTest::qWait(400);
    QCOMPARE(f.ws.frames().size(), 4);
}

void TestChatController::readEvents_data() {
    QTest::addColumn<QString>("payloadText");
    QTest::addColumn<QStringList>("readIds");
    const QStringList before{"m2"}; // m2 came read from the server
    QTest::newRow("one own message named")
        << R"({"chat_id":"c1","message_id":"m0","user_id":"u2"})" << QStringList{"m2", "m0"};
    QTest::newRow("without message_id all own messages")
        << R"({"chat_id":"c1","user_id":"u2"})" << QStringList{"m4", "m2", "m0"};
    QTest::newRow("naming another user's message")
        << R"({"chat_id":"c1","message_id":"m1"})" << before;
    QTest::newRow("read by the user elsewhere") << R"({"chat_id":"c1","user_id":"me"})" << before;
    QTest::newRow("another chat") << R"({"chat_id":"c9","user_id":"u2"})" << before;
}

void TestChatController::readEvents() {
    QFETCH(QString, payloadText);
    const Json payload = Json::parse(payloadText.toStdString());
    QFETCH(QStringList, readIds);
    ChatFixture f;
    Json page = pageJson(5); // m4 me, m3 u2, m2 me, m1 u2, m0 me
    page[2]["read"] = true;
    page[1]["read"] = true;
    f.openLoaded(page);
    QSignalSpy changes(f.controller.get(), &ChatController::stateChanged);

    f.ws.sendText(frame("message.read", payload));
    f.ws.sendText(frame("typing", {{"chat_id", "c1"}, {"user_id", "probe"}, {"is_typing", true}}));
    QTRY_VERIFY_WITH_TIMEOUT(f.controller->state().typingUserId.has_value(), kWaitMs);
    QStringList ownRead;
    for (const auto &message : f.controller->state().messages) {
        if (message->senderId == QLatin1String("me") && message->status == ReceiptStatus::read)
            ownRead.append(message->id);
    }
    QCOMPARE(ownRead, readIds);
    // Other people's messages keep the status the server gave them.
    QCOMPARE(f.controller->state().messages[1]->status, ReceiptStatus::read);
    QCOMPARE(f.controller->state().messages[3]->status, ReceiptStatus::sent);
    QVERIFY(f.modelMatchesState());
    const bool sameChat = payload["chat_id"] == "c1";
    QCOMPARE(changes.count(), sameChat ? 2 : 1);
}

void TestChatController::typingIndicator() {
    ChatFixture f;
    ChatTimings timings = ChatFixture::fastTimings();
    // Long beside a frame's round trip, so only the steps that wait for it see the timer.
    timings.typingIndicatorTimeout = 600ms;
    f.http.script("GET", "/chats/c1/messages", {answer(pageJson(1))});
    f.open(timings);
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.frames().size(), 1, kWaitMs);
    const auto typing = [&f](const char *user, std::optional<bool> on) {
        Json payload{{"chat_id", "c1"}, {"user_id", user}};
        if (on)
            payload["is_typing"] = *on;
        f.ws.sendText(frame("typing", payload));
    };
    // An own message that changes nothing else: once it is shown, every earlier frame was
    // handled.
    int probes = 0;
    const auto handled = [&f, &probes] {
        const QString id = QStringLiteral("probe%1").arg(++probes);
        f.ws.sendText(frame("message.new", messageJson(id, QStringLiteral("me"))));
        return QTest::qWaitFor([&] { return f.controller->state().messages.first()->id == id; },
                               kWaitMs);
    };
    const auto shown = [&f] { return f.controller->state().typingUserId; };

    typing("me", true);
    QVERIFY(handled());
    QCOMPARE(shown(), std::nullopt);
    typing("u2", true);
    QVERIFY(handled());
    QCOMPARE(shown(), QStringLiteral("u2"));
    // Hidden by the timer.
    QTRY_COMPARE_WITH_TIMEOUT(shown(), std::nullopt, kWaitMs);

    typing("u2", true);
    QVERIFY(handled());
    QCOMPARE(shown(), QStringLiteral("u2"));
    typing("u2", std::nullopt); // absent counts as a stop
    QVERIFY(handled());
    QCOMPARE(shown(), std::nullopt);

    // Another user's stop cancels the timer and leaves the shown user in place.
    typing("u2", true);
    typing("u3", false);
    QVERIFY(handled());
    QCOMPARE(shown(), QStringLiteral("u2"));
    QTest::qWait(900);
    QCOMPARE(shown(), QStringLiteral("u2"));
    // The last one to report typing is shown.
    typing("u3", true);
    QVERIFY(handled());
    QCOMPARE(shown(), QStringLiteral("u3"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(), std::nullopt, kWaitMs);
    QVERIFY(f.modelMatchesState());
}

void TestChatController::editsDeletesAndForeignOrMalformedEvents() {
    ChatFixture f;
    f.openLoaded(pageJson(3)); // m2 me, m1 u2, m0 me
    Json edited = messageJson(QStringLiteral("m1"), QStringLiteral("u2"), 1);
    edited["content"] = "changed";
    edited["edited_at"] = "2024-03-01T11:00:00Z";
    edited["read"] = true;

    f.ws.sendText(
        frame("message.edited", messageJson(QStringLiteral("gone"), QStringLiteral("u2"))));
    f.ws.sendText(frame("message.deleted", {{"chat_id", "c1"}, {"id", "unknown"}}));
    f.ws.sendText(frame("message.deleted", {{"chat_id", "c1"}}));
    f.ws.sendText(frame("message.new", messageJson(QStringLiteral("x1"), QStringLiteral("u2"), 7,
                                                   QStringLiteral("c9"))));
    f.ws.sendText(frame("message.deleted", {{"chat_id", "c9"}, {"id", "m2"}}));
    f.ws.sendText(frame("message.new", {{"chat_id", "c1"}, {"id", 42}}));
    f.ws.sendText(frame("message.edited", {{"chat_id", "c1"}, {"id", "m0"}, {"read", "yes"}}));
    f.ws.sendText(frame("typing", {{"chat_id", "c1"}, {"user_id", 7}, {"is_typing", true}}));
    f.ws.sendText(frame("unknown.kind", {{"chat_id", "c1"}, {"id", "m2"}}));
    f.ws.sendText(frame("message.edited", edited));
    f.ws.sendText(frame("message.deleted", {{"chat_id", "c1"}, {"id", "m0"}}));
    f.ws.sendText(frame("message.new", messageJson(QStringLiteral("n1"), QStringLiteral("u2"), 8)));

    QTRY_COMPARE_WITH_TIMEOUT(idsOf(f.controller->state()), (QStringList{"n1", "m2", "m1"}),
                              kWaitMs);
    const ChatMessage &changed = *f.controller->state().messages[2];
    QCOMPARE(changed.content, QStringLiteral("changed"));
    QCOMPARE(changed.status, ReceiptStatus::read);
    QVERIFY(changed.editedAt);
    QCOMPARE(f.controller->state().typingUserId, std::nullopt);
    // Only the new message of the open chat from someone else marked it read.
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("PUT", "/chats/c1/read"), 1, kWaitMs);
    QTest::qWait(100);
    QCOMPARE(f.http.calls("PUT", "/chats/c1/read"), 1);
    QVERIFY(f.modelMatchesState());
}

void TestChatController::familySharesAControllerAndDisposesItWithTheLastHandle() {
    ChatFixture f;
    f.http.script("GET", "/chats/c1/messages", {answer(pageJson(1))});
    Registry registry({.sessionStorage = std::shared_ptr<SessionStorage>(&f.storage, [](auto *) {}),
                       .baseUrl = f.ws.baseUrl()});
    auto first = registry.chatProvider(QStringLiteral("c1"));
    auto second = registry.chatProvider(QStringLiteral("c1"));
    QCOMPARE(first.get(), second.get());
    QCOMPARE(first->chatId(), QStringLiteral("c1"));
    QVERIFY(registry.chatProvider(QStringLiteral("c2")).get() != first.get());
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.openConnectionCount(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!first->state().initialLoading, kWaitMs);

    QPointer<ChatController> released = first.get();
    first.reset();
    QVERIFY(!released->isDisposed());
    second.reset();
    QVERIFY(released->isDisposed());
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.openConnectionCount(), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(released.isNull(), kWaitMs);

    // Opening the chat again starts from scratch.
    auto again = registry.chatProvider(QStringLiteral("c1"));
    QVERIFY(!again->isDisposed());
    QVERIFY(again->state().initialLoading);
    QTRY_COMPARE_WITH_TIMEOUT(f.ws.openConnectionCount(), 1, kWaitMs);
}

// A conversation closed just before the program ends: its view model, released after the next
// turn of the event loop, holds the controller whose first load is still waiting when the
// services go.
void TestChatController::aViewClosedAtTheEndGoesBeforeTheServices() {
    ChatFixture f;
    f.http.script("GET", "/chats/c1/messages", {answer(pageJson(1), 200, 300ms)});
    auto registry = std::make_unique<Registry>(Registry::Overrides{
        .sessionStorage = std::shared_ptr<SessionStorage>(&f.storage, [](auto *) {}),
        .initialStatus = AuthStatus::authenticated,
        .baseUrl = f.ws.baseUrl()});
    auto &router = registry->router();
    registerRoutes(router, *registry);
    router.go(QStringLiteral("/chats"));
    router.push(QStringLiteral("/chat/c1"));
    QPointer<QObject> closed = router.currentViewModel();
    QVERIFY(closed);
    QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("GET", "/chats/c1/messages"), 1, kWaitMs);
    router.back();
    registry.reset();
    QVERIFY(closed.isNull());
}

QTEST_GUILESS_MAIN(TestChatController)
#include "test_chat_controller.moc"
