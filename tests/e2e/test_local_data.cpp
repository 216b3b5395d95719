#include "app/registry.h"
#include "app/routes.h"
#include "core/locations.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/storage/local_store.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_view_model.h"
#include "features/chats/chats_list_view_model.h"
#include "support/await.h"
#include "support/direct_chat.h"
#include "support/tcp_relay.h"
#include "test_server.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using olvista::test::Json;
using olvista::test::TestServer;

namespace {
constexpr int kWaitMs = 15000;

QStringList contentsOf(const ChatState &state) {
    QStringList contents;
    for (const auto &message : state.messages)
        contents.append(message->content);
    return contents;
}

// Ann's client over the reference server behind a relay, keeping its local data under `base`.
// Each one is a run of the program: a new one over the same folder is the next start.
struct Client {
    Client(const DirectChat &people, const TcpRelay &relay, const QString &base) {
        auto overrides = people.signedIn(relay.url());
        overrides.localStoreBase = base;
        registry = std::make_unique<Registry>(std::move(overrides));
        registerRoutes(registry->router(), *registry);
    }

    ChatsListViewModel *list() {
        registry->router().go(location::chats);
        return qobject_cast<ChatsListViewModel *>(registry->router().currentViewModel());
    }

    // Opened over the list, in place of the conversation open there.
    ChatViewModel *open(const QString &chatId) {
        auto *rows = qobject_cast<ChatsListViewModel *>(registry->router().currentViewModel());
        if (!rows)
            rows = list();
        rows->openChat(chatId);
        return qobject_cast<ChatViewModel *>(registry->router().currentViewModel());
    }

    // Written while the server is out of reach: it waits in the outbox.
    bool sendOffline(const QString &chatId, const QString &text) {
        auto *chat = open(chatId);
        if (!chat)
            return false;
        chat->editDraft(text);
        chat->send();
        return QTest::qWaitFor([chat] { return chat->controller().outbox().waitingForNetwork(); },
                               kWaitMs);
    }

    std::unique_ptr<Registry> registry;
};

struct LocalData {
    LocalData() : relay(server.port()), people(server) {}

    QString post(const QString &content) {
        return olvista::test::text(
            server
                .post(QStringLiteral("/chats/%1/messages").arg(people.chatId),
                      Json{{"type", "text"}, {"content", content.toStdString()}}, people.bob.access)
                .json["id"]);
    }

    QString userFolder() const { return StoreLocation::of(base.path(), people.ann.userId).folder; }

    QStringList onServer() { return people.contentsOnServer(server); }

    // Run once with the server up: the list and the conversation read and kept.
    bool keepConversation(int messages) {
        Client first(people, relay, base.path());
        auto *chat = first.open(people.chatId);
        return chat &&
               QTest::qWaitFor(
                   [&] { return chat->controller().state().messages.size() == messages; }, kWaitMs);
    }

    TestServer server;
    TcpRelay relay;
    DirectChat people;
    QTemporaryDir base;
};
} // namespace

class LocalDataTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // With the server out of reach the next start shows the kept list and conversation, and
    // what is written meanwhile waits and goes out once the server answers again.
    void aStartWithoutTheServerShowsWhatWasKept() {
        LocalData d;
        QVERIFY(d.server.started());
        d.post(QStringLiteral("hello"));
        d.post(QStringLiteral("how are you"));
        QVERIFY(d.keepConversation(2));

        QVERIFY(d.relay.setListening(false));
        Client next(d.people, d.relay, d.base.path());
        auto *list = next.list();
        QVERIFY(list);
        // Drawn from the store before any answer.
        QCOMPARE(list->body(), LoadState::Ready);
        QCOMPARE(list->rows()->rowOf(d.people.chatId), 0);
        QSignalSpy notices(list, &ChatsListViewModel::messageShown);
        QVERIFY(notices.wait(kWaitMs));
        QCOMPARE(list->body(), LoadState::Ready);
        QCOMPARE(list->rows()->rowCount(), 1);

        // In its first frame, own messages on their side: nothing waits for the session.
        auto *chat = next.open(d.people.chatId);
        QVERIFY(chat);
        QCOMPARE(contentsOf(chat->controller().state()), (QStringList{"how are you", "hello"}));
        QCOMPARE(chat->body(), LoadState::Ready);
        QCOMPARE(chat->ownUserId(), d.people.ann.userId);

        chat->editDraft(QStringLiteral("written offline"));
        chat->send();
        QTRY_VERIFY_WITH_TIMEOUT(chat->controller().state().messages.first()->waitingForNetwork,
                                 kWaitMs);
        QVERIFY(!chat->controller().state().messages.first()->sendFailed);
        QVERIFY(d.relay.setListening(true));
        QTRY_COMPARE_WITH_TIMEOUT(
            d.onServer(), (QStringList{"hello", "how are you", "written offline"}), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(chat->controller().outbox().messages().size(), 0, kWaitMs);
    }

    // The files as a killed process leaves them hold the message written while offline; the
    // next start sends it.
    void aMessagePendingAtAKillIsSentAfterTheRestart() {
        LocalData d;
        QVERIFY(d.server.started());
        QVERIFY(d.relay.setListening(false));
        QTemporaryDir afterKill;
        {
            Client killed(d.people, d.relay, d.base.path());
            QVERIFY(killed.sendOffline(d.people.chatId, QStringLiteral("before the kill")));
            const QString folder = d.userFolder();
            const QString copy = StoreLocation::of(afterKill.path(), d.people.ann.userId).folder;
            QVERIFY(QDir().mkpath(copy));
            for (const QString &name : QDir(folder).entryList(QDir::Files))
                QVERIFY(QFile::copy(folder + '/' + name, copy + '/' + name));
        }
        QVERIFY(d.relay.setListening(true));
        Client restarted(d.people, d.relay, afterKill.path());
        restarted.list();
        QTRY_COMPARE_WITH_TIMEOUT(d.onServer(), QStringList{"before the kill"}, kWaitMs);
        QVERIFY(restarted.registry->localStore()->outgoing(d.people.chatId).isEmpty());
    }

    // A start drawn from the last run's note of the session asks the server nothing and sends
    // what waited only once the secure store holds that session. Otherwise what was asked meanwhile
    // goes nowhere, not even under the stored user's token, and the user's files stay as they were.
    void whatWaitedWaitsForTheSessionToBeConfirmed_data() {
        QTest::addColumn<QString>("stored"); // who the secure store holds
        QTest::newRow("the store holds the session") << "ann";
        QTest::newRow("the store holds none") << "";
        QTest::newRow("the store holds another user") << "bob";
    }
    void whatWaitedWaitsForTheSessionToBeConfirmed() {
        QFETCH(QString, stored);
        LocalData d;
        QVERIFY(d.server.started());
        QVERIFY(d.relay.setListening(false));
        QVERIFY(Client(d.people, d.relay, d.base.path())
                    .sendOffline(d.people.chatId, QStringLiteral("written offline")));
        QVERIFY(d.relay.setListening(true));

        auto overrides = d.people.signedIn(d.relay.url());
        overrides.localStoreBase = d.base.path();
        overrides.sessionUnconfirmed = true;
        Registry registry(std::move(overrides));
        registerRoutes(registry.router(), registry);
        registry.router().go(location::chats);
        auto *list = qobject_cast<ChatsListViewModel *>(registry.router().currentViewModel());
        QVERIFY(list);
        // Opened at once: its outbox takes up the message that waited.
        list->openChat(d.people.chatId);
        // Time enough for a request over the loopback, had one gone out. The list was never
        // read, so it waits for its first answer.
        QTest::qWait(300);
        QCOMPARE(d.onServer(), QStringList{});
        QCOMPARE(list->body(), LoadState::Loading);

        const QString ann = d.people.ann.userId;
        const QString storedUser = stored == "ann"   ? ann
                                   : stored == "bob" ? d.people.bob.userId
                                                     : QString();
        registry.confirmStartupSession(storedUser.isEmpty()
                                           ? StartupSession{}
                                           : StartupSession{AuthStatus::authenticated, storedUser});
        if (stored == "ann") {
            QTRY_COMPARE_WITH_TIMEOUT(d.onServer(), QStringList{"written offline"}, kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(list->body(), LoadState::Ready, kWaitMs);
            return;
        }
        QTest::qWait(300);
        QCOMPARE(d.onServer(), QStringList{});
        QCOMPARE(registry.auth().state().status,
                 storedUser.isEmpty() ? AuthStatus::initial : AuthStatus::authenticated);
        QCOMPARE(registry.router().locations(),
                 QStringList{storedUser.isEmpty() ? location::login : location::chats});
        auto *open = registry.localStore();
        QCOMPARE(open ? open->userId() : QString(), storedUser);
        LocalStore kept(d.base.path(), ann);
        QCOMPARE(kept.open(), LocalStore::OpenOutcome::opened);
        QCOMPARE(kept.outgoing(d.people.chatId).size(), 1);
    }

    // What changed while the conversation was closed reaches it as after a reconnect, and the
    // store keeps the result.
    void changesWhileClosedAreMergedIntoTheKeptMessages() {
        LocalData d;
        QVERIFY(d.server.started());
        const QString first = d.post(QStringLiteral("first"));
        const QString second = d.post(QStringLiteral("second"));
        QVERIFY(d.keepConversation(2));

        QCOMPARE(d.server
                     .request("DELETE",
                              QStringLiteral("/chats/%1/messages/%2").arg(d.people.chatId, first),
                              {}, d.people.bob.access)
                     .status,
                 200);
        QCOMPARE(d.server
                     .patch(QStringLiteral("/chats/%1/messages/%2").arg(d.people.chatId, second),
                            Json{{"content", "second, edited"}}, d.people.bob.access)
                     .status,
                 200);
        d.post(QStringLiteral("third"));
        {
            Client next(d.people, d.relay, d.base.path());
            auto *chat = next.open(d.people.chatId);
            QVERIFY(chat);
            QTRY_COMPARE_WITH_TIMEOUT(contentsOf(chat->controller().state()),
                                      (QStringList{"third", "second, edited"}), kWaitMs);
        }

        QVERIFY(d.relay.setListening(false));
        Client offline(d.people, d.relay, d.base.path());
        auto *chat = offline.open(d.people.chatId);
        QVERIFY(chat);
        QTRY_COMPARE_WITH_TIMEOUT(contentsOf(chat->controller().state()),
                                  (QStringList{"third", "second, edited"}), kWaitMs);
        const auto &kept = *chat->controller().state().messages.at(1);
        QVERIFY(kept.editedAt.has_value());
    }

    // The text typed and not sent is there again after another conversation and after a
    // restart; each conversation keeps its own.
    void aDraftSurvivesSwitchingAndARestart() {
        LocalData d;
        QVERIFY(d.server.started());
        const auto carol = d.server.signIn(QStringLiteral("carol@example.org"));
        const QString other = olvista::test::text(
            d.server
                .post(QStringLiteral("/chats"),
                      Json{{"type", "direct"}, {"member_ids", {carol.userId.toStdString()}}},
                      d.people.ann.access)
                .json["id"]);
        {
            Client client(d.people, d.relay, d.base.path());
            client.list();
            auto *chat = client.open(d.people.chatId);
            QVERIFY(chat);
            chat->editDraft(QStringLiteral("half a thought"));
            client.registry->router().back();
            auto *second = client.open(other);
            QVERIFY(second);
            QCOMPARE(second->draft(), QString());
            second->editDraft(QStringLiteral("to Carol"));
            client.registry->router().back();
            chat = client.open(d.people.chatId);
            QVERIFY(chat);
            QCOMPARE(chat->draft(), QStringLiteral("half a thought"));
        }
        Client restarted(d.people, d.relay, d.base.path());
        restarted.list();
        QCOMPARE(restarted.open(d.people.chatId)->draft(), QStringLiteral("half a thought"));
        restarted.registry->router().back();
        QCOMPARE(restarted.open(other)->draft(), QStringLiteral("to Carol"));
    }

    // The user's sign-out and one the server forces both take the user's local data along.
    void signingOutLeavesNoStoreFile_data() {
        QTest::addColumn<bool>("forced");
        QTest::newRow("the user's") << false;
        QTest::newRow("forced by the server") << true;
    }
    void signingOutLeavesNoStoreFile() {
        QFETCH(bool, forced);
        LocalData d;
        QVERIFY(d.server.started());
        d.post(QStringLiteral("hello"));
        QVERIFY(d.keepConversation(1));
        QVERIFY(
            QFile::exists(StoreLocation::of(d.base.path(), d.people.ann.userId).databaseFile()));

        if (forced) {
            // Tokens the server no longer knows: the first request's refusal ends the session.
            d.people.store->setEntry(QStringLiteral("access_token"), QStringLiteral("spent"));
            d.people.store->setEntry(QStringLiteral("refresh_token"), QStringLiteral("spent"));
        }
        Client client(d.people, d.relay, d.base.path());
        QVERIFY(client.list());
        if (!forced)
            await(client.registry->auth().logout());
        QTRY_COMPARE_WITH_TIMEOUT(client.registry->auth().state().status, AuthStatus::initial,
                                  kWaitMs);
        QVERIFY(!client.registry->localStore());
        QVERIFY(!QDir(d.userFolder()).exists());
    }

    // A file that cannot be read is kept aside, and the client starts on the server's data.
    void aCorruptFileIsMovedAsideAndTheClientStarts() {
        LocalData d;
        QVERIFY(d.server.started());
        const auto location = StoreLocation::of(d.base.path(), d.people.ann.userId);
        QVERIFY(QDir().mkpath(location.folder));
        QFile file(location.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
        file.close();

        Client client(d.people, d.relay, d.base.path());
        auto *list = client.list();
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->body(), LoadState::Ready, kWaitMs);
        QCOMPARE(list->rows()->rowOf(d.people.chatId), 0);
        const auto aside = QDir(location.folder).entryList({QStringLiteral("*.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(client.registry->localStore()->persists());
    }
};

QTEST_MAIN(LocalDataTest)
#include "test_local_data.moc"
