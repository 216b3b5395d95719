/*
 * Checks the WebSocket side of the server: who may connect and subscribe, which events a
 * subscriber receives, and that a bad frame does not end the connection. Before each test init
 * starts a new server, signs in three users and makes a group of ann and bob, leaving cat outside;
 * cleanup stops it again. The tests cause changes over HTTP or by frames and read the resulting
 * events from WsProbe. To show that an event was not sent, they wait for a later answer on the
 * same connection and look at what came before it.
 */
#include "test_server.h"
#include "ws_probe.h"

#include <QTest>

using namespace olvista::test;

class TstServerRealtime : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void badTokenIsRefused();
    void everyChangeReachesEverySubscriber();
    void typingGoesToOthersOnly();
    void outsiderCannotSubscribe();
    void malformedFramesKeepTheConnection_data();
    void malformedFramesKeepTheConnection();

private:
    std::unique_ptr<TestServer> m_server;
    Session m_ann;
    Session m_bob;
    Session m_cat;
    // The group of ann and bob. The outsider test relies on cat not being a member.
    QString m_chat;
};

void TstServerRealtime::init() {
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->started());
    m_ann = m_server->signIn("ann@example.com", "ann_a");
    m_bob = m_server->signIn("bob@example.com", "bob_b");
    m_cat = m_server->signIn("cat@example.com", "cat_c");
    // Only bob is listed; ann belongs to the group as its creator, which the later subscriptions
    // depend on.
    m_chat =
        text(m_server
                 ->post("/chats", {{"type", "group"}, {"member_ids", {m_bob.userId.toStdString()}}},
                        m_ann.access)
                 .json["id"]);
    QVERIFY(!m_chat.isEmpty());
}

void TstServerRealtime::cleanup() {
    // Destroys the server before the next init. Without this the assignment there would start the
    // new server while the old one was still alive, since the new object is built before the old
    // one is released.
    m_server.reset();
}

void TstServerRealtime::badTokenIsRefused() {
    WsProbe stranger(*m_server, QStringLiteral("0123456789abcdef"));
    QVERIFY(!stranger.connected());
    WsProbe anonymous(*m_server, QString());
    QVERIFY(!anonymous.connected());
    // The server lives on and still accepts a good token.
    WsProbe ann(*m_server, m_ann.access);
    QVERIFY(ann.connected());
}

// Walks one message through its life: sent, edited, read, deleted. Both probes subscribe before
// the first change, as they could otherwise miss it, and after each change both are read, so the
// user who made the change must get the event too.
void TstServerRealtime::everyChangeReachesEverySubscriber() {
    WsProbe ann(*m_server, m_ann.access);
    WsProbe bob(*m_server, m_bob.access);
    QVERIFY(ann.subscribe(m_chat));
    QVERIFY(bob.subscribe(m_chat));
    const QString messages = "/chats/" + m_chat + "/messages";

    const HttpReply sent = m_server->post(messages, {{"content", "hello"}}, m_ann.access);
    QCOMPARE(sent.status, 201);
    const QString id = text(sent.json["id"]);
    for (WsProbe *probe : {&ann, &bob}) {
        const std::optional<Json> event = probe->next("message.new");
        QVERIFY(event);
        // The event must carry the same JSON as the answer to the sender, so a client can handle
        // both alike.
        QCOMPARE(dumped((*event)["payload"]), dumped(sent.json));
    }

    QCOMPARE(m_server->patch(messages + "/" + id, {{"content", "hello!"}}, m_ann.access).status,
             200);
    for (WsProbe *probe : {&ann, &bob}) {
        const std::optional<Json> event = probe->next("message.edited");
        QVERIFY(event);
        QCOMPARE(text((*event)["payload"]["id"]), id);
        QCOMPARE(text((*event)["payload"]["chat_id"]), m_chat);
        QCOMPARE(text((*event)["payload"]["content"]), QStringLiteral("hello!"));
    }

    // bob marks the chat as read, and the event names him as the reader; he receives it himself as
    // well.
    QCOMPARE(m_server->request("PUT", "/chats/" + m_chat + "/read", {}, m_bob.access).status, 200);
    for (WsProbe *probe : {&ann, &bob}) {
        const std::optional<Json> event = probe->next("message.read");
        QVERIFY(event);
        QCOMPARE(dumped((*event)["payload"]),
                 dumped(Json{{"chat_id", m_chat.toStdString()},
                             {"user_id", m_bob.userId.toStdString()}}));
    }

    QCOMPARE(m_server->request("DELETE", messages + "/" + id, {}, m_ann.access).status, 200);
    for (WsProbe *probe : {&ann, &bob}) {
        const std::optional<Json> event = probe->next("message.deleted");
        QVERIFY(event);
        // A deletion announces just the two ids, without the content of the message.
        QCOMPARE(dumped((*event)["payload"]),
                 dumped(Json{{"chat_id", m_chat.toStdString()}, {"id", id.toStdString()}}));
    }
}

void TstServerRealtime::typingGoesToOthersOnly() {
    WsProbe ann(*m_server, m_ann.access);
    WsProbe bob(*m_server, m_bob.access);
    QVERIFY(ann.subscribe(m_chat));
    QVERIFY(bob.subscribe(m_chat));

    ann.send({{"type", "typing"},
              {"chat_id", m_chat.toStdString()},
              {"payload", {{"is_typing", true}}}});
    const std::optional<Json> seen = bob.next("typing");
    QVERIFY(seen);
    // The server adds the sender's user_id, which ann did not send, and places is_typing beside it
    // instead of in a nested payload.
    QCOMPARE(dumped((*seen)["payload"]), dumped(Json{{"chat_id", m_chat.toStdString()},
                                                     {"user_id", m_ann.userId.toStdString()},
                                                     {"is_typing", true}}));
    // Frames to one connection keep their order: the answer to a later frame arriving with
    // nothing before it shows that no typing event was sent back.
    QVERIFY(ann.subscribe(m_chat));
    QVERIFY(ann.pending().isEmpty());

    // A typing frame without a payload is accepted and counts as is_typing false.
    bob.send({{"type", "typing"}, {"chat_id", m_chat.toStdString()}});
    const std::optional<Json> stopped = ann.next("typing");
    QVERIFY(stopped);
    QCOMPARE(dumped((*stopped)["payload"]["is_typing"]), "false");
}

void TstServerRealtime::outsiderCannotSubscribe() {
    WsProbe cat(*m_server, m_cat.access);
    QVERIFY(cat.connected());
    // Sent as a plain frame because the refusal itself is to be read.
    cat.send({{"type", "subscribe"}, {"chat_id", m_chat.toStdString()}});
    const std::optional<Json> refusal = cat.next("error");
    QVERIFY(refusal);
    QVERIFY((*refusal)["payload"]["message"].is_string());

    // The order matters: the message is posted first and the typing frame follows, so an event
    // that wrongly reached cat would be waiting by the time her last subscription is answered.
    QCOMPARE(
        m_server->post("/chats/" + m_chat + "/messages", {{"content", "x"}}, m_ann.access).status,
        201);
    cat.send({{"type", "typing"},
              {"chat_id", m_chat.toStdString()},
              {"payload", {{"is_typing", true}}}});
    QVERIFY(cat.next("error"));
    // Had the message reached the outsider, it would stand before this answer.
    const QString own =
        text(m_server->post("/chats", {{"type", "group"}}, m_cat.access).json["id"]);
    // A group of her own gives cat a subscription that must succeed, which also shows that two
    // refusals did not cost her the connection.
    QVERIFY(cat.subscribe(own));
    QVERIFY(cat.pending().isEmpty());
}

// The rows go from text that is no JSON, through JSON of the wrong shape, to fields that are
// missing or of the wrong type.
void TstServerRealtime::malformedFramesKeepTheConnection_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("not JSON") << QByteArray("subscribe me");
    QTest::newRow("an array") << QByteArray(R"(["subscribe"])");
    QTest::newRow("no chat id") << QByteArray(R"({"type":"subscribe"})");
    QTest::newRow("chat id a number") << QByteArray(R"({"type":"subscribe","chat_id":5})");
    QTest::newRow("unknown type") << QByteArray(R"({"type":"shout","chat_id":"x"})");
    QTest::newRow("payload an array")
        << QByteArray(R"({"type":"typing","chat_id":"x","payload":[true]})");
}

// ann subscribes before the bad frame and again after it. The second answer shows that the
// connection still takes frames, and bob's message shows that events still arrive on it.
void TstServerRealtime::malformedFramesKeepTheConnection() {
    QFETCH(QByteArray, frame);
    WsProbe ann(*m_server, m_ann.access);
    QVERIFY(ann.subscribe(m_chat));
    ann.sendRaw(QString::fromUtf8(frame));
    QVERIFY(ann.next("error"));
    QVERIFY(ann.subscribe(m_chat));
    QCOMPARE(
        m_server->post("/chats/" + m_chat + "/messages", {{"content", "x"}}, m_bob.access).status,
        201);
    QVERIFY(ann.next("message.new"));
}

QTEST_GUILESS_MAIN(TstServerRealtime)
#include "tst_server_realtime.moc"
