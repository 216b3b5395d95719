#include "app/registry.h"
#include "app/routes.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_view_model.h"
#include "features/chat/recording_file.h"
#include "support/direct_chat.h"
#include "support/tcp_relay.h"
#include "test_server.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using olvista::test::Json;
using olvista::test::TestServer;

namespace {
constexpr int kWaitMs = 15000;

// Ann, with the conversation with Bob open in a client that reaches the reference server
// through a relay the test can hold, refuse or let through.
struct Conversation {
    Conversation() : relay(server.port()), people(server) {
        registry = std::make_unique<Registry>(people.signedIn(relay.url()));
        registerRoutes(registry->router(), *registry);
    }

    // Shown with its list loaded and its live connection up.
    bool open() {
        auto &router = registry->router();
        router.go(QStringLiteral("/chats"));
        router.push(QStringLiteral("/chat/") + people.chatId);
        chat = qobject_cast<ChatViewModel *>(router.currentViewModel());
        return chat && QTest::qWaitFor(
                           [this] {
                               return chat->body() != LoadState::Loading && chat->ownUserKnown() &&
                                      !chat->connecting() &&
                                      registry->router().currentViewModel() == chat;
                           },
                           kWaitMs);
    }

    void type(const QString &text) {
        chat->editDraft(text);
        chat->send();
    }

    QStringList onServer() { return people.contentsOnServer(server); }

    bool nothingUnsent() const {
        const auto &messages = chat->controller().state().messages;
        return std::none_of(messages.begin(), messages.end(), [](const ChatMessagePtr &message) {
            return message->id.startsWith(QLatin1String("local-"));
        });
    }

    TestServer server;
    TcpRelay relay;
    DirectChat people;
    std::unique_ptr<Registry> registry;
    ChatViewModel *chat = nullptr;
};

QStringList listedContents(const ChatState &state) {
    QStringList contents;
    for (const auto &message : state.messages)
        contents.append(message->isVoice() ? QStringLiteral("(voice)") : message->content);
    return contents;
}
} // namespace

class OutboxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Written quickly while the server has not answered the first: all three are listed at
    // once, and all reach the server in the order they were written.
    void messagesWrittenWhileTheFirstIsHeldAllArriveInOrder() {
        Conversation c;
        QVERIFY(c.server.started());
        QVERIFY(c.open());
        c.relay.cutConnections();
        c.relay.setHolding(true);
        c.type(QStringLiteral("one"));
        c.type(QStringLiteral("two"));
        c.type(QStringLiteral("three"));
        QCOMPARE(c.chat->draft(), QString());
        QCOMPARE(listedContents(c.chat->controller().state()),
                 (QStringList{"three", "two", "one"}));
        QTRY_VERIFY_WITH_TIMEOUT(c.relay.heldCount() >= 1, kWaitMs);

        c.relay.setHolding(false);
        QTRY_VERIFY_WITH_TIMEOUT(c.nothingUnsent(), kWaitMs);
        QCOMPARE(listedContents(c.chat->controller().state()),
                 (QStringList{"three", "two", "one"}));
        QCOMPARE(c.onServer(), (QStringList{"one", "two", "three"}));
    }

    // A connection closed as it opens may have carried the request: the send is not repeated
    // unasked but stays in the list, marked, and Retry sends it.
    void aRefusedSendStaysUnsentAndRetrySendsIt() {
        Conversation c;
        QVERIFY(c.server.started());
        QVERIFY(c.open());
        QSignalSpy notices(c.chat, &ChatViewModel::messageShown);
        c.relay.cutConnections();
        c.relay.setRefusing(true);
        c.type(QStringLiteral("are you there?"));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, kWaitMs);
        QCOMPARE(notices.first().first().toString(), QString("Message not sent"));
        const ChatMessage unsent = *c.chat->controller().state().messages.first();
        QVERIFY(unsent.sendFailed);
        QCOMPARE(unsent.content, QString("are you there?"));

        c.relay.setRefusing(false);
        c.chat->retrySend(unsent.id);
        QTRY_VERIFY_WITH_TIMEOUT(c.nothingUnsent(), kWaitMs);
        QCOMPARE(c.onServer(), QStringList{"are you there?"});
        QCOMPARE(notices.size(), 1);
    }

    // A voice note finished while a text is on its way goes out after it, and its file goes
    // once the server has it.
    void aVoiceNoteFinishedDuringATextSendGoesOutAfterIt() {
        Conversation c;
        QVERIFY(c.server.started());
        QVERIFY(c.open());
        RecordingFile recording = RecordingFile::create();
        const QString path = recording.path();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'a'));
        }
        c.relay.cutConnections();
        c.relay.setHolding(true);
        c.type(QStringLiteral("listen to this"));
        QCoro::connect(c.chat->controller().sendVoice(std::move(recording), 2000), c.chat,
                       [](const SendOutcome &) {});
        QCOMPARE(listedContents(c.chat->controller().state()),
                 (QStringList{"(voice)", "listen to this"}));

        c.relay.setHolding(false);
        QTRY_VERIFY_WITH_TIMEOUT(c.nothingUnsent(), kWaitMs);
        QCOMPARE(c.onServer(), (QStringList{"listen to this", "(voice)"}));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(OutboxTest)
#include "test_outbox.moc"
