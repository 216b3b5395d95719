/*
 * Sends malformed, oversized and misdirected requests and checks the status and the error body of
 * each answer. All rows share one server: initTestCase starts it, signs ann in and makes a chat
 * whose id goes into many of the paths, and cleanupTestCase checks that it is still running at the
 * end. One table varies the body, the other the path and method.
 */
#include "test_server.h"

#include <QTest>

using namespace olvista::test;

// Bad input of every kind is answered with a status and a JSON "message", and the server lives on.
class TstServerRefusals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedBodies_data();
    void refusedBodies();
    void unknownPathsAndMethods_data();
    void unknownPathsAndMethods();

private:
    // Kept for the whole class and not renewed per row, so damage done by one request would show
    // in the rows after it.
    std::unique_ptr<TestServer> m_server;
    Session m_ann;
    QString m_chat;
};

void TstServerRefusals::initTestCase() {
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->started());
    m_ann = m_server->signIn("ann@example.com", "ann_a");
    m_chat = text(m_server->post("/chats", {{"type", "group"}}, m_ann.access).json["id"]);
    QVERIFY(!m_chat.isEmpty());
}

void TstServerRefusals::cleanupTestCase() {
    QVERIFY(m_server->running());
    m_server.reset();
}

void TstServerRefusals::refusedBodies_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // m_chat is already set here, because Qt Test calls initTestCase before it asks for any rows.
    const QString messages = "/chats/" + m_chat + "/messages";
    QTest::newRow("malformed JSON")
        << QByteArray("POST") << messages << QByteArray("{\"content\":") << 400;
    // The bytes FF and FE never occur in UTF-8, while the JSON around them is well-formed, so the
    // encoding is the only thing wrong.
    QTest::newRow("not UTF-8") << QByteArray("POST") << messages
                               << QByteArray("{\"content\":\"\xff\xfe\"}") << 400;
    // This row and the next are valid JSON, but the top level is not an object and so has no
    // fields to read.
    QTest::newRow("an array body") << QByteArray("POST") << messages << QByteArray("[1,2]") << 400;
    QTest::newRow("a string body") << QByteArray("POST") << "/api/v1/auth/request-code"
                                   << QByteArray("\"ann@example.com\"") << 400;
    QTest::newRow("empty body") << QByteArray("POST") << "/api/v1/auth/verify-code" << QByteArray()
                                << 400;
    // 200000 balanced brackets, small enough not to be refused for size. A parser that makes a
    // nested call for each level could exhaust its stack here, so the row tests survival as much
    // as the status.
    QTest::newRow("deep nesting") << QByteArray("POST") << messages
                                  << QByteArray(100000, '[') + QByteArray(100000, ']') << 400;
    // The JSON is valid and the content is 2 MiB of plain letters, so the size alone brings the
    // 413.
    QTest::newRow("oversized body")
        << QByteArray("POST") << messages
        << QByteArray("{\"content\":\"") + QByteArray(2 * 1024 * 1024, 'a') + QByteArray("\"}")
        << 413;
    // From here to the boolean plan, the body is a proper object in which a field has the wrong
    // JSON type. Each must end in a 400 and not in a failed conversion inside the server.
    QTest::newRow("email a number") << QByteArray("POST") << "/api/v1/auth/request-code"
                                    << QByteArray(R"({"email":7,"mode":"login"})") << 400;
    QTest::newRow("code an object") << QByteArray("POST") << "/api/v1/auth/verify-code"
                                    << QByteArray(R"({"email":"a@b.c","code":{"x":1}})") << 400;
    QTest::newRow("refresh token null") << QByteArray("POST") << "/api/v1/auth/refresh"
                                        << QByteArray(R"({"refresh_token":null})") << 400;
    QTest::newRow("display name a list") << QByteArray("PATCH") << "/api/v1/users/me"
                                         << QByteArray(R"({"display_name":["A"]})") << 400;
    QTest::newRow("duration a text")
        << QByteArray("POST") << messages
        << QByteArray(
               R"({"type":"voice","content":"","media_url":"/media/x","media_duration":"1"})")
        << 400;
    QTest::newRow("plan a boolean")
        << QByteArray("POST") << "/api/v1/billing/payment" << QByteArray(R"({"plan":true})") << 400;
    // %2F keeps the slashes encoded, so the whole text arrives as one id. Once decoded it must be
    // treated as an unknown id, not as a way to another path.
    QTest::newRow("message id with ../") << QByteArray("PATCH") << messages + "/..%2F..%2Fusers"
                                         << QByteArray(R"({"content":"x"})") << 404;
    QTest::newRow("chat id with ../")
        << QByteArray("GET") << "/chats/..%2F..%2Fetc%2Fpasswd" << QByteArray() << 404;
}

void TstServerRefusals::refusedBodies() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // A valid token goes with every row, so no refusal can come from a missing sign-in.
    const HttpReply reply = m_server->request(method, path, body, m_ann.access);
    QCOMPARE(reply.status, status);
    QVERIFY2(reply.isErrorBody(), reply.body.left(200).constData());
    QCOMPARE(reply.contentType, QByteArray("application/json"));
    // An ordinary request after each row shows at once which input, if any, stopped the server
    // from answering.
    QCOMPARE(m_server->get("/api/v1/users/me", m_ann.access).status, 200);
}

void TstServerRefusals::unknownPathsAndMethods_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown path") << QByteArray("GET") << "/api/v1/secrets" << 404;
    QTest::newRow("root") << QByteArray("GET") << "/" << 404;
    // The path exists for other methods, hence 405 and not 404.
    QTest::newRow("wrong method") << QByteArray("DELETE") << "/chats" << 405;
    // 426 means "Upgrade Required": the path is known, but a plain GET does not ask for a
    // WebSocket.
    QTest::newRow("WebSocket path without upgrade") << QByteArray("GET") << "/ws" << 426;
}

void TstServerRefusals::unknownPathsAndMethods() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    const HttpReply reply = m_server->request(method, path, {}, m_ann.access);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.isErrorBody());
}

QTEST_GUILESS_MAIN(TstServerRefusals)
#include "tst_server_refusals.moc"
