/*
 * Drives WsClient against local servers and checks how it builds its URL, reconnects, chooses a
 * token, parses incoming frames and shuts down. Most tests use a scripted WebSocket server that
 * counts connections and records the frames it receives. The others need a peer that refuses the
 * upgrade, one that never answers it, or a port where nothing listens. Events arrive through the
 * event loop, so the tests poll for states with a timeout, and use fixed waits where something
 * must not happen. The reconnect delays are short or long depending on whether a test wants to see
 * a reconnect.
 */
#include "core/ws_client.h"
#include "support/scripted_ws_server.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 5000;

// Decodes fully, so a token with reserved characters compares equal to the one handed to the
// client.
QString tokenOf(const QUrl &url) {
    return QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
}

// A client whose events are collected as (type, payload text) pairs.
struct Listener {
    QList<std::pair<QString, QString>> events;
    void attach(WsClient &client) {
        // The lambda writes into this Listener by address, so the Listener must stay where it is
        // while the client can still emit events. Dumping the payload to text lets the comparison
        // cover key order as well.
        QObject::connect(&client, &WsClient::events, &client, [this](const WsEvent &event) {
            events.append({event.type, toQt(event.payload.dump())});
        });
    }
};

// Answers every upgrade with 401, as the server does for a token it does not accept.
class RefusingServer {
public:
    // Speaks just enough HTTP to refuse: whatever arrives first is discarded unread and answered
    // with 401 and the two-byte body "{}", matching the Content-Length. Disconnecting from the
    // host lets the pending bytes go out before the socket closes and deletes itself.
    RefusingServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n"
                                  "Connection: close\r\n\r\n{}");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one and url() has to ask for it.
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }

private:
    QTcpServer m_server;
};

} // namespace

class TestWsClient : public QObject {
    Q_OBJECT

private slots:
    void connectionUrl_data();
    void connectionUrl();
    void reconnectsAfterEveryDropAndRunsOnConnectedEachTime();
    void reconnectUsesTheTokenStoredAtThatMoment();
    void malformedFramesAreDroppedAndTheConnectionKept();
    void sendHoldsFramesDuringTheHandshakeAndDropsThemWithoutConnection();
    void disposeWhileAReconnectIsPendingStopsAttempts();
    void failedAttemptsAreRetried();
    void disposeBeforeTheConnectionIsUpEndsItQuietly_data();
    void disposeBeforeTheConnectionIsUpEndsItQuietly();
    void aRefusedTokenIsRenewedOncePerOutage_data();
    void aRefusedTokenIsRenewedOncePerOutage();
};

void TestWsClient::connectionUrl_data() {
    QTest::addColumn<QUrl>("base");
    QTest::addColumn<QString>("expected");
    QTest::newRow("https without port")
        << QUrl("https://chat.example.org") << "wss://chat.example.org:443/ws?token=abc";
    QTest::newRow("https with port")
        << QUrl("https://chat.example.org:8443") << "wss://chat.example.org:8443/ws?token=abc";
    QTest::newRow("http with port")
        << QUrl("http://127.0.0.1:8765") << "ws://127.0.0.1:8765/ws?token=abc";
    QTest::newRow("http without port, path ignored")
        << QUrl("http://localhost/api") << "ws://localhost:80/ws?token=abc";
}

void TestWsClient::connectionUrl() {
    QFETCH(QUrl, base);
    QFETCH(QString, expected);
    const QUrl url = WsClient::connectionUrl(base, QStringLiteral("abc"));
    // QUrl::port() returns -1 when a URL names no port, so the rows expecting 443 and 80 also
    // prove that the default port is written out explicitly.
    QCOMPARE(url.scheme() + "://" + url.host() + ":" + QString::number(url.port()) + url.path() +
                 "?" + url.query(),
             expected);
    // Characters with a meaning in a query survive the trip.
    const QString token = QStringLiteral("a+b/c=d&e f%");
    QCOMPARE(tokenOf(WsClient::connectionUrl(base, token)), token);
}

void TestWsClient::reconnectsAfterEveryDropAndRunsOnConnectedEachTime() {
    ScriptedWsServer server;
    // The server hangs up 50 ms after each handshake, so the client goes through one drop after
    // another without further help from the test.
    server.setCloseAfterHandshake(50);
    QList<qint64> openedAt;
    QElapsedTimer clock;
    clock.start();
    connect(&server, &ScriptedWsServer::connectionOpened, this,
            [&] { openedAt.append(clock.elapsed()); });

    WsClient client(server.baseUrl(), {.reconnectDelay = 300ms});
    client.setOnConnected([&client] {
        client.send(Json{{"type", "subscribe"}, {"chat_id", "c1"}});
    });
    client.connect(QStringLiteral("tok"));

    QTRY_VERIFY_WITH_TIMEOUT(server.connectionCount() >= 3, kWaitMs);
    for (const QUrl &url : server.connectionUrls()) {
        QCOMPARE(url.path(), QStringLiteral("/ws"));
        QCOMPARE(tokenOf(url), QStringLiteral("tok"));
    }
    // Each new connection waits for the delay after the previous one was dropped.
    for (qsizetype i = 1; i < openedAt.size(); ++i)
        QVERIFY2(openedAt[i] - openedAt[i - 1] >= 300, qPrintable(QString::number(openedAt[i])));
    // One subscribe per completed handshake (the newest may still be on its way).
    QTRY_COMPARE_WITH_TIMEOUT(server.frames().size(), server.connectionCount(), kWaitMs);
    // Equality was reached above; this guards against a surplus subscribe, which would mean the
    // callback ran more than once for some connection.
    QVERIFY(server.frames().size() <= server.connectionCount());
}

void TestWsClient::reconnectUsesTheTokenStoredAtThatMoment() {
    ScriptedWsServer server;
    server.setCloseAfterHandshake(20);
    // Trace of the URLs: the first connection uses the token given to connect(), the second takes
    // "fresh" from this list, and the third gets the nullopt entry and so keeps "fresh". Once the
    // list is empty the source goes on returning nullopt.
    QList<std::optional<QString>> stored{QStringLiteral("fresh"), std::nullopt};
    WsClient client(server.baseUrl(), {.reconnectDelay = 50ms});
    client.setTokenSource([&stored](std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
        co_return stored.isEmpty() ? std::nullopt : stored.takeFirst();
    });
    client.connect(QStringLiteral("first"));

    QTRY_VERIFY_WITH_TIMEOUT(server.connectionCount() >= 3, kWaitMs);
    const auto urls = server.connectionUrls();
    QCOMPARE(tokenOf(urls[0]), QStringLiteral("first"));
    QCOMPARE(tokenOf(urls[1]), QStringLiteral("fresh"));
    // No stored token keeps the last one.
    QCOMPARE(tokenOf(urls[2]), QStringLiteral("fresh"));
}

void TestWsClient::malformedFramesAreDroppedAndTheConnectionKept() {
    ScriptedWsServer server;
    // The long delay keeps a lost connection from being replaced at once, so a drop caused by a
    // bad frame would show in the connection counts checked at the end.
    WsClient client(server.baseUrl(), {.reconnectDelay = 5s});
    Listener listener;
    listener.attach(client);
    client.connect(QStringLiteral("tok"));
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 1, kWaitMs);

    // Ten frames go out and four become events. A missing or null payload reads as {}, and a
    // missing or null type as "". A payload that is an array or a string, a numeric type, a
    // top-level array, text that is not JSON and a binary frame are all dropped.
    server.sendText(R"({"type":"typing"})");
    server.sendText(R"({"type":"x","payload":[1,2]})");
    server.sendBinary(R"({"type":"binary","payload":{}})");
    server.sendText(QStringLiteral("not json"));
    server.sendText(QStringLiteral("[1]"));
    server.sendText(R"({"type":5,"payload":{}})");
    server.sendText(R"({"type":"x","payload":"text"})");
    server.sendText(R"({"payload":{"b":1,"a":2}})");
    server.sendText(R"({"type":null,"payload":null})");
    // Frames of one connection arrive in order, so once this last valid one is seen, the earlier
    // ones have been dealt with too.
    server.sendText(R"({"type":"message.new","payload":{"id":"m1"}})");

    QTRY_COMPARE_WITH_TIMEOUT(listener.events.size(), 4, kWaitMs);
    const QList<std::pair<QString, QString>> expected{
        {"typing", "{}"},
        {"", R"({"b":1,"a":2})"},
        {"", "{}"},
        {"message.new", R"({"id":"m1"})"},
    };
    QCOMPARE(listener.events, expected);
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(server.openConnectionCount(), 1);
}

void TestWsClient::sendHoldsFramesDuringTheHandshakeAndDropsThemWithoutConnection() {
    ScriptedWsServer server;
    WsClient client(server.baseUrl(), {.reconnectDelay = 200ms});
    // There is no connection to hold this frame for. The exact comparison of the frames below
    // shows that it was dropped rather than queued until connect().
    client.send(Json{{"type", "before connect"}});
    client.connect(QStringLiteral("tok"));
    client.send(Json{{"type", "during handshake"}, {"chat_id", "c1"}});
    QTRY_COMPARE_WITH_TIMEOUT(
        server.frames(), QStringList{R"({"type":"during handshake","chat_id":"c1"})"}, kWaitMs);

    server.closeConnections();
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, kWaitMs);
    QTest::qWait(50); // the client has seen the drop; its next attempt is 200 ms away
    client.send(Json{{"type", "between attempts"}});
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 1, kWaitMs);
    client.send(Json{{"type", "reconnected"}});
    // Two frames in total, the held one and "reconnected", show that "between attempts" was not
    // saved up for the new connection.
    QTRY_COMPARE_WITH_TIMEOUT(server.frames().size(), 2, kWaitMs);
    QCOMPARE(server.frames().last(), QStringLiteral(R"({"type":"reconnected"})"));
}

void TestWsClient::disposeWhileAReconnectIsPendingStopsAttempts() {
    ScriptedWsServer server;
    WsClient client(server.baseUrl(), {.reconnectDelay = 200ms});
    int handshakes = 0;
    client.setOnConnected([&handshakes] { ++handshakes; });
    client.connect(QStringLiteral("tok"));
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 1, kWaitMs);
    server.closeConnections();
    QTest::qWait(50);
    client.dispose();
    // Three times the reconnect delay, long enough for an attempt that survived dispose() to show
    // up in the counts.
    QTest::qWait(600);
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(handshakes, 1);
    // Disposal is final: a later connect() must not open anything either.
    client.connect(QStringLiteral("tok"));
    QTest::qWait(100);
    QCOMPARE(server.connectionCount(), 1);
}

void TestWsClient::failedAttemptsAreRetried() {
    ScriptedWsServer server;
    // Stopping the server first makes the early attempts fail at the TCP level. With 100 ms
    // between attempts, the 350 ms wait below covers several of them before the same server
    // listens again.
    server.stop();
    WsClient client(server.baseUrl(), {.reconnectDelay = 100ms});
    int handshakes = 0;
    client.setOnConnected([&handshakes] { ++handshakes; });
    client.connect(QStringLiteral("tok"));
    QTest::qWait(350); // a few refused attempts
    QVERIFY(server.listenAgain());
    QTRY_COMPARE_WITH_TIMEOUT(handshakes, 1, kWaitMs);
    // The refused attempts never reached the server, so just the successful one is counted.
    QCOMPARE(server.connectionCount(), 1);

    // Disposing closes the open connection.
    client.dispose();
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, kWaitMs);
}

// Leaving a conversation before its connection is up must neither print a warning (the client
// prints nothing by default) nor leave a half-open connection behind.
void TestWsClient::disposeBeforeTheConnectionIsUpEndsItQuietly_data() {
    QTest::addColumn<bool>("awaitHandshakeRequest");
    QTest::newRow("while connecting") << false;
    QTest::newRow("during the handshake") << true;
}

void TestWsClient::disposeBeforeTheConnectionIsUpEndsItQuietly() {
    QFETCH(bool, awaitHandshakeRequest);
    // A bare TCP server that accepts connections but never answers the upgrade, which keeps the
    // client in its handshake for as long as the test needs.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    WsClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())),
                    {.reconnectDelay = 200ms});
    client.connect(QStringLiteral("tok"));
    QTcpSocket *accepted = nullptr;
    if (awaitHandshakeRequest) {
        QVERIFY(silent.waitForNewConnection(kWaitMs));
        accepted = silent.nextPendingConnection();
        // Bytes from the client mean that its upgrade request has gone out, so disposal now falls
        // inside the handshake and not in the TCP connect.
        QTRY_VERIFY_WITH_TIMEOUT(accepted->bytesAvailable() > 0, kWaitMs);
    }

    // The pattern matches any warning with text in it. It is set right before dispose(), so it
    // covers the shutdown and what follows, not the setup.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    client.dispose();
    // In the "while connecting" row the TCP connection may or may not have reached the server
    // before disposal. Either outcome passes, but one that did arrive must be closed.
    if (!accepted && silent.waitForNewConnection(300))
        accepted = silent.nextPendingConnection();
    if (accepted)
        QTRY_COMPARE_WITH_TIMEOUT(accepted->state(), QAbstractSocket::UnconnectedState, kWaitMs);
}

// The token of a refused handshake is handed over for renewal, and a renewed one that is
// refused as well is not renewed again; a port that refuses connections renews nothing.
void TestWsClient::aRefusedTokenIsRenewedOncePerOutage_data() {
    QTest::addColumn<bool>("upgradeRefused");
    QTest::addColumn<QStringList>("asked");
    // "none" stands for a call without a refused token. Here "first" is refused and handed over,
    // the source answers "renewed", and when that is refused as well the next calls carry no
    // token.
    QTest::newRow("the server refuses the upgrade") << true << QStringList{"first", "none", "none"};
    QTest::newRow("nothing listens") << false << QStringList{"none", "none", "none"};
}
void TestWsClient::aRefusedTokenIsRenewedOncePerOutage() {
    QFETCH(bool, upgradeRefused);
    QFETCH(QStringList, asked);
    RefusingServer refusing;
    QTcpServer closing;
    // Listening and closing again yields a port number that was free a moment ago, so connecting
    // to it should be refused.
    QVERIFY(closing.listen(QHostAddress::LocalHost));
    const QUrl closedUrl(QStringLiteral("http://127.0.0.1:%1").arg(closing.serverPort()));
    closing.close();
    WsClient client(upgradeRefused ? refusing.url() : closedUrl, {.reconnectDelay = 50ms});
    QStringList refusedTokens;
    client.setTokenSource(
        [&refusedTokens](std::optional<QString> refused) -> QCoro::Task<std::optional<QString>> {
            refusedTokens.append(refused.value_or(QStringLiteral("none")));
            co_return refused ? std::optional<QString>(QStringLiteral("renewed")) : std::nullopt;
        });
    client.connect(QStringLiteral("first"));

    QTRY_VERIFY_WITH_TIMEOUT(refusedTokens.size() >= 3, kWaitMs);
    // Attempts go on every 50 ms and may already have added more entries, so just the first three
    // are compared.
    QCOMPARE(refusedTokens.mid(0, 3), asked);
}

QTEST_GUILESS_MAIN(TestWsClient)
#include "test_ws_client.moc"
