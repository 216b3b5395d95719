/*
 * Checks how HttpClient sends requests, keeps the session's tokens fresh and reports failures,
 * with a scripted server and an observable store on either side of it. Most tests follow one path:
 * a request leaves with the stored access token, a 401 leads to a refresh, the new pair is stored
 * and the request is repeated. Tests that need several requests in flight start them through
 * capture, which notes the result in an Outcome, and then poll its done flag while the event loop
 * runs. Sign-out is observed through the sessionRefused signal and the store's contents. Answers
 * must be scripted before the request that needs them is sent.
 */
#include "core/session/auth_notifier.h"
#include "http_fixture.h"
#include "support/await.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// Both types are used as data columns, which QVariant can hold only once they are declared here,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(RequestErrorKind)
Q_DECLARE_METATYPE(ScriptedHttpServer::Answer)

namespace {

const QByteArray refreshPath = "/api/v1/auth/refresh";
// The access token here has to match the one acceptsFreshToken looks for. whatEndsTheSession also
// compares a scripted body with this value to tell whether the refresh succeeded.
const QByteArray freshPair = "{\"access_token\":\"access-2\",\"refresh_token\":\"refresh-2\"}";
const QByteArray expired = "{\"message\":\"token expired\"}";

// Answers 200 only to the refreshed token, 401 (with `expired`) to anything else.
ScriptedHttpServer::Responder acceptsFreshToken() {
    return [](const ScriptedHttpServer::Request &request) {
        // The success body names the request's path, so a test with two requests can tell that
        // each caller got its own answer and not the other's.
        if (request.header("authorization") == "Bearer access-2")
            return jsonAnswer(200, "{\"path\":\"" + request.path + "\"}");
        return jsonAnswer(401, expired);
    };
}

HttpRequest get(const char *path) {
    return HttpRequest{.path = QLatin1String(path)};
}

// Sign-out events are delivered later; give stray ones the chance to arrive before counting.
void settle() {
    // Waits inside a running event loop, which queued signals and network events need in order to
    // be delivered; a plain sleep would hold them back.
    QTest::qWait(50);
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void bearerTokenComesFromTheStoreForEveryRequest() {
        HttpFixture fixture;
        fixture.server.script("GET", "/x", {jsonAnswer(200, "{}")});

        // No session is stored yet, so this request must go out without an authorization header
        // instead of failing.
        await(fixture.client.send(get("/x")));
        fixture.signIn(QStringLiteral("access-A"));
        await(fixture.client.send(get("/x")));
        // Changes the token behind the client's back. A client that kept its own copy would still
        // send access-A with the third request.
        fixture.store->setEntry(QStringLiteral("access_token"), QStringLiteral("access-B"));
        // Drops the reads recorded so far, so that the counts below belong to the third request
        // alone.
        fixture.store->forgetHistory();
        await(fixture.client.send(get("/x")));
        // One round trip to the store per request, the token alone.
        QCOMPARE(fixture.store->readRoundTrips(), 1);
        QCOMPARE(fixture.store->readKeys(), QStringList{"access_token"});

        const auto seen = fixture.server.received();
        QCOMPARE(seen.size(), 3);
        QVERIFY(!seen[0].hasHeader("authorization"));
        QCOMPARE(seen[1].header("authorization"), QByteArray("Bearer access-A"));
        QCOMPARE(seen[2].header("authorization"), QByteArray("Bearer access-B"));
    }

    // Held requests read nothing of the session and reach nobody until released; cancelled, they
    // never go out.
    void heldRequestsWaitForTheSession_data() {
        QTest::addColumn<bool>("released");
        QTest::newRow("released") << true;
        QTest::newRow("cancelled") << false;
    }
    void heldRequestsWaitForTheSession() {
        QFETCH(bool, released);
        HttpFixture f;
        f.signIn();
        f.server.script("GET", "/x", {jsonAnswer(200, "{}")});
        f.store->forgetHistory();
        // Has to come before the sends: the hold must already be in force when the requests start.
        f.client.holdRequests();

        // Declared before the tasks that write to them, so they are destroyed after those tasks.
        Outcome first;
        Outcome second;
        auto runningFirst = capture(f.client.send(get("/x")), first);
        auto runningSecond = capture(f.client.send(get("/x")), second);
        // The two checks below expect zero, which would hold trivially if no time had passed, so
        // the requests first get the chance to go wrong.
        settle();
        QCOMPARE(f.store->readRoundTrips(), 0);
        QCOMPARE(f.server.calls("GET", "/x"), 0);

        if (released)
            f.client.releaseRequests();
        else
            f.client.cancelHeldRequests();
        QTRY_VERIFY(first.done && second.done);
        if (released) {
            // Both held requests must go out on their own; neither is merged with the other nor
            // lost.
            QVERIFY(!first.error && !second.error);
            QCOMPARE(f.server.calls("GET", "/x"), 2);
            return;
        }
        QCOMPARE(toString(first.error->kind), toString(RequestErrorKind::cancelled));
        QCOMPARE(toString(second.error->kind), toString(RequestErrorKind::cancelled));
        // Still zero after the cancellation: a cancelled request does not even look up its token
        // on the way out.
        QCOMPARE(f.store->readRoundTrips(), 0);
        // Not held any more: the next request goes out.
        await(f.client.send(get("/x")));
        // One call in all, the new one. A count of 3 would mean that the two cancelled requests
        // had been sent after all.
        QCOMPARE(f.server.calls("GET", "/x"), 1);
    }

    void unauthorizedWithoutRefreshTokenIsPassedOn_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no session") << false;
        // A session with an access token but an empty refresh token must behave as if there were
        // nothing to refresh with.
        QTest::newRow("empty refresh token") << true;
    }
    void unauthorizedWithoutRefreshTokenIsPassedOn() {
        QFETCH(bool, signedIn);
        HttpFixture fixture;
        if (signedIn)
            fixture.signIn(QStringLiteral("access-1"), QString());
        fixture.server.script("GET", "/x", {jsonAnswer(401, expired)});
        QSignalSpy logouts(&fixture.client, &HttpClient::sessionRefused);

        const auto error = failureOf(fixture.client.send(get("/x")));

        QCOMPARE(toString(error.kind), toString(RequestErrorKind::badStatus));
        QCOMPARE(error.response->status, 401);
        // The caller gets the server's own 401 with its body, since no refresh could replace it.
        QCOMPARE(dumped(error.response->body), expired);
        QCOMPARE(fixture.server.calls("POST", refreshPath), 0);
        settle();
        QCOMPARE(logouts.count(), 0);
        // The 401 alone must not clear the store: the access token stays where it was, and without
        // a session there is still none.
        QCOMPARE(fixture.entry("access_token"), signedIn ? QStringLiteral("access-1") : QString());
    }

    // These are refusals that a new token would not be expected to cure, so they must go straight
    // to the caller.
    void statusesOtherThan401NeverRefresh_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("403") << 403;
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }
    void statusesOtherThan401NeverRefresh() {
        QFETCH(int, status);
        HttpFixture fixture;
        fixture.signIn();
        fixture.server.script("GET", "/x", {jsonAnswer(status, "{\"message\":\"no\"}")});

        const auto error = failureOf(fixture.client.send(get("/x")));

        QCOMPARE(toString(error.kind), toString(RequestErrorKind::badStatus));
        QCOMPARE(error.response->status, status);
        QCOMPARE(fixture.server.calls("POST", refreshPath), 0);
        // A single call shows that the request was not repeated either, even though a refresh
        // token was at hand.
        QCOMPARE(fixture.server.calls("GET", "/x"), 1);
    }

    void concurrent401sShareOneRefreshAndAreRepeated() {
        HttpFixture fixture;
        fixture.signIn();
        // Both paths refuse access-1, so each request meets its own 401 and both need the refresh.
        fixture.server.script("GET", "/a", acceptsFreshToken());
        fixture.server.script("GET", "/b", acceptsFreshToken());
        // Slow enough that the second 401 arrives while the refresh is still running.
        fixture.server.script("POST", refreshPath,
                              {{.status = 200, .body = freshPair, .delay = 150ms}});
        QSignalSpy logouts(&fixture.client, &HttpClient::sessionRefused);

        Outcome first, second;
        auto a = capture(fixture.client.send(get("/a")), first);
        auto b = capture(fixture.client.send(get("/b")), second);
        QTRY_VERIFY_WITH_TIMEOUT(first.done && second.done, 5000);

        // Checked first because the comparisons below dereference both responses.
        QVERIFY(first.response && second.response);
        QCOMPARE(dumped(first.response->body), QByteArray("{\"path\":\"/a\"}"));
        QCOMPARE(dumped(second.response->body), QByteArray("{\"path\":\"/b\"}"));

        const auto refreshes = fixture.server.received("POST", refreshPath);
        // Two refreshes would each spend refresh-1. The second 401 has to join the refresh that is
        // already running.
        QCOMPARE(refreshes.size(), 1);
        QCOMPARE(refreshes[0].body, QByteArray("{\"refresh_token\":\"refresh-1\"}"));
        QCOMPARE(refreshes[0].header("content-type"), QByteArray("application/json"));
        // The request hook runs for the refresh call too, so it carries the expired token.
        QCOMPARE(refreshes[0].header("authorization"), QByteArray("Bearer access-1"));

        // Each path is tried exactly twice, once with the old token and once with the new one; the
        // first request's repeat does not stand in for the second's.
        for (const QByteArray path : {"/a", "/b"}) {
            const auto attempts = fixture.server.received("GET", path);
            QCOMPARE(attempts.size(), 2);
            QCOMPARE(attempts[0].header("authorization"), QByteArray("Bearer access-1"));
            QCOMPARE(attempts[1].header("authorization"), QByteArray("Bearer access-2"));
        }

        // A refresh replaces the two tokens and leaves the rest of the session alone. Writing a
        // whole new session here would lose the user's details.
        QCOMPARE(fixture.entry("access_token"), QStringLiteral("access-2"));
        QCOMPARE(fixture.entry("refresh_token"), QStringLiteral("refresh-2"));
        QCOMPARE(fixture.entry("user_id"), QStringLiteral("u-7"));
        QCOMPARE(fixture.entry("email"), QStringLiteral("ann@example.org"));
        QCOMPARE(fixture.entry("display_name"), QStringLiteral("Ann"));
        QCOMPARE(fixture.entry("is_admin"), QStringLiteral("true"));
        QCOMPARE(fixture.entry("profile_setup_done"), QStringLiteral("true"));
        settle();
        QCOMPARE(logouts.count(), 0);
    }

    // The 401 of a request that left with the old token arrives after the pair was renewed:
    // it is repeated with the new token, and the new refresh token is not spent.
    void a401ForARenewedTokenIsRepeatedWithoutARefresh() {
        HttpFixture fixture;
        fixture.signIn();
        fixture.server.script("GET", "/a", acceptsFreshToken());
        // The token is judged when the request arrives, and only the refusal is delayed. So /late
        // is refused for access-1 at once, but its 401 travels for 400 ms, while its repeat with
        // access-2 is answered without delay.
        fixture.server.script("GET", "/late", [](const ScriptedHttpServer::Request &request) {
            auto answer = acceptsFreshToken()(request);
            if (answer.status == 401)
                answer.delay = 400ms;
            return answer;
        });
        fixture.server.script("POST", refreshPath, {jsonAnswer(200, freshPair)});
        QSignalSpy logouts(&fixture.client, &HttpClient::sessionRefused);

        Outcome late;
        auto running = capture(fixture.client.send(get("/late")), late);
        // Makes sure that /late has left with the old token. If /a started earlier, its refresh
        // could finish first and /late would go out with access-2 and never see a 401.
        QTRY_COMPARE(fixture.server.calls("GET", "/late"), 1);
        // Runs the whole cycle of refusal, refresh and repeat to its end, so the store holds
        // access-2 before the delayed 401 arrives.
        QCOMPARE(dumped(await(fixture.client.send(get("/a"))).body),
                 QByteArray("{\"path\":\"/a\"}"));
        QCOMPARE(fixture.entry("access_token"), QStringLiteral("access-2"));
        QTRY_VERIFY_WITH_TIMEOUT(late.done, 5000);

        QVERIFY(late.response);
        QCOMPARE(dumped(late.response->body), QByteArray("{\"path\":\"/late\"}"));
        // Still the one refresh made for /a. The client has to notice that the stored token is no
        // longer the one /late was sent with.
        QCOMPARE(fixture.server.calls("POST", refreshPath), 1);
        QCOMPARE(fixture.entry("refresh_token"), QStringLiteral("refresh-2"));
        settle();
        QCOMPARE(logouts.count(), 0);
    }

    void a401AfterTheRefreshEndedStartsANewOne() {
        HttpFixture fixture;
        fixture.signIn();
        int refreshes = 0;
        // The counter makes every pair different: the first refresh hands out access-2 and
        // refresh-2, the second access-3 and refresh-3.
        fixture.server.script("POST", refreshPath, [&refreshes](const auto &) {
            ++refreshes;
            return jsonAnswer(200, "{\"access_token\":\"access-" +
                                       QByteArray::number(refreshes + 1) +
                                       "\",\"refresh_token\":\"refresh-" +
                                       QByteArray::number(refreshes + 1) + "\"}");
        });
        // Each token is good for one request only.
        QList<QByteArray> used{"Bearer access-1"};
        // The first send is refused with access-1 and repeated with access-2, which is then used
        // up. The second send therefore starts with access-2, is refused, and gets through with
        // access-3.
        fixture.server.script("GET", "/x", [&used](const ScriptedHttpServer::Request &request) {
            const auto token = request.header("authorization");
            if (used.contains(token))
                return jsonAnswer(401, expired);
            used.append(token);
            return jsonAnswer(200, "{}");
        });

        await(fixture.client.send(get("/x")));
        await(fixture.client.send(get("/x")));

        const auto seen = fixture.server.received("POST", refreshPath);
        QCOMPARE(seen.size(), 2);
        // The second refresh must spend the token stored by the first, not refresh-1 again.
        QCOMPARE(seen[1].body, QByteArray("{\"refresh_token\":\"refresh-2\"}"));
        QCOMPARE(fixture.entry("access_token"), QStringLiteral("access-3"));
    }

    // Only the server's word ends the session: a refresh refused with 400, 401 or 403, or a
    // repeat refused with 401. Any other failure of either reaches both waiting callers as it
    // is, and the next request refreshes again.
    void whatEndsTheSession_data() {
        using Answer = ScriptedHttpServer::Answer;
        QTest::addColumn<Answer>("refreshAnswer");
        QTest::addColumn<Answer>("repeatAnswer");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<RequestErrorKind>("kind");
        // The status the callers get; 0 for none.
        QTest::addColumn<int>("status");
        const Answer pair = jsonAnswer(200, freshPair);
        const Answer success = jsonAnswer(200, "{}");
        const auto badStatus = RequestErrorKind::badStatus;
        // When the refresh is refused, the callers get the 401 of their own request, not the
        // refresh's status; hence 401 in the 400 and 403 rows too. The repeat's answer is never
        // reached in these rows.
        QTest::newRow("refresh 400")
            << jsonAnswer(400, "{}") << success << true << badStatus << 401;
        QTest::newRow("refresh 401")
            << jsonAnswer(401, "{}") << success << true << badStatus << 401;
        QTest::newRow("refresh 403")
            << jsonAnswer(403, "{}") << success << true << badStatus << 401;
        // Here the callers get the refresh's own failure: a 500 says nothing about the session, so
        // it must stay stored.
        QTest::newRow("refresh 500") << jsonAnswer(500, "") << success << false << badStatus << 500;
        QTest::newRow("refresh time-out")
            << Answer{.hold = true} << success << false << RequestErrorKind::receiveTimeout << 0;
        QTest::newRow("refresh connection error")
            << Answer{.drop = true} << success << false << RequestErrorKind::connectionError << 0;
        // The body differs from expired on purpose, so the test can tell which of the two 401
        // answers reaches the callers.
        QTest::newRow("repeat 401")
            << pair << jsonAnswer(401, "{\"message\":\"again\"}") << true << badStatus << 401;
        QTest::newRow("repeat 404") << pair << jsonAnswer(404, "{}") << false << badStatus << 404;
        QTest::newRow("repeat 409") << pair << jsonAnswer(409, "{}") << false << badStatus << 409;
        QTest::newRow("repeat 500") << pair << jsonAnswer(500, "{}") << false << badStatus << 500;
        QTest::newRow("repeat time-out")
            << pair << Answer{.hold = true} << false << RequestErrorKind::receiveTimeout << 0;
    }
    void whatEndsTheSession() {
        QFETCH(ScriptedHttpServer::Answer, refreshAnswer);
        QFETCH(ScriptedHttpServer::Answer, repeatAnswer);
        QFETCH(bool, signedOut);
        QFETCH(RequestErrorKind, kind);
        QFETCH(int, status);
        // Long enough for the network layer's own second try of a dropped refresh.
        HttpFixture fixture({2000ms, 1000ms});
        fixture.signIn();
        // A key the session does not own. It must disappear when the session ends and survive
        // every other failure.
        fixture.store->setEntry(QStringLiteral("written_by_someone_else"), QStringLiteral("x"));
        // The token picks the answer: a first attempt with access-1 gets the 401, a repeat with
        // access-2 gets whatever the row scripts.
        const auto answer = [repeatAnswer](const ScriptedHttpServer::Request &request) {
            return request.header("authorization") == "Bearer access-2" ? repeatAnswer
                                                                        : jsonAnswer(401, expired);
        };
        fixture.server.script("GET", "/a", answer);
        fixture.server.script("GET", "/b", answer);
        // Slow enough for both requests to wait for the same refresh.
        refreshAnswer.delay = 100ms;
        fixture.server.script("POST", refreshPath, {refreshAnswer});
        QSignalSpy logouts(&fixture.client, &HttpClient::sessionRefused);

        Outcome first, second;
        auto a = capture(fixture.client.send(get("/a")), first);
        auto b = capture(fixture.client.send(get("/b")), second);
        QTRY_VERIFY_WITH_TIMEOUT(first.done && second.done, 5000);

        // Both callers must see the same end, whichever of them started the refresh and whichever
        // joined it.
        for (const auto *outcome : {&first, &second}) {
            QVERIFY(outcome->error);
            QCOMPARE(toString(outcome->error->kind), toString(kind));
            // A time-out or a dropped connection carries no response, which is written as 0 to
            // match the table.
            QCOMPARE(outcome->error->response ? outcome->error->response->status : 0, status);
            // A sign-out hands on the first 401, not the repeat's.
            if (signedOut)
                QCOMPARE(dumped(outcome->error->response->body), expired);
        }
        // One refresh for both; the network layer sends a request again once when its
        // connection closes before any answer.
        const int refreshCalls = fixture.server.calls("POST", refreshPath);
        QVERIFY2(refreshCalls == 1 || (refreshAnswer.drop && refreshCalls == 2),
                 qPrintable(QString::number(refreshCalls)));
        settle();
        // Compares whether the signal came at all, not how often, since two callers were waiting.
        QCOMPARE(logouts.count() > 0, signedOut);
        if (signedOut) {
            QVERIFY(fixture.store->entries().isEmpty());
            return;
        }
        // Once the refresh succeeded the new pair stays stored, even when the repeat then failed
        // with, say, a 404. After a failed refresh the old access-1 must still be there.
        const bool refreshed = refreshAnswer.body == freshPair;
        QCOMPARE(fixture.entry("access_token"), QString(refreshed ? "access-2" : "access-1"));
        QCOMPARE(fixture.entry("written_by_someone_else"), QStringLiteral("x"));
        if (refreshed)
            return;
        // The failed refresh is not the answer for ever: the next 401 refreshes again.
        fixture.server.script("POST", refreshPath, {jsonAnswer(200, freshPair)});
        Outcome next;
        auto again = capture(fixture.client.send(get("/a")), next);
        QTRY_VERIFY_WITH_TIMEOUT(next.done, 5000);
        QVERIFY(next.response);
        // The rows that get this far script a plain success for the repeat, so an empty object
        // means that access-2 was accepted.
        QCOMPARE(dumped(next.response->body), QByteArray("{}"));
        // Counted from the earlier total, because the dropped row may already have made two calls.
        QCOMPARE(fixture.server.calls("POST", refreshPath), refreshCalls + 1);
        QCOMPARE(fixture.entry("access_token"), QStringLiteral("access-2"));
    }

    // A sign-out, the user's or one forced by another request, while a refresh is on its way:
    // the refresh's pair must not bring the session back at the next start.
    void aRefreshEndingAfterASignOutStoresNothing_data() {
        QTest::addColumn<bool>("forced");
        QTest::newRow("the user signs out") << false;
        QTest::newRow("a forced sign-out") << true;
    }
    void aRefreshEndingAfterASignOutStoresNothing() {
        QFETCH(bool, forced);
        HttpFixture fixture;
        fixture.signIn();
        // Starts out as authenticated over the same storage as the client, so its sign-out clears
        // the entries that the running refresh is about to replace.
        AuthNotifier auth(fixture.storage, fixture.api, {.status = AuthStatus::authenticated});
        auth.build();
        fixture.server.script("GET", "/x", acceptsFreshToken());
        fixture.server.script("POST", refreshPath,
                              {{.status = 200, .body = freshPair, .delay = 500ms}});
        QSignalSpy logouts(&fixture.client, &HttpClient::sessionRefused);

        Outcome outcome;
        auto running = capture(fixture.client.send(get("/x")), outcome);
        // The refresh has to be at the server before the sign-out begins; otherwise there would be
        // no late pair to deal with.
        QTRY_COMPARE(fixture.server.calls("POST", refreshPath), 1);
        if (forced)
            await(auth.logoutRefused());
        else
            await(auth.logout());
        QTRY_VERIFY(auth.state().status != AuthStatus::authenticated);
        // Shows that the sign-out finished while the refresh was still on its way. The 500 ms
        // delay is there to leave room for it.
        QVERIFY(!outcome.done);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 5000);

        QVERIFY(outcome.error);
        // The caller gets its original 401, although the refresh itself brought a usable pair.
        QCOMPARE(outcome.error->response->status, 401);
        // The request must not be repeated with a token from a session that has ended.
        QCOMPARE(fixture.server.calls("GET", "/x"), 1);
        QVERIFY(fixture.store->entries().isEmpty());
        // A second storage over the same store plays the next start of the program; finding no
        // session there shows that nothing was written late.
        SessionStorage restarted(fixture.store);
        QVERIFY(!await(restarted.load()));
        settle();
        // The refresh itself succeeded: the client ends no session on its own.
        QCOMPARE(logouts.count(), 0);
    }

    // Each row is a refresh answered with 200 that lacks at least one token in text form. A
    // half-usable pair counts as none, so a good access token beside a numeric refresh token is
    // not stored either.
    void refreshWithoutTextTokensChangesNothing_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("only access token") << QByteArray("{\"access_token\":\"access-2\"}");
        QTest::newRow("only refresh token") << QByteArray("{\"refresh_token\":\"refresh-2\"}");
        QTest::newRow("numeric refresh token")
            << QByteArray("{\"access_token\":\"access-2\",\"refresh_token\":42}");
        QTest::newRow("null access token")
            << QByteArray("{\"access_token\":null,\"refresh_token\":\"refresh-2\"}");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("a list") << QByteArray("[\"access-2\",\"refresh-2\"]");
    }
    void refreshWithoutTextTokensChangesNothing() {
        QFETCH(QByteArray, answer);
        HttpFixture fixture;
        fixture.signIn();
        fixture.server.script("GET", "/x", {jsonAnswer(401, expired)});
        fixture.server.script("POST", refreshPath, {jsonAnswer(200, answer)});
        QSignalSpy logouts(&fixture.client, &HttpClient::sessionRefused);

        const auto error = failureOf(fixture.client.send(get("/x")));

        // The caller sees the first 401 instead of an error about the refresh answer.
        QCOMPARE(error.response->status, 401);
        QCOMPARE(fixture.server.calls("GET", "/x"), 1);
        QCOMPARE(fixture.entry("access_token"), QStringLiteral("access-1"));
        QCOMPARE(fixture.entry("refresh_token"), QStringLiteral("refresh-1"));
        settle();
        // A malformed success is not a refusal, so the session goes on.
        QCOMPARE(logouts.count(), 0);
    }

    // Only a request whose connection was never made is known not to have reached the server.
    void failuresMapToTheirKind_data() {
        // The value both picks the address below and forms the request's path, so "held" asks for
        // /held.
        QTest::addColumn<QString>("target");
        QTest::addColumn<RequestErrorKind>("kind");
        QTest::addColumn<bool>("neverSent");
        QTest::newRow("connect stalls") << "stalled" << RequestErrorKind::connectTimeout << true;
        QTest::newRow("answer never comes") << "held" << RequestErrorKind::receiveTimeout << false;
        QTest::newRow("port closed") << "closed" << RequestErrorKind::connectionError << true;
        QTest::newRow("connection dropped")
            << "dropped" << RequestErrorKind::connectionError << false;
        QTest::newRow("answer not JSON") << "garbage" << RequestErrorKind::other << false;
    }
    void failuresMapToTheirKind() {
        QFETCH(QString, target);
        QFETCH(RequestErrorKind, kind);
        QFETCH(bool, neverSent);
        StalledPort stalled;
        QTcpServer closing;
        // Listening lets the system pick a free port; closing the server again leaves an address
        // where nobody accepts connections.
        QVERIFY(closing.listen(QHostAddress::LocalHost));
        const QUrl closedUrl(QStringLiteral("http://127.0.0.1:%1").arg(closing.serverPort()));
        closing.close();
        // Stays unset for the rows that the fixture's scripted server answers itself.
        std::optional<QUrl> url;
        if (target == QLatin1String("stalled"))
            url = stalled.url();
        if (target == QLatin1String("closed"))
            url = closedUrl;

        HttpFixture fixture({300ms, 300ms}, url);
        fixture.signIn(QStringLiteral("secret-access"), QStringLiteral("secret-refresh"));
        fixture.server.script("GET", "/held", {{.hold = true}});
        fixture.server.script("GET", "/dropped", {{.drop = true}});
        fixture.server.script("GET", "/garbage", {{.body = "<html>", .contentType = "text/html"}});

        // The same secret word is in both stored tokens and in the request's body, so one search
        // of the error message covers all three places.
        const auto error = failureOf(fixture.client.send(HttpRequest{
            .path = QLatin1Char('/') + target, .json = Json{{"refresh_token", "secret-refresh"}}}));

        QCOMPARE(toString(error.kind), toString(kind));
        QCOMPARE(error.neverSent, neverSent);
        // Holds for the garbage row as well: an answer did arrive there, but it could not be
        // decoded and is not handed on as a response.
        QVERIFY(!error.response);
        QVERIFY(error.message && !error.message->isEmpty());
        QVERIFY(!error.message->contains(QLatin1String("secret")));
    }

    // The receive time-out of 400 ms is measured from the last data, not from the start. Six
    // pieces have at least five pauses between them, 500 ms in all, so a limit on the whole answer
    // would fail here.
    void receiveTimeOutRestartsWhileTheAnswerFlows() {
        HttpFixture fixture({2000ms, 400ms});
        const QByteArray body = "{\"text\":\"" + QByteArray(64, 'x') + "\"}";
        // Six pieces 100 ms apart take longer than the time-out in all, but never pause as long.
        fixture.server.script("GET", "/slow", {{.body = body, .pieces = 6, .pause = 100ms}});

        const auto response = await(fixture.client.send(get("/slow")));

        QCOMPARE(dumped(response.body), body);
    }

    void answerBodies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty success is null") << 200 << QByteArray() << QByteArray("null");
        QTest::newRow("members keep their order")
            << 201 << QByteArray("{\"z\":1,\"a\":[2]}") << QByteArray("{\"z\":1,\"a\":[2]}");
        QTest::newRow("refusal keeps its JSON body") << 422 << QByteArray("{\"message\":\"taken\"}")
                                                     << QByteArray("{\"message\":\"taken\"}");
        // Text that is not JSON becomes a JSON string, hence the extra quotes in the expected
        // value. After a success the same kind of body is an error, as the garbage row above
        // shows.
        QTest::newRow("refusal that is not JSON keeps its text")
            << 502 << QByteArray("Bad gateway") << QByteArray("\"Bad gateway\"");
        QTest::newRow("empty refusal is null") << 500 << QByteArray() << QByteArray("null");
    }
    void answerBodies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        HttpFixture fixture;
        fixture.server.script("GET", "/x", {jsonAnswer(status, body)});

        Outcome outcome;
        auto running = capture(fixture.client.send(get("/x")), outcome);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 5000);

        const bool success = status < 300;
        // Also guards the next line, which dereferences the response or the error depending on the
        // status.
        QCOMPARE(bool(outcome.response), success);
        const auto &response = success ? *outcome.response : *outcome.error->response;
        QCOMPARE(response.status, status);
        QCOMPARE(dumped(response.body), expected);
        if (!success)
            QCOMPARE(toString(outcome.error->kind), toString(RequestErrorKind::badStatus));
    }

    // Everything waiting on the client ends as cancelled while it is destroyed, not on a later
    // turn that may never come: a frame left suspended would leak.
    void destroyingTheClientCancelsItsRequests_data() {
        QTest::addColumn<QString>("waitingOn");
        QTest::newRow("answers held") << "answers";
        QTest::newRow("a refresh held, both requests waiting for it") << "refresh";
        QTest::newRow("requests held by the client") << "client";
    }
    void destroyingTheClientCancelsItsRequests() {
        QFETCH(QString, waitingOn);
        HttpFixture f;
        f.signIn();
        f.server.script("GET", "/held", {{.hold = true}});
        f.server.script("GET", "/expired", {{.status = 401, .body = "{}"}});
        f.server.script("POST", "/api/v1/auth/refresh", {{.hold = true}});
        // A client of its own, so the test can destroy it at a chosen moment while the fixture's
        // server and storage live on.
        auto client = std::make_unique<HttpClient>(f.storage, f.server.url());
        if (waitingOn == "client")
            client->holdRequests();
        const QByteArray path = waitingOn == "refresh" ? "/expired" : "/held";

        Outcome first;
        Outcome second;
        auto runningFirst = capture(client->send(get(path.constData())), first);
        auto runningSecond = capture(client->send(get(path.constData())), second);
        // Without this wait the client could be destroyed before any refresh had begun, and the
        // row would repeat the first one.
        if (waitingOn == "refresh")
            QTRY_COMPARE(f.server.calls("POST", "/api/v1/auth/refresh"), 1);
        // The count of 0 expected below is true from the start, so the requests first get time to
        // slip out.
        if (waitingOn == "client")
            settle();
        QTRY_COMPARE(f.server.calls("GET", path), waitingOn == "client" ? 0 : 2);
        client.reset();

        // Plain checks without polling: no event loop turn lies between the reset and this line,
        // so the cancellation must have happened inside the destructor.
        QVERIFY(first.done && second.done);
        QCOMPARE(toString(first.error->kind), toString(RequestErrorKind::cancelled));
        QCOMPARE(toString(second.error->kind), toString(RequestErrorKind::cancelled));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
