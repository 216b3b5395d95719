/*
 * Runs the chat screen of two signed-in users against one real test server, with no scripted
 * answers. Ann creates a direct chat over plain HTTP, then a Participant per user builds a
 * registry, registers the routes and opens the conversation through the router. From there the
 * test acts on one user's view model and waits for the effect in the other's state: typing, a text
 * with its read mark, then a recorded voice note that is played back. The steps build on each
 * other, so their order matters.
 */
#include "app/registry.h"
#include "app/routes.h"
#include "core/router.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_view_model.h"
#include "features/chat/voice_player.h"
#include "support/await.h"
#include "test_server.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using olvista::test::TestServer;

namespace {
// Upper bound for one polling wait. The waits return as soon as their condition holds, so a large
// value costs time only when a check fails.
constexpr int kWaitMs = 15000;

// One signed-in user of the reference server with the conversation open through the router.
struct Participant {
    Participant(const TestServer &server, const olvista::test::Session &session,
                const QString &chatId)
        : userId(session.userId) {
        // The session has to be in the store before the registry is built on it, because the
        // registry starts out as already authenticated.
        store->setEntry(QStringLiteral("access_token"), session.access);
        store->setEntry(QStringLiteral("refresh_token"), session.refresh);
        store->setEntry(QStringLiteral("user_id"), session.userId);
        registry = std::make_unique<Registry>(
            Registry::Overrides{.sessionStorage = std::make_shared<SessionStorage>(store),
                                .initialStatus = AuthStatus::authenticated,
                                .baseUrl = QUrl(server.origin())});
        auto &router = registry->router();
        registerRoutes(router, *registry);
        router.go(QStringLiteral("/chats"));
        router.push(QStringLiteral("/chat/") + chatId);
        // The cast gives null if the route did not lead to a chat screen, so the test checks both
        // screens before it uses them.
        screen = qobject_cast<ChatViewModel *>(router.currentViewModel());
    }

    const ChatState &state() const { return screen->controller().state(); }
    // Messages are held newest first. The pointer is borrowed from the current state, so call this
    // again after each wait instead of keeping the result.
    const ChatMessage *newest() const {
        return state().messages.isEmpty() ? nullptr : state().messages.first().get();
    }

    QString userId;
    // Members are destroyed in reverse order, so the registry goes before the store it was built
    // on. The screen is a plain pointer obtained from the router and is not deleted here.
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::unique_ptr<Registry> registry;
    ChatViewModel *screen = nullptr;
};
} // namespace

class ChatScreenEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void twoUsersExchangeATextAndAVoiceNote() {
        if (qEnvironmentVariableIsEmpty("OLVISTA_FAKE_MICROPHONE"))
            QSKIP("no microphone: run under scripts/session-services.sh");
        QTemporaryDir temp;
        // Set before the server and the participants exist, so temporary files made from here on
        // land in a folder that the test can inspect for leftovers.
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        TestServer server;
        QVERIFY(server.started());
        const auto ann = server.signIn(QStringLiteral("ann@example.org"), QStringLiteral("ann"));
        const auto bob = server.signIn(QStringLiteral("bob@example.org"), QStringLiteral("bob"));
        const auto created = server.post(
            QStringLiteral("/chats"),
            olvista::test::Json{{"type", "direct"}, {"member_ids", {bob.userId.toStdString()}}},
            ann.access);
        const QString chatId = olvista::test::text(created.json["id"]);
        QVERIFY2(!chatId.isEmpty(), created.body.constData());

        Participant a(server, ann, chatId);
        Participant b(server, bob, chatId);
        QVERIFY(a.screen && b.screen);
        QTRY_COMPARE_WITH_TIMEOUT(a.screen->body(), LoadState::Empty, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(b.screen->body(), LoadState::Empty, kWaitMs);
        // Both are subscribed once typing gets across.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Every poll lengthens the draft by one dot, so typing is reported anew: an edit
                // made before the other side has subscribed would go unseen.
                a.screen->editDraft(a.screen->draft() + QLatin1Char('.'));
                return b.screen->someoneTyping();
            },
            kWaitMs));
        QVERIFY(QTest::qWaitFor(
            [&] {
                b.screen->editDraft(b.screen->draft() + QLatin1Char('.'));
                return a.screen->someoneTyping();
            },
            kWaitMs));
        // Removes Bob's dots. Ann's need no such step, because her next edit replaces the whole
        // draft.
        b.screen->editDraft(QString());

        a.screen->editDraft(QStringLiteral("hello bob"));
        a.screen->send();
        QTRY_VERIFY_WITH_TIMEOUT(b.newest() && b.newest()->content == "hello bob", kWaitMs);
        QCOMPARE(b.newest()->senderId, ann.userId);
        QCOMPARE(b.screen->body(), LoadState::Ready);
        // Bob's open conversation marks it read; Ann sees the read mark.
        QTRY_VERIFY_WITH_TIMEOUT(a.newest() && a.newest()->status == ReceiptStatus::read, kWaitMs);

        await(b.screen->toggleRecordingTask());
        QVERIFY(b.screen->recording());
        QTest::qWait(1500);
        await(b.screen->toggleRecordingTask());
        QTRY_VERIFY_WITH_TIMEOUT(a.newest() && a.newest()->isVoice(), kWaitMs);
        // A copy, so the checks below keep looking at the same message even if the state changes.
        const ChatMessage note = *a.newest();
        QCOMPARE(note.senderId, bob.userId);
        // Durations come in whole seconds, rounded down: about 1500 ms of recording is reported as
        // 1000.
        QCOMPARE(note.mediaDuration, 1000);
        QVERIFY(note.mediaUrl);
        // Bob's recording has to be gone from the temporary folder once the note is delivered; the
        // removal may lag behind, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(temp.path()).entryList(QDir::Files), QStringList(), kWaitMs);

        // Ann plays it from the server to its end.
        VoicePlayerState player;
        // Row 0 is the newest message, which is the voice note.
        player.setSource(
            a.screen->messages()->index(0).data(MessageListModel::MediaSourceRole).toUrl());
        player.playPause();
        QVERIFY(player.playing());
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), kWaitMs);
    }
};

QTEST_MAIN(ChatScreenEndToEndTest)
#include "test_chat_screen_end_to_end.moc"
