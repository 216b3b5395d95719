#include "chat_fixture.h"
#include "features/chat/chat_view_model.h"
#include "features/chat/recording_file.h"
#include "features/chat/voice_player.h"
#include "recording_wait.h"
#include "support/app_fixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTimeZone>
#include <algorithm>

namespace {

// The conversation view of the signed-in user "me" inside the whole program, its server
// scripted. Messages of "me" are own.
struct ChatView {
    ChatView() : app(ws.baseUrl()) {
        ws.forwardTo(http.port());
        app.store->setEntry(QStringLiteral("access_token"), QStringLiteral("tok-1"));
        app.store->setEntry(QStringLiteral("user_id"), QStringLiteral("me"));
        http.script("PUT", "/chats/c1/read", [](const auto &) { return answer(Json::object()); });
    }

    // Older pages are answered with `page` too unless `older` is given.
    bool open(const Json &page, const Json &chat = Json{{"type", "direct"}},
              QList<ScriptedHttpServer::Answer> older = {}) {
        scriptPages(http, {answer(page)}, older.isEmpty() ? QList{answer(page)} : older);
        http.script("GET", "/chats/c1", {answer(chat)});
        if (!app.start())
            return false;
        app.router().push(QStringLiteral("/chat/c1"));
        // Subscribed, and caught up with what came meanwhile.
        return QTest::qWaitFor(
            [this] { return ws.frames().size() == 1 && list() && pageCalls(false) == 2; }, kWaitMs);
    }

    // The requests for the newest page (the first load and the catch-up) or for older ones.
    int pageCalls(bool older) const {
        const auto pages = http.received("GET", "/chats/c1/messages");
        return int(std::count_if(pages.begin(), pages.end(), [older](const auto &request) {
            return request.query.startsWith("before=") == older;
        }));
    }

    QQuickItem *list() const { return app.find("messageList"); }
    int rows() const { return list() ? list()->property("count").toInt() : 0; }
    qreal offset() const { return list()->property("offset").toReal(); }

    // Every item of the current view with this object name, in the visual tree's order.
    QList<QQuickItem *> all(const char *name) const {
        QList<QQuickItem *> found;
        AppFixture::visit(app.view(), [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                found.append(item);
        });
        return found;
    }

    // The text bubble's box showing this content.
    QQuickItem *bubbleOf(const QString &content) const {
        for (auto *text : all("messageText")) {
            if (text->property("text").toString() == content)
                return text->parentItem()->parentItem();
        }
        return nullptr;
    }

    ScriptedHttpServer http;
    ScriptedWsServer ws;
    AppFixture app;
};

Json textMessage(const char *id, const char *sender, const char *content, bool read = false) {
    Json message = messageJson(QString::fromLatin1(id), QString::fromLatin1(sender));
    message["content"] = content;
    message["read"] = read;
    return message;
}

} // namespace

class ChatScreenViewTest : public QObject {
    Q_OBJECT

private slots:
    void ownMessagesSitRightWithTheirReceiptMarks() {
        ChatView view;
        const Json page = Json::array({textMessage("m3", "me", "mine, read", true),
                                       textMessage("m2", "u2", "theirs"),
                                       textMessage("m1", "me", "mine, delivered")});
        QVERIFY(view.open(page));
        QTRY_VERIFY_WITH_TIMEOUT(view.bubbleOf("mine, delivered"), kWaitMs);

        struct Expected {
            QString content;
            bool right;
            QString mark; // "" for none
        };
        const QList<Expected> table{{"mine, read", true, "done_all"},
                                    {"theirs", false, ""},
                                    {"mine, delivered", true, "done_all"}};
        const qreal listWidth = view.list()->width();
        for (const auto &expected : table) {
            auto *box = view.bubbleOf(expected.content);
            QVERIFY2(box, qPrintable(expected.content));
            const qreal left = box->mapToItem(view.list(), QPointF(0, 0)).x();
            const bool right = left + box->width() > listWidth - 16 && left > listWidth / 4;
            QCOMPARE(right, expected.right);
            auto *mark = AppFixture::findIn(box, QStringLiteral("receiptMark"));
            QCOMPARE(mark->isVisible() ? mark->property("text").toString() : QString(),
                     expected.mark);
            QVERIFY(box->width() <= listWidth * 0.75);
        }
        auto *readMark = AppFixture::findIn(view.bubbleOf("mine, read"), "receiptMark");
        QCOMPARE(readMark->property("color").value<QColor>(), QColor("#40C4FF"));
        QCOMPARE(
            AppFixture::findIn(view.bubbleOf("theirs"), "timeLabel")->property("text").toString(),
            QDateTime(QDate(2024, 3, 1), QTime(10, 0), QTimeZone::utc())
                .toLocalTime()
                .toString("HH:mm"));
    }

    // A list that does not fill the view asks for the older page at once, as scrolling to its
    // top would: the spinner above the first message goes with the answer that nothing older
    // exists, and a page that brings nothing is not asked for again at once.
    void aShortListAsksForOlderMessagesOnce_data() {
        QTest::addColumn<int>("olderStatus");
        QTest::addColumn<bool>("spinnerStays");
        QTest::newRow("nothing older") << 200 << false;
        QTest::newRow("the older page failed") << 500 << true;
    }
    void aShortListAsksForOlderMessagesOnce() {
        QFETCH(int, olderStatus);
        QFETCH(bool, spinnerStays);
        ChatView view;
        const Json older = olderStatus == 200 ? Json::array() : Json::object();
        QVERIFY(view.open(pageJson(3), Json{{"type", "direct"}}, {answer(older, olderStatus)}));
        QTRY_COMPARE_WITH_TIMEOUT(view.pageCalls(true), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(view.all("olderSpinner").isEmpty(), !spinnerStays, kWaitMs);
        QTest::keyClick(view.app.window, Qt::Key_PageUp);
        QTest::qWait(300);
        QCOMPARE(view.pageCalls(true), 1);
        QCOMPARE(view.all("olderSpinner").isEmpty(), !spinnerStays);
        QCOMPARE(view.rows(), 3);
        QCOMPARE(view.offset(), 0.0);
    }

    // The caret has its own test; here it stays still so that only the view's own parts count.
    void aLongListAtItsNewestEndAnimatesNothing() {
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        ChatView view;
        QVERIFY(view.open(pageJson(30)));
        QTRY_COMPARE_WITH_TIMEOUT(view.rows(), 30, kWaitMs);
        QCOMPARE(view.offset(), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(AppFixture::runningAnimations(view.app.view()), QStringList(),
                                  kWaitMs);

        // At the oldest end, while the older page is on its way, the spinner shows and turns.
        view.http.script("GET", "/chats/c1/messages", {ScriptedHttpServer::Answer{.hold = true}});
        for (int i = 0; i < 20 && view.all("olderSpinner").isEmpty(); ++i)
            QTest::keyClick(view.app.window, Qt::Key_PageUp);
        QVERIFY(!view.all("olderSpinner").isEmpty());
        QCOMPARE(AppFixture::runningAnimations(view.app.view()).filter("olderSpinner").size(), 1);
        QGuiApplication::styleHints()->setCursorFlashTime(1000);
    }

    void scrollingFollowsTheNewestEndOnly() {
        ChatView view;
        view.http.script("POST", "/chats/c1/messages",
                         {answer(textMessage("s1", "me", "sent"), 201)});
        QVERIFY(view.open(pageJson(30)));
        QTRY_COMPARE_WITH_TIMEOUT(view.rows(), 30, kWaitMs);
        QCOMPARE(view.offset(), 0.0);

        // At the newest end an arriving message stays in sight.
        view.ws.sendText(frame("message.new", textMessage("n1", "u2", "arrived")));
        QTRY_COMPARE_WITH_TIMEOUT(view.rows(), 31, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(view.offset() <= 40, kWaitMs);

        // Reading history: nothing scrolls when a message arrives.
        QTest::keyClick(view.app.window, Qt::Key_PageUp);
        QTRY_VERIFY_WITH_TIMEOUT(view.offset() > 200, kWaitMs);
        const qreal reading = view.offset();
        QVERIFY(!view.app.router().currentViewModel()->property("atNewest").toBool());
        view.ws.sendText(frame("message.new", textMessage("n2", "u2", "arrived later")));
        QTRY_COMPARE_WITH_TIMEOUT(view.rows(), 32, kWaitMs);
        QTest::qWait(400);
        QVERIFY2(view.offset() >= reading, qPrintable(QString::number(view.offset())));

        // Sending brings the list back to the newest end.
        view.app.type("hello");
        QTest::keyClick(view.app.window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(view.offset() <= 40, kWaitMs);

        // Page Up all the way reaches the oldest end, which asks for the older page.
        for (int i = 0; i < 20 && view.pageCalls(true) < 1; ++i)
            QTest::keyClick(view.app.window, Qt::Key_PageUp);
        QTRY_COMPARE_WITH_TIMEOUT(view.pageCalls(true), 1, kWaitMs);
        QTest::keyClick(view.app.window, Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(view.offset() <= 0.5, kWaitMs);
    }

    // Rows scrolled away are given other messages: every row in sight shows its own message,
    // text or voice, whatever row it was before.
    void rowsInSightShowTheirOwnMessagesWhileScrolling() {
        Json page = pageJson(60);
        for (int i = 0; i < 60; i += 7) {
            page[i]["type"] = "voice";
            page[i]["media_url"] = "/media/" + page[i]["id"].get<std::string>() + ".m4a";
            page[i]["media_duration"] = 3000;
        }
        ChatView view;
        QVERIFY(view.open(page));
        QTRY_COMPARE_WITH_TIMEOUT(view.rows(), 60, kWaitMs);
        view.http.script("GET", "/chats/c1/messages", {ScriptedHttpServer::Answer{.hold = true}});

        const auto checkRowsInSight = [&] {
            auto *content = view.list()->property("contentItem").value<QQuickItem *>();
            int checked = 0;
            for (auto *row : content->childItems()) {
                const QString id = row->property("messageId").toString();
                if (id.isEmpty() || !row->isVisible())
                    continue;
                const bool voice = row->property("isVoice").toBool();
                auto *text = AppFixture::findIn(row, "textBubble");
                auto *note = AppFixture::findIn(row, "voiceBubble");
                QCOMPARE(text && text->isVisible(), !voice);
                QCOMPARE(note && note->isVisible(), voice);
                if (voice)
                    QCOMPARE(note->property("messageId").toString(), id);
                else
                    QCOMPARE(AppFixture::findIn(row, "messageText")->property("text").toString(),
                             "text " + id);
                ++checked;
            }
            QVERIFY(checked > 0);
        };
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(view.app.window, Qt::Key_PageUp);
            QTest::qWait(20);
            checkRowsInSight();
            if (QTest::currentTestFailed())
                return;
        }
        // Back at the newest end, within its slack: rows of mixed heights move the estimate.
        QTest::keyClick(view.app.window, Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(view.offset() <= ChatViewModel::newestEndSlack, kWaitMs);
        checkRowsInSight();
    }

    void theKeyboardWritesAndSendsMessages() {
        ChatView view;
        view.http.script("POST", "/chats/c1/messages",
                         {answer(textMessage("s1", "me", "two\nlines"), 201)});
        QVERIFY(view.open(pageJson(2)));
        auto *field = view.app.find("messageField");
        QVERIFY(field);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), kWaitMs);

        view.app.type("two");
        QTest::keyClick(view.app.window, Qt::Key_Return, Qt::ShiftModifier);
        view.app.type("lines");
        QCOMPARE(field->property("text").toString(), QString("two\nlines"));
        QTest::keyClick(view.app.window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(view.http.calls("POST", "/chats/c1/messages"), 1, kWaitMs);
        QCOMPARE(view.http.received("POST", "/chats/c1/messages").first().body,
                 QByteArray(R"({"content":"two\nlines"})"));
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(view.app.unnamedControls(), QStringList());
        // The accepted send marks the conversation read; that request ends before the view.
        QTRY_COMPARE_WITH_TIMEOUT(view.http.calls("PUT", "/chats/c1/read"), 1, kWaitMs);
    }

    void escapeCancelsARecordingAndTheTextComesBack() {
        if (qEnvironmentVariableIsEmpty("OLVISTA_FAKE_MICROPHONE"))
            QSKIP("no microphone: run under scripts/session-services.sh");
        QStandardPaths::setTestModeEnabled(true);
        ChatView view;
        QVERIFY(view.open(pageJson(2)));
        QTRY_VERIFY_WITH_TIMEOUT(view.app.find("messageField")->hasActiveFocus(), kWaitMs);
        view.app.type("draft");
        QQuickItem *microphone = view.app.find("microphone");
        const qreal width = microphone->implicitWidth();
        view.app.click(microphone);
        // Until the microphone is heard it shows it is starting, in the same place.
        QVERIFY(!microphone->isEnabled());
        QCOMPARE(microphone->implicitWidth(), width);
        QTRY_VERIFY_WITH_TIMEOUT(view.app.find("recordingBar")->isVisible(), kRecordingStartWaitMs);
        QVERIFY(!view.app.find("inputBar")->isVisible());
        QCOMPARE(view.app.unnamedControls(), QStringList());

        QTest::keyClick(view.app.window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(view.app.find("inputBar")->isVisible(), kWaitMs);
        QCOMPARE(view.app.find("messageField")->property("text").toString(), QString("draft"));
        QTRY_VERIFY_WITH_TIMEOUT(view.app.find("messageField")->hasActiveFocus(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(RecordingFile::folder()).entryList(QDir::Files),
                                  QStringList(), kWaitMs);
        QCOMPARE(view.http.calls("POST", "/api/v1/media"), 0);
    }

    // A message the server refused stays with "Not sent", "Retry" and "Delete", all named for
    // screen readers and reachable from the keyboard; Retry sends it.
    void aFailedSendShowsItsActionsAndRetrySendsIt() {
        ChatView view;
        view.http.script("POST", "/chats/c1/messages",
                         {answer(Json{{"message", "down"}}, 500),
                          answer(textMessage("s1", "me", "hello"), 201)});
        QVERIFY(view.open(pageJson(2)));
        QTRY_VERIFY_WITH_TIMEOUT(view.app.find("messageField")->hasActiveFocus(), kWaitMs);
        view.app.type("hello");
        QTest::keyClick(view.app.window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(view.all("notSent").size(), 1, kWaitMs);
        QVERIFY(view.bubbleOf("hello"));
        const auto retry = view.all("retrySend");
        QCOMPARE(retry.size(), 1);
        QCOMPARE(view.all("deleteUnsent").size(), 1);
        QVERIFY(retry.first()->property("focusPolicy").toInt() & Qt::TabFocus);
        QCOMPARE(view.app.unnamedControls(), QStringList());

        view.app.click(retry.first());
        QTRY_COMPARE_WITH_TIMEOUT(view.http.calls("POST", "/chats/c1/messages"), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(view.all("notSent").size(), 0, kWaitMs);
        QVERIFY(view.bubbleOf("hello"));
    }

    // Rows are reused: one whose message was deleted is hidden from sight and from assistive
    // technology, and the voice note it played stops.
    void aRowThatLeavesTheListIsGoneAndItsNoteStops() {
        Json page = pageJson(3);
        page[0]["type"] = "voice";
        page[0]["content"] = "";
        page[0]["media_url"] = "/media/m2.m4a";
        page[0]["media_duration"] = 3000;
        ChatView view;
        // The note loads for ever, so only the view can end its playback.
        view.http.script("GET", "/media/m2.m4a", {ScriptedHttpServer::Answer{.hold = true}});
        QVERIFY(view.open(page));
        QTRY_COMPARE_WITH_TIMEOUT(view.all("voiceBubble").size(), 1, kWaitMs);
        auto *player = AppFixture::findIn(view.all("voiceBubble").first(), "playPause")
                           ->parentItem()
                           ->property("playerState")
                           .value<VoicePlayerState *>();
        QVERIFY(player);
        player->playPause();
        QVERIFY(player->playing());

        view.ws.sendText(frame("message.deleted", {{"chat_id", "c1"}, {"id", "m2"}}));
        view.ws.sendText(frame("message.deleted", {{"chat_id", "c1"}, {"id", "m1"}}));
        QTRY_COMPARE_WITH_TIMEOUT(view.rows(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(view.all("voiceBubble").size(), 0, kWaitMs);
        QVERIFY(!view.bubbleOf("text m1"));
        QVERIFY(view.bubbleOf("text m0"));
        QVERIFY(!player->playing());
    }

    void aChannelMemberSeesTheReadOnlyStrip() {
        ChatView view;
        QVERIFY(view.open(pageJson(1),
                          Json{{"type", "channel"}, {"title", "News"}, {"my_role", "member"}}));
        QTRY_VERIFY_WITH_TIMEOUT(view.app.find("readOnlyNotice")->isVisible(), kWaitMs);
        QVERIFY(!view.app.find("inputBar")->isVisible());
        QCOMPARE(view.app.find("headerTitle")->property("text").toString(), QString("News"));
        QCOMPARE(view.app.find("headerIcon")->property("text").toString(), QString("campaign"));
    }
};

QTEST_MAIN(ChatScreenViewTest)
#include "test_chat_screen_view.moc"
