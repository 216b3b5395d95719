/*
 * Drives the sign-in endpoints of a real server: request a code by mail, trade it for an access
 * and a refresh token, then use and renew them. Each test starts its own server, so accounts and
 * codes from one test cannot affect another. Codes are read from the server's outbox, which means
 * request-code has to succeed before latestCode() can return a new one.
 */
#include "test_server.h"

#include <QDir>
#include <QTest>

using namespace olvista::test;

class TstServerAuth : public QObject {
    Q_OBJECT

private slots:
    void signInEndToEnd();
    void ownerAccountIsAdmin();
    void requestCodeRefusals_data();
    void requestCodeRefusals();
    void codeIsSingleUseAndLimitsWrongAttempts();
    void refreshRotates();
    void expiredAccessTokenIs401ThenRefreshWorks();
    void missingOrUnknownTokenIs401();
};

namespace {

// The mode decides which addresses are accepted: "register" is refused with 409 when the account
// exists, "login" with 404 when it does not.
Json codeRequest(const char *email, const char *mode) {
    return Json{{"email", email}, {"mode", mode}};
}

} // namespace

void TstServerAuth::signInEndToEnd() {
    TestServer server;
    QVERIFY(server.started());

    const HttpReply requested =
        server.post("/api/v1/auth/request-code", codeRequest("Ann@Example.com", "register"));
    QCOMPARE(requested.status, 200);
    // The address was sent in mixed case and must come back in lower case; the code is then looked
    // up and verified under that form.
    QCOMPARE(text(requested.json["email"]), QStringLiteral("ann@example.com"));
    const QString code = server.latestCode("ann@example.com");
    QCOMPARE(code.size(), 6);

    const HttpReply verified =
        server.post("/api/v1/auth/verify-code",
                    Json{{"email", "ann@example.com"}, {"code", code.toStdString()}});
    QCOMPARE(verified.status, 200);
    QVERIFY(verified.json["access_token"].is_string());
    QVERIFY(verified.json["refresh_token"].is_string());
    QCOMPARE(dumped(verified.json["is_new"]), "true");
    const Json user = verified.json["user"];
    // Only an email was given, yet the other fields must be present as strings too. The key is
    // passed as the message so that a failure names the field.
    for (const char *key : {"id", "email", "phone", "anon_phone", "username", "display_name"})
        QVERIFY2(user[key].is_string(), key);
    QCOMPARE(dumped(user["is_admin"]), "false");
    QCOMPARE(text(user["email"]), QStringLiteral("ann@example.com"));

    const HttpReply me = server.get("/api/v1/users/me", text(verified.json["access_token"]));
    QCOMPARE(me.status, 200);
    QCOMPARE(dumped(me.json["user"]["id"]), dumped(user["id"]));

    // Logging in later is the same account, no longer new.
    QCOMPARE(
        server.post("/api/v1/auth/request-code", codeRequest("ann@example.com", "login")).status,
        200);
    // The first code was spent by the registration, so this has to be the one mailed for the
    // login.
    const QString second = server.latestCode("ann@example.com");
    const HttpReply again =
        server.post("/api/v1/auth/verify-code",
                    Json{{"email", "ann@example.com"}, {"code", second.toStdString()}});
    QCOMPARE(again.status, 200);
    QCOMPARE(dumped(again.json["is_new"]), "false");
    QCOMPARE(dumped(again.json["user"]["id"]), dumped(user["id"]));
    // A second login gets an access token of its own instead of the earlier one.
    QVERIFY(again.json["access_token"] != verified.json["access_token"]);
}

void TstServerAuth::ownerAccountIsAdmin() {
    // The option is written in a different case from the address that signs in, so the owner match
    // must ignore case.
    TestServer server({"--owner-email", "Boss@Example.com"});
    QVERIFY(server.started());
    QCOMPARE(dumped(server.signIn("boss@example.com").user["is_admin"]), "true");
    QCOMPARE(dumped(server.signIn("worker@example.com").user["is_admin"]), "false");
}

void TstServerAuth::requestCodeRefusals_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("register an existing address")
        << QByteArray(R"({"email":"taken@example.com","mode":"register"})") << 409;
    QTest::newRow("login with an unknown address")
        << QByteArray(R"({"email":"nobody@example.com","mode":"login"})") << 404;
    QTest::newRow("unknown mode") << QByteArray(R"({"email":"a@example.com","mode":"signup"})")
                                  << 400;
    QTest::newRow("not an address")
        << QByteArray(R"({"email":"example.com","mode":"login"})") << 400;
    QTest::newRow("mode missing") << QByteArray(R"({"email":"a@example.com"})") << 400;
}

void TstServerAuth::requestCodeRefusals() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    TestServer server;
    QVERIFY(server.started());
    // The account must exist before the request, or the row expecting 409 would find the address
    // free.
    QVERIFY(!server.signIn("taken@example.com").access.isEmpty());
    // Counted after signIn(), which can leave mail in the outbox itself. The same count at the end
    // shows that a refused request sent no code.
    const int mailsBefore = QDir(server.outbox()).entryList(QDir::Files).size();

    const HttpReply reply = server.request("POST", "/api/v1/auth/request-code", body);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.isErrorBody());
    QCOMPARE(QDir(server.outbox()).entryList(QDir::Files).size(), mailsBefore);
}

void TstServerAuth::codeIsSingleUseAndLimitsWrongAttempts() {
    TestServer server;
    QVERIFY(server.started());
    const Json request = codeRequest("cy@example.com", "register");
    QCOMPARE(server.post("/api/v1/auth/request-code", request).status, 200);
    const std::string code = server.latestCode("cy@example.com").toStdString();
    // Picks a code that is certain to be wrong: "000000", unless that happens to be the real one,
    // in which case "111111" is used.
    const std::string wrong = code == "000000" ? "111111" : "000000";

    for (int attempt = 0; attempt < 5; ++attempt) {
        const HttpReply reply = server.post("/api/v1/auth/verify-code",
                                            Json{{"email", "cy@example.com"}, {"code", wrong}});
        QCOMPARE(reply.status, 401);
        QVERIFY(reply.isErrorBody());
    }
    // Five wrong attempts spend the code: the right one no longer works.
    QCOMPARE(
        server.post("/api/v1/auth/verify-code", Json{{"email", "cy@example.com"}, {"code", code}})
            .status,
        401);

    // Registering again is still accepted because no attempt succeeded and no account was created.
    // The new code replaces the spent one, works once, and gets 401 the second time.
    QCOMPARE(server.post("/api/v1/auth/request-code", request).status, 200);
    const Json fresh{{"email", "cy@example.com"},
                     {"code", server.latestCode("cy@example.com").toStdString()}};
    QCOMPARE(server.post("/api/v1/auth/verify-code", fresh).status, 200);
    QCOMPARE(server.post("/api/v1/auth/verify-code", fresh).status, 401);
}

void TstServerAuth::refreshRotates() {
    TestServer server;
    QVERIFY(server.started());
    const Session session = server.signIn("dee@example.com");

    const HttpReply rotated =
        server.post("/api/v1/auth/refresh", Json{{"refresh_token", session.refresh.toStdString()}});
    QCOMPARE(rotated.status, 200);
    const QString access = text(rotated.json["access_token"]);
    const QString refresh = text(rotated.json["refresh_token"]);
    QVERIFY(!access.isEmpty() && access != session.access);
    QVERIFY(!refresh.isEmpty() && refresh != session.refresh);
    QCOMPARE(server.get("/api/v1/users/me", access).status, 200);

    // The first refresh token was used up by the exchange above, so it is refused now. The refresh
    // after it shows that this refusal leaves the newer token usable.
    const HttpReply reused =
        server.post("/api/v1/auth/refresh", Json{{"refresh_token", session.refresh.toStdString()}});
    QCOMPARE(reused.status, 401);
    QVERIFY(reused.isErrorBody());
    QCOMPARE(
        server.post("/api/v1/auth/refresh", Json{{"refresh_token", refresh.toStdString()}}).status,
        200);
}

void TstServerAuth::expiredAccessTokenIs401ThenRefreshWorks() {
    TestServer server({"--access-ttl", "1"});
    QVERIFY(server.started());
    const Session session = server.signIn("eve@example.com");
    // The request is repeated until the token has expired, for up to 5000 ms, which avoids a fixed
    // sleep. The refresh token must outlive the access token for the next step to work.
    QTRY_COMPARE_WITH_TIMEOUT(server.get("/api/v1/users/me", session.access).status, 401, 5000);
    QVERIFY(server.get("/api/v1/users/me", session.access).isErrorBody());

    const HttpReply rotated =
        server.post("/api/v1/auth/refresh", Json{{"refresh_token", session.refresh.toStdString()}});
    QCOMPARE(rotated.status, 200);
    // The server still runs with the short lifetime, so the new token is used right after it is
    // issued.
    QCOMPARE(server.get("/api/v1/users/me", text(rotated.json["access_token"])).status, 200);
}

void TstServerAuth::missingOrUnknownTokenIs401() {
    TestServer server;
    QVERIFY(server.started());
    // An empty token and a made-up one must get the same answer.
    for (const QString &token : {QString(), QStringLiteral("not-a-token")}) {
        const HttpReply reply = server.get("/chats", token);
        QCOMPARE(reply.status, 401);
        QVERIFY(reply.isErrorBody());
    }
}

QTEST_GUILESS_MAIN(TstServerAuth)
#include "tst_server_auth.moc"
