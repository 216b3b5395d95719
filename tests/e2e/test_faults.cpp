#include "app/registry.h"
#include "app/routes.h"
#include "core/http/api_client.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/storage/session_storage.h"
#include "features/auth/login_view_model.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_view_model.h"
#include "features/chats/chats_list_view_model.h"
#include "features/profile/profile_view_model.h"
#include "support/tcp_relay.h"
#include "test_server.h"
#include "token_ledger.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using olvista::test::Json;
using olvista::test::Session;
using olvista::test::TestServer;

namespace {
constexpr int kWaitMs = 15000;

// The reference server whose output goes to the token sweep when it ends.
class SweptServer : public TestServer {
public:
    using TestServer::TestServer;
    ~SweptServer() { TokenLedger::instance().addOutput(QStringLiteral("server"), output()); }

    // Signs in (registering when needed) and hands the tokens to the ledger.
    Session user(const QString &name) {
        const Session session = signIn(name + QStringLiteral("@example.org"), name);
        TokenLedger::instance().addToken(session.access);
        TokenLedger::instance().addToken(session.refresh);
        return session;
    }

    // A direct chat started by `from`, or "" when the server refused it.
    QString directChat(const Session &from, const Session &to) {
        const auto created =
            post(QStringLiteral("/chats"),
                 Json{{"type", "direct"}, {"member_ids", {to.userId.toStdString()}}}, from.access);
        return olvista::test::text(created.json["id"]);
    }

    // The lines of the request log ("METHOD /path status") equal to `line`.
    int logged(const QByteArray &line) {
        int count = 0;
        for (const QByteArray &written : output().split('\n'))
            count += written == line ? 1 : 0;
        return count;
    }
};

// The client of one user as the program builds it, over a store of its own; signed in when
// given a session.
struct Client {
    Client(const QUrl &baseUrl, const std::optional<Session> &session,
           std::optional<HttpTimeouts> timeouts = std::nullopt) {
        if (session) {
            store->setEntry(QStringLiteral("access_token"), session->access);
            store->setEntry(QStringLiteral("refresh_token"), session->refresh);
            store->setEntry(QStringLiteral("user_id"), session->userId);
            store->setEntry(QStringLiteral("profile_setup_done"), QStringLiteral("true"));
        }
        registry = std::make_unique<Registry>(Registry::Overrides{
            .sessionStorage = std::make_shared<SessionStorage>(store),
            .initialStatus = session ? AuthStatus::authenticated : AuthStatus::initial,
            .baseUrl = baseUrl,
            .timeouts = timeouts});
        registerRoutes(registry->router(), *registry);
    }

    Router &router() const { return registry->router(); }
    template <typename ViewModel> ViewModel *shown() const {
        return qobject_cast<ViewModel *>(router().currentViewModel());
    }

    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    std::unique_ptr<Registry> registry;
};

int copiesOf(const ChatState &state, const QString &content) {
    return int(std::count_if(
        state.messages.cbegin(), state.messages.cend(),
        [&content](const ChatMessagePtr &message) { return message->content == content; }));
}

bool idsAreUnique(const ChatState &state) {
    QSet<QString> ids;
    for (const auto &message : state.messages)
        ids.insert(message->id);
    return ids.size() == state.messages.size();
}

// Short enough for a test: a reconnect, a ping and the wait for its pong.
ChatTimings quickConnection() {
    ChatTimings timings;
    timings.connection = {.reconnectDelay = 200ms, .pingInterval = 300ms, .pongTimeout = 300ms};
    return timings;
}

// The notices a view model showed, in order.
QStringList notices(const QSignalSpy &spy) {
    QStringList texts;
    for (const auto &arguments : spy)
        texts.append(arguments.value(0).toString());
    return texts;
}
} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void theServerRestartsInTheMiddleOfAConversation();
    void aMisbehavingServer_data();
    void aMisbehavingServer();
    void fiftyRequestsWithAnExpiredTokenRefreshOnce();
    void aRefusedRefreshSignsOutEveryView();
    void aHalfOpenConnectionIsNoticedAndCaughtUp();
    void anExpiredTokenOnTheLiveConnectionIsRenewed_data();
    void anExpiredTokenOnTheLiveConnectionIsRenewed();
};

// Killed and started again on its port and its database file, while Ann has the conversation
// open with a reply half typed; Bob writes before her client is back.
void FaultsTest::theServerRestartsInTheMiddleOfAConversation() {
    // Left in the run's folder for the token sweep, which removes it with the rest.
    QTemporaryDir data;
    data.setAutoRemove(false);
    const QString database = data.filePath(QStringLiteral("olvista.sqlite"));
    auto server = std::make_unique<SweptServer>(QStringList{QStringLiteral("--db"), database});
    QVERIFY(server->started());
    const quint16 port = server->port();
    const Session ann = server->user(QStringLiteral("ann"));
    const Session bob = server->user(QStringLiteral("bob"));
    const QString chatId = server->directChat(ann, bob);
    QVERIFY(!chatId.isEmpty());
    server->post(QStringLiteral("/chats/%1/messages").arg(chatId), Json{{"content", "before"}},
                 bob.access);

    Client client(QUrl(server->origin()), ann);
    client.router().go(QStringLiteral("/chats"));
    auto *list = client.shown<ChatsListViewModel>();
    client.router().push(QStringLiteral("/chat/") + chatId);
    auto *chat = client.shown<ChatViewModel>();
    QVERIFY(list && chat);
    QTRY_COMPARE_WITH_TIMEOUT(chat->body(), LoadState::Ready, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!chat->connecting(), kWaitMs);
    const QString typed = QStringLiteral("a reply half wri");
    chat->editDraft(typed);

    server->kill();
    server = std::make_unique<SweptServer>(QStringList{
        QStringLiteral("--port"), QString::number(port), QStringLiteral("--db"), database});
    QVERIFY(server->started());
    QCOMPARE(server->port(), port);
    QCOMPARE(server
                 ->post(QStringLiteral("/chats/%1/messages").arg(chatId),
                        Json{{"content", "while you were away"}}, bob.access)
                 .status,
             201);

    // The live connection is tried again every 3 s; the catch-up follows the first that works.
    QTRY_COMPARE_WITH_TIMEOUT(copiesOf(chat->controller().state(), "while you were away"), 1, 7000);
    QTRY_VERIFY_WITH_TIMEOUT(!chat->connecting(), kWaitMs);
    const ChatState &state = chat->controller().state();
    QCOMPARE(copiesOf(state, "before"), 1);
    QVERIFY(idsAreUnique(state));
    QCOMPARE(state.messages.size(), 2);
    QCOMPARE(chat->draft(), typed);
    QCOMPARE(chat->body(), LoadState::Ready);
    QCOMPARE(state.error, std::nullopt);
    QVERIFY(!state.initialLoading && !state.loadingOlder);
    QVERIFY(!list->refreshing());
    QVERIFY(list->body() != LoadState::Loading);

    // What she typed is still hers to send, and it reaches the server once.
    chat->editDraft(typed + QStringLiteral("tten"));
    chat->send();
    QTRY_VERIFY_WITH_TIMEOUT(!state.messages.first()->id.startsWith("local-"), kWaitMs);
    QCOMPARE(state.messages.first()->content, QString("a reply half written"));
    QCOMPARE(copiesOf(state, "a reply half written"), 1);
    const auto history =
        server->get(QStringLiteral("/chats/%1/messages").arg(chatId), bob.access).json;
    int onServer = 0;
    for (const auto &message : history)
        onServer += message.value("content", "") == "a reply half written" ? 1 : 0;
    QCOMPARE(onServer, 1);
}

// A server that accepts connections and then never answers, or ends every answer a few bytes
// into its body: the sign-in shows a failure the user can read, the conversations list its
// failure, nothing stays busy, and a signed-in user stays signed in.
void FaultsTest::aMisbehavingServer_data() {
    QTest::addColumn<bool>("stalling");
    QTest::addColumn<QString>("notice"); // a pattern
    QTest::newRow("never answers")
        << true << QString("^Receive timeout \\(No answer within 400 ms\\)$");
    QTest::newRow("closes in the middle of a body")
        << false << QString("^Connection error: Connection closed$");
}
void FaultsTest::aMisbehavingServer() {
    QFETCH(bool, stalling);
    QFETCH(QString, notice);
    SweptServer server;
    QVERIFY(server.started());
    const Session ann = server.user(QStringLiteral("ann"));
    const Session bob = server.user(QStringLiteral("bob"));
    // A list with a row: its answer has a body to cut.
    QVERIFY(!server.directChat(ann, bob).isEmpty());
    TcpRelay relay(server.port());
    relay.setStalling(stalling);
    relay.setCuttingAnswers(!stalling);
    const HttpTimeouts timeouts{2000ms, 400ms};

    Client signedOut(relay.url(), std::nullopt, timeouts);
    signedOut.router().go(QStringLiteral("/login"));
    auto *login = signedOut.shown<LoginViewModel>();
    QVERIFY(login);
    QSignalSpy shown(login, &LoginViewModel::messageShown);
    login->setEmail(QStringLiteral("ann@example.org"));
    login->sendCode();
    QTRY_VERIFY_WITH_TIMEOUT(!login->sending(), kWaitMs);
    QCOMPARE(shown.size(), 1);
    const QString text = notices(shown).first();
    QVERIFY2(QRegularExpression(notice).match(text).hasMatch(), qPrintable(text));
    QCOMPARE(signedOut.router().currentLocation(), QString("/login"));

    Client signedIn(relay.url(), ann, timeouts);
    signedIn.router().go(QStringLiteral("/chats"));
    auto *list = signedIn.shown<ChatsListViewModel>();
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(list->body(), LoadState::Failed, kWaitMs);
    QCOMPARE(list->errorText(), QString("Could not load chats"));
    QVERIFY(!list->refreshing());
    QCOMPARE(signedIn.router().currentLocation(), QString("/chats"));
    // Both went through the relay.
    QVERIFY(relay.acceptedCount() >= 2);
}

// Fifty requests leave with a token the server has let expire: one refresh serves them all,
// and each is repeated once with the new token.
void FaultsTest::fiftyRequestsWithAnExpiredTokenRefreshOnce() {
    SweptServer server({QStringLiteral("--access-ttl"), QStringLiteral("3")});
    QVERIFY(server.started());
    const Session ann = server.user(QStringLiteral("ann"));
    Client client(QUrl(server.origin()), ann);
    QSignalSpy signOuts(&client.registry->httpClient(), &HttpClient::sessionRefused);
    QTest::qWait(3100);

    constexpr int requests = 50;
    int succeeded = 0;
    int failed = 0;
    auto &api = client.registry->apiClient();
    for (int i = 0; i < requests; ++i) {
        QCoro::connect(
            [](ApiClient &api, int &succeeded, int &failed) -> QCoro::Task<void> {
                try {
                    const Json answer = co_await api.me();
                    succeeded += answer.contains("user") ? 1 : 0;
                } catch (...) {
                    ++failed;
                }
            }(api, succeeded, failed),
            this, [] {});
    }
    QTRY_COMPARE_WITH_TIMEOUT(succeeded + failed, requests, kWaitMs);
    QCOMPARE(failed, 0);
    QCOMPARE(server.logged("GET /api/v1/users/me 401"), requests);
    QCOMPARE(server.logged("POST /api/v1/auth/refresh 200"), 1);
    QCOMPARE(server.logged("POST /api/v1/auth/refresh 401"), 0);
    QCOMPARE(server.logged("GET /api/v1/users/me 200"), requests);
    QCOMPARE(signOuts.size(), 0);
    QVERIFY(client.store->entries().value("access_token") != ann.access);
}

// The refresh token was used up elsewhere and the access token has expired: the store is
// emptied and every view the user had open gives way to the sign-in.
void FaultsTest::aRefusedRefreshSignsOutEveryView() {
    SweptServer server({QStringLiteral("--access-ttl"), QStringLiteral("1")});
    QVERIFY(server.started());
    const Session ann = server.user(QStringLiteral("ann"));
    const Session bob = server.user(QStringLiteral("bob"));
    const QString chatId = server.directChat(ann, bob);
    QVERIFY(!chatId.isEmpty());
    const auto rotated = server.post(QStringLiteral("/api/v1/auth/refresh"),
                                     Json{{"refresh_token", ann.refresh.toStdString()}});
    QCOMPARE(rotated.status, 200);
    TokenLedger::instance().addToken(olvista::test::text(rotated.json["access_token"]));
    TokenLedger::instance().addToken(olvista::test::text(rotated.json["refresh_token"]));
    QTest::qWait(1100);

    Client client(QUrl(server.origin()), ann);
    client.router().go(QStringLiteral("/chats"));
    client.router().push(QStringLiteral("/chat/") + chatId);
    client.router().push(QStringLiteral("/profile"));
    QPointer<QObject> profile = client.shown<ProfileViewModel>();
    QVERIFY(profile);

    QTRY_COMPARE_WITH_TIMEOUT(client.router().locations(), QStringList{"/login"}, kWaitMs);
    QVERIFY(client.shown<LoginViewModel>());
    QTRY_VERIFY_WITH_TIMEOUT(client.store->entries().isEmpty(), kWaitMs);
    QVERIFY(client.registry->auth().state().status != AuthStatus::authenticated);
    QTRY_VERIFY_WITH_TIMEOUT(!profile, kWaitMs);
    QVERIFY(server.logged("POST /api/v1/auth/refresh 401") >= 1);
}

// The live connection stops carrying anything without ending (a suspended machine, a changed
// network): the unanswered ping ends it, "Connecting..." shows, and the reconnect's catch-up
// brings what Bob wrote meanwhile.
void FaultsTest::aHalfOpenConnectionIsNoticedAndCaughtUp() {
    SweptServer server;
    QVERIFY(server.started());
    const Session ann = server.user(QStringLiteral("ann"));
    const Session bob = server.user(QStringLiteral("bob"));
    const QString chatId = server.directChat(ann, bob);
    QVERIFY(!chatId.isEmpty());
    TcpRelay relay(server.port());
    Client client(relay.url(), ann);
    ChatController chat(client.registry->apiClient(), chatId, client.registry->sessionStorage(),
                        quickConnection());
    QTRY_VERIFY_WITH_TIMEOUT(!chat.state().initialLoading, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(server.logged("GET /ws 101"), 1, kWaitMs);
    // Several rounds of pings are answered: a live connection is left alone.
    QTest::qWait(1000);
    QVERIFY(!chat.connectionInterrupted());
    QCOMPARE(server.logged("GET /ws 101"), 1);

    relay.silenceWebSockets();
    QCOMPARE(server
                 .post(QStringLiteral("/chats/%1/messages").arg(chatId),
                       Json{{"content", "while the line was dead"}}, bob.access)
                 .status,
             201);
    QTRY_VERIFY_WITH_TIMEOUT(chat.connectionInterrupted(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(copiesOf(chat.state(), "while the line was dead"), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!chat.connectionInterrupted(), kWaitMs);
    QCOMPARE(server.logged("GET /ws 101"), 2);
}

// The connection drops once the access token has expired: the refused handshake renews the
// token through the shared refresh and the conversation comes back with its catch-up; a
// refresh token spent elsewhere signs out instead.
void FaultsTest::anExpiredTokenOnTheLiveConnectionIsRenewed_data() {
    QTest::addColumn<bool>("refreshTokenSpent");
    QTest::newRow("refreshed") << false;
    QTest::newRow("refresh refused") << true;
}
void FaultsTest::anExpiredTokenOnTheLiveConnectionIsRenewed() {
    QFETCH(bool, refreshTokenSpent);
    SweptServer server({QStringLiteral("--access-ttl"), QStringLiteral("2")});
    QVERIFY(server.started());
    const Session ann = server.user(QStringLiteral("ann"));
    const Session bob = server.user(QStringLiteral("bob"));
    const QString chatId = server.directChat(ann, bob);
    QVERIFY(!chatId.isEmpty());
    TcpRelay relay(server.port());
    Client client(relay.url(), ann);
    QSignalSpy signOuts(&client.registry->httpClient(), &HttpClient::sessionRefused);
    ChatController chat(client.registry->apiClient(), chatId, client.registry->sessionStorage(),
                        quickConnection());
    QTRY_VERIFY_WITH_TIMEOUT(!chat.state().initialLoading, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(server.logged("GET /ws 101"), 1, kWaitMs);
    // A slow start may have outlived the first token already.
    const int refreshesBefore = server.logged("POST /api/v1/auth/refresh 200");
    const QString connectedWith = client.store->entries().value("access_token");
    if (refreshTokenSpent) {
        const QString refreshToken = client.store->entries().value("refresh_token");
        const auto rotated = server.post(QStringLiteral("/api/v1/auth/refresh"),
                                         Json{{"refresh_token", refreshToken.toStdString()}});
        QCOMPARE(rotated.status, 200);
        TokenLedger::instance().addToken(olvista::test::text(rotated.json["access_token"]));
        TokenLedger::instance().addToken(olvista::test::text(rotated.json["refresh_token"]));
    }
    QTest::qWait(2100);
    // Bob's first token has expired as well.
    const Session bobNow = server.user(QStringLiteral("bob"));

    relay.cutConnections();
    QTRY_VERIFY_WITH_TIMEOUT(chat.connectionInterrupted(), kWaitMs);
    QCOMPARE(server
                 .post(QStringLiteral("/chats/%1/messages").arg(chatId),
                       Json{{"content", "after the drop"}}, bobNow.access)
                 .status,
             201);
    if (refreshTokenSpent) {
        QTRY_VERIFY_WITH_TIMEOUT(client.store->entries().isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(signOuts.size() >= 1, kWaitMs);
        QCOMPARE(server.logged("POST /api/v1/auth/refresh 401"), 1);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(copiesOf(chat.state(), "after the drop"), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!chat.connectionInterrupted(), kWaitMs);
    QCOMPARE(server.logged("GET /ws 101"), 2);
    QCOMPARE(server.logged("POST /api/v1/auth/refresh 200"), refreshesBefore + 1);
    QVERIFY(client.store->entries().value("access_token") != connectedWith);
    QCOMPARE(signOuts.size(), 0);
}

// The sweep runs after every test of the run: it needs their output, the servers' included.
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir run;
    if (!run.isValid())
        return 1;
    // Whatever the client, the servers and the tests put in the temporary folder lands here.
    qputenv("TMPDIR", run.path().toLocal8Bit());
    // Every category of the client on: the test library writes each line into the results,
    // which the sweep reads.
    QLoggingCategory::setFilterRules(QStringLiteral("olvista.*=true"));

    const QString results = run.filePath(QStringLiteral("results.txt"));
    QStringList arguments = app.arguments();
    arguments << QStringLiteral("-o") << results + QStringLiteral(",txt") << QStringLiteral("-o")
              << QStringLiteral("-,txt");
    int failures = 0;
    {
        FaultsTest tests;
        failures = QTest::qExec(&tests, arguments);
    }

    auto &ledger = TokenLedger::instance();
    // A sweep that cannot see would pass whatever leaked: a planted token must be found first.
    const QString planted = run.filePath(QStringLiteral("planted"));
    {
        QFile file(planted);
        if (!file.open(QIODevice::WriteOnly) || file.write(ledger.anyToken().toUtf8()) <= 0)
            return failures + 1;
    }
    if (!ledger.sweep(run.path()).contains(planted)) {
        std::fprintf(stderr, "token sweep: a planted token was not found\n");
        return failures + 1;
    }
    QFile::remove(planted);
    const QStringList leaks = ledger.sweep(run.path());
    if (ledger.tokenCount() == 0 || !leaks.isEmpty()) {
        std::fprintf(stderr, "token sweep: %d tokens, found in: %s\n", ledger.tokenCount(),
                     qPrintable(leaks.join(QStringLiteral(", "))));
        return failures + 1;
    }
    std::fprintf(stdout, "token sweep: %d tokens, none outside the secure store\n",
                 ledger.tokenCount());
    return failures;
}

#include "test_faults.moc"
