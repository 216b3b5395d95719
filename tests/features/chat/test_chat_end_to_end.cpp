#include "core/http/api_client.h"
#include "core/http/http_client.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "features/chat/chat_controller.h"
#include "support/await.h"
#include "support/tcp_relay.h"
#include "test_server.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using olvista::test::TestServer;

namespace {

constexpr int kWaitMs = 10000;

// One signed-in user of the reference server with the conversation open.
struct Participant {
    Participant(const QUrl &baseUrl, const olvista::test::Session &session, const QString &chatId)
        : userId(session.userId), client(storage, baseUrl), api(client) {
        store->setEntry(QStringLiteral("access_token"), session.access);
        store->setEntry(QStringLiteral("refresh_token"), session.refresh);
        store->setEntry(QStringLiteral("user_id"), session.userId);
        ChatTimings timings;
        timings.connection.reconnectDelay = 200ms;
        // Within a test's waits only the stop frame that a send starts with may clear the other
        // side's indicator: neither timer runs out.
        timings.typingStopDelay = 60s;
        timings.typingIndicatorTimeout = 60s;
        // Each keystroke is a new typing frame, so typing can probe the connection.
        timings.now = [this] { return clockUs += 3'000'000; };
        controller = std::make_unique<ChatController>(api, chatId, storage, timings);
    }

    const ChatState &state() const { return controller->state(); }

    QString userId;
    qint64 clockUs = 0;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    SessionStorage storage{store};
    HttpClient client;
    ApiClient api;
    std::unique_ptr<ChatController> controller;
};

// Types on one side until the other shows it: both are then subscribed to the chat.
bool seesTyping(Participant &typist, Participant &watcher) {
    return QTest::qWaitFor(
        [&] {
            typist.controller->onTypingInput();
            return watcher.state().typingUserId == typist.userId;
        },
        kWaitMs);
}

int copiesOf(const ChatState &state, const QString &id) {
    return int(std::count_if(state.messages.cbegin(), state.messages.cend(),
                             [&id](const ChatMessagePtr &message) { return message->id == id; }));
}

// Two signed-in users and a direct chat between them, started by Ann.
struct TwoUsers {
    TwoUsers() {
        if (!server.started())
            return;
        ann = server.signIn(QStringLiteral("ann@example.org"), QStringLiteral("ann"));
        bob = server.signIn(QStringLiteral("bob@example.org"), QStringLiteral("bob"));
        const auto created = server.post(
            QStringLiteral("/chats"),
            olvista::test::Json{{"type", "direct"}, {"member_ids", {bob.userId.toStdString()}}},
            ann.access);
        chatId = olvista::test::text(created.json["id"]);
    }
    bool ready() const {
        return !ann.access.isEmpty() && !bob.access.isEmpty() && !chatId.isEmpty();
    }

    TestServer server;
    olvista::test::Session ann;
    olvista::test::Session bob;
    QString chatId;
};

} // namespace

class TestChatEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void twoUsersTalkInOneChat();
    void aMessageSentWhileTheConnectionIsDownArrivesOnce();
    void aMessageSentBeforeTheFirstSubscriptionArrives();
};

void TestChatEndToEnd::twoUsersTalkInOneChat() {
    TwoUsers users;
    QVERIFY(users.ready());
    const auto &[server, ann, bob, chatId] = users;
    users.server.post(QStringLiteral("/chats/%1/messages").arg(chatId),
                      olvista::test::Json{{"content", "earlier"}}, bob.access);

    Participant a(QUrl(server.origin()), ann, chatId);
    Participant b(QUrl(server.origin()), bob, chatId);
    QTRY_VERIFY_WITH_TIMEOUT(!a.state().initialLoading && !b.state().initialLoading, kWaitMs);
    QCOMPARE(a.state().messages.size(), 1);
    QCOMPARE(a.state().messages.first()->content, QStringLiteral("earlier"));
    QVERIFY(seesTyping(a, b));
    QVERIFY(seesTyping(b, a));

    await(a.controller->send(QStringLiteral("hello bob")));
    QCOMPARE(a.state().messages.size(), 2);
    const QString sentId = a.state().messages.first()->id;
    QVERIFY(!sentId.startsWith(QStringLiteral("local-")));
    // Bob's copy arrives live; his conversation marks it read, and Ann sees that.
    QTRY_COMPARE_WITH_TIMEOUT(b.state().messages.first()->id, sentId, kWaitMs);
    QCOMPARE(b.state().messages.first()->content, QStringLiteral("hello bob"));
    QTRY_COMPARE_WITH_TIMEOUT(a.state().messages.first()->status, ReceiptStatus::read, kWaitMs);
    // Sending stopped Ann's typing on Bob's side.
    QTRY_COMPARE_WITH_TIMEOUT(b.state().typingUserId, std::nullopt, kWaitMs);

    QTemporaryDir dir;
    const QString voice = dir.filePath(QStringLiteral("ov_voice_1700000000000.m4a"));
    {
        QFile file(voice);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'a'));
    }
    QCOMPARE(await(b.controller->sendVoice(RecordingFile(voice), 1500)).result,
             SendOutcome::Result::accepted);
    QVERIFY(!QFile::exists(voice));
    QTRY_VERIFY_WITH_TIMEOUT(a.state().messages.first()->isVoice(), kWaitMs);
    const ChatMessage &note = *a.state().messages.first();
    QCOMPARE(note.mediaDuration, 1500);
    QVERIFY(note.mediaUrl && !note.mediaUrl->isEmpty());
    QCOMPARE(note.senderId, bob.userId);
}

// Ann's connections go through a relay that is cut while Bob writes to her.
void TestChatEndToEnd::aMessageSentWhileTheConnectionIsDownArrivesOnce() {
    TwoUsers users;
    QVERIFY(users.ready());
    TcpRelay relay(users.server.port());
    Participant a(relay.url(), users.ann, users.chatId);
    Participant b(QUrl(users.server.origin()), users.bob, users.chatId);
    QTRY_VERIFY_WITH_TIMEOUT(!a.state().initialLoading && !b.state().initialLoading, kWaitMs);
    QVERIFY(seesTyping(a, b));
    QVERIFY(seesTyping(b, a));

    relay.setRefusing(true);
    relay.cutConnections();
    await(b.controller->send(QStringLiteral("while you were away")));
    const QString id = b.state().messages.first()->id;
    QVERIFY(!id.startsWith(QStringLiteral("local-")));
    QCOMPARE(copiesOf(a.state(), id), 0);

    relay.setRefusing(false);
    QTRY_COMPARE_WITH_TIMEOUT(copiesOf(a.state(), id), 1, kWaitMs);
    QCOMPARE(a.state().messages.first()->content, QStringLiteral("while you were away"));
    // Live again: her typing reaches Bob, and the catch-up marked his message read.
    QVERIFY(seesTyping(a, b));
    QTRY_COMPARE_WITH_TIMEOUT(b.state().messages.first()->status, ReceiptStatus::read, kWaitMs);
    QCOMPARE(copiesOf(a.state(), id), 1);
    QCOMPARE(a.state().messages.size(), 1);
}

// Ann's realtime connection waits at the relay while Bob writes: his message comes after her
// first page and before her subscription.
void TestChatEndToEnd::aMessageSentBeforeTheFirstSubscriptionArrives() {
    TwoUsers users;
    QVERIFY(users.ready());
    TcpRelay relay(users.server.port());
    Participant a(relay.url(), users.ann, users.chatId);
    // The connection is opened right after the first page is shown.
    QObject::connect(a.controller.get(), &ChatController::stateChanged, &relay,
                     [&relay, held = false](const ChatState &, const ChatState &next) mutable {
                         if (!held && !next.initialLoading) {
                             held = true;
                             relay.setHolding(true);
                         }
                     });
    QTRY_COMPARE_WITH_TIMEOUT(relay.heldCount(), 1, kWaitMs);
    QVERIFY(a.state().messages.isEmpty());

    const auto sent =
        users.server.post(QStringLiteral("/chats/%1/messages").arg(users.chatId),
                          olvista::test::Json{{"content", "in the gap"}}, users.bob.access);
    const QString id = olvista::test::text(sent.json["id"]);
    QVERIFY(!id.isEmpty());
    relay.setHolding(false);
    QTRY_COMPARE_WITH_TIMEOUT(copiesOf(a.state(), id), 1, kWaitMs);
    QCOMPARE(a.state().messages.first()->content, QStringLiteral("in the gap"));
    QCOMPARE(a.state().messages.size(), 1);
}

QTEST_GUILESS_MAIN(TestChatEndToEnd)
#include "test_chat_end_to_end.moc"
