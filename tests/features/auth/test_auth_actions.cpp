/*
 * Drives AuthNotifier's actions against a scripted local server and checks four things: the
 * returned route or error, the request that was sent, the notifier's state and the store's
 * entries. Tests that need the server build their own AuthFixture, so no state passes from one row
 * to the next. Within a test the order matters: the answer is scripted before the action that asks
 * for it, and signal spies are created after the set-up so that they count only the action under
 * test. The failure wording is also tested directly through requestFailureText, without a server.
 */
#include "auth_fixture.h"
#include "core/http/failure_text.h"
#include "core/http/request_error.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>

using Answer = ScriptedHttpServer::Answer;

namespace {
// A loopback port with nothing listening on it.
QUrl closedPort() {
    // Listening without a port number lets the system pick a free one. The URL is built while the
    // probe still holds that port, and the probe's destructor closes it on return, so a connection
    // to the URL is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
}

// A "*" in `expected` stands for the HTTP client's own wording (not empty), which is not ours to
// fix.
bool matches(const std::optional<QString> &message, const QString &expected) {
    // A missing message matches nothing, not even a bare "*".
    if (!message)
        return false;
    // The fixed parts are escaped one by one and then joined with ".+". For "Receive timeout (*)"
    // the parts are "Receive timeout (" and ")", whose brackets must be taken literally, and the
    // "*" between them needs at least one character. Anchoring makes the pattern cover the whole
    // message.
    QStringList parts;
    for (const auto &part : expected.split(QLatin1Char('*')))
        parts.append(QRegularExpression::escape(part));
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(parts.join(QLatin1String(".+"))));
    return pattern.match(*message).hasMatch();
}
} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(RequestError)

class AuthActionsTest : public QObject {
    Q_OBJECT

private slots:
    void requestCodeHoldsTheAddressAndTheServersEcho_data() {
        QTest::addColumn<AuthMode>("mode");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<std::optional<QString>>("codeSentTo");

        QTest::newRow("login, echoed")
            << AuthMode::login << QByteArray(R"({"email":"ann@example.org","expires_in":600})")
            << std::optional<QString>("ann@example.org");
        // An empty answer is still a success: the code counts as sent, only the echoed address is
        // missing.
        QTest::newRow("register, no echo")
            << AuthMode::registration << QByteArray() << std::optional<QString>();
    }
    void requestCodeHoldsTheAddressAndTheServersEcho() {
        QFETCH(AuthMode, mode);
        QFETCH(QByteArray, answer);
        QFETCH(std::optional<QString>, codeSentTo);

        AuthFixture f;
        f.server.script("POST", "/api/v1/auth/verify-code",
                        {{.body = AuthFixture::verification()}});
        // A signed-in state first, so the code request must replace every field.
        f.codeRequested("old@example.org");
        // This sign-in fills anonPhone, username and isAdmin, which the next code request has to
        // clear again.
        await(f.auth.verifyCode("111111"));
        f.server.script("POST", "/api/v1/auth/request-code", {{.body = answer}});
        // Created after the sign-in, so the state changes of the set-up are not counted.
        QSignalSpy changes(&f.auth, &AuthNotifier::stateChanged);

        // The leading space and the capitals are there to show that the address is sent and held
        // exactly as given, neither trimmed nor lowered.
        const auto action = await(f.auth.requestCode(" Ann@Example.org", mode));

        QCOMPARE(action.route, std::optional<QString>("/login/code"));
        QVERIFY(!action.error);
        QCOMPARE(f.server.received().last().body,
                 QByteArray(R"({"email":" Ann@Example.org","mode":")") + serverText(mode).toUtf8() +
                     "\"}");
        // Members not named here keep their defaults, so a phone, username or admin flag left over
        // from the earlier sign-in would make the comparison fail.
        const AuthState expected{.status = AuthStatus::codeRequested,
                                 .mode = mode,
                                 .email = " Ann@Example.org",
                                 .codeSentTo = codeSentTo};
        QCOMPARE(f.auth.state(), expected);
        // One signal means that the state is replaced in a single step, with no half-updated state
        // shown in between.
        QCOMPARE(changes.size(), 1);
    }

    // What the server or the connection does to a request, and the message the user reads.
    void failedRequestsBecomeMessages_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("message");

        QTest::newRow("refusal with a message")
            << Answer{.status = 409, .body = R"({"message":"Email already registered"})"}
            << "Email already registered";
        // A message that is a number is not shown as text, so the fixed wording for 401 takes
        // over.
        QTest::newRow("401 whose message is no text")
            << Answer{.status = 401, .body = R"({"message":5})"} << "Invalid or expired code";
        QTest::newRow("401 without a body") << Answer{.status = 401} << "Invalid or expired code";
        // The members arrive as zeta, list, obj, which is not alphabetical, so a parser or
        // formatter that sorts them would fail here. Nested texts lose their quotes, while 2.5,
        // true and null are written as they came.
        QTest::newRow("500, object body in the server's order")
            << Answer{.status = 500,
                      .body = R"({"zeta":"boom","list":[1,2.5,true,null,"x"],"obj":{"k":"v"}})"}
            << "Server responded 500: {zeta: boom, list: [1, 2.5, true, null, x], obj: {k: v}}";
        QTest::newRow("503, text body")
            << Answer{.status = 503, .body = "Down for maintenance", .contentType = "text/plain"}
            << "Server responded 503: Down for maintenance";
        QTest::newRow("500 without a body")
            << Answer{.status = 500} << "Server responded 500: null";
        // The status is a success and only the body cannot be read, so the failure has kind other
        // and its detail is the client's own wording.
        QTest::newRow("answer that is not JSON")
            << Answer{.status = 200, .body = "<html>", .contentType = "text/html"}
            << "DETAIL (RequestErrorKind.other): *";
        QTest::newRow("no answer in time") << Answer{.hold = true} << "Receive timeout (*)";
    }
    void failedRequestsBecomeMessages() {
        QFETCH(Answer, answer);
        QFETCH(QString, message);

        // A held answer can end only in a time-out, and 300 ms keeps that row short. The other
        // rows must be answered within the same limit.
        AuthFixture f({300ms, 300ms});
        f.server.script("POST", "/api/v1/auth/request-code", {answer});
        const auto action = await(f.auth.requestCode("ann@example.org", AuthMode::login));
        QVERIFY2(matches(action.error, message), qPrintable(action.error.value_or("none")));
        QVERIFY(!action.route);
        // A failed request must not hold the address either: the state is the plain signed-out
        // one, not a half-started sign-in.
        QCOMPARE(f.auth.state(), AuthState::signedOut());
    }

    void refusedConnectionBecomesAMessage() {
        AuthFixture f({2000ms, 2000ms}, closedPort());
        const auto error = await(f.auth.requestCode("ann@example.org", AuthMode::login)).error;
        QVERIFY2(matches(error, "Connection error: *"), qPrintable(error.value_or("none")));
    }

    // Failures built by hand, for the kinds a local server cannot bring about.
    void errorMessageRules_data() {
        QTest::addColumn<RequestError>("error");
        QTest::addColumn<QString>("message");

        using K = RequestErrorKind;
        // Parses the body as a real answer would be, so that the rows can give it as JSON text.
        const auto response = [](int status, const char *body) {
            return HttpResponse{status, Json::parse(body)};
        };
        // Three rules compete in this row: the kind connectionError, the status 401 and the
        // server's message. The message is expected to win.
        QTest::newRow("message wins over kind and status")
            << RequestError{K::connectionError, "x", response(401, R"({"message":"Code used"})")}
            << "Code used";
        // The body is a list and so has no message member, which leaves the 401 to decide before
        // the kind does.
        QTest::newRow("401 wins over kind")
            << RequestError{K::other, "x", response(401, "[1]")} << "Invalid or expired code";
        QTest::newRow("send time-out") << RequestError{K::sendTimeout, "slow", std::nullopt}
                                       << "DETAIL (RequestErrorKind.sendTimeout): slow";
        // A missing detail is written as the word null instead of being left out.
        QTest::newRow("cancelled without a message")
            << RequestError{K::cancelled, std::nullopt, std::nullopt}
            << "DETAIL (RequestErrorKind.cancelled): null";
        QTest::newRow("other") << RequestError{K::other, "odd", std::nullopt}
                               << "DETAIL (RequestErrorKind.other): odd";
        QTest::newRow("connect time-out without a message")
            << RequestError{K::connectTimeout, std::nullopt, std::nullopt}
            << "Connection timeout (null)";
        QTest::newRow("receive time-out")
            << RequestError{K::receiveTimeout, "10 s", std::nullopt} << "Receive timeout (10 s)";
        QTest::newRow("bad certificate")
            << RequestError{K::badCertificate, "self-signed", std::nullopt}
            << "SSL/TLS: server certificate rejected";
        QTest::newRow("connection error")
            << RequestError{K::connectionError, "refused", std::nullopt}
            << "Connection error: refused";
        // Without a response neither a status nor a body is known, and both places read null.
        QTest::newRow("bad status without a response")
            << RequestError{K::badStatus, "x", std::nullopt} << "Server responded null: null";
        // Empty lists and objects keep their brackets, -3 stays a whole number, 1e20 becomes
        // 1e+20, and "b c" loses its quotes although it contains a space.
        QTest::newRow("bad status, nested text form")
            << RequestError{K::badStatus, "x", response(422, R"([{"a":[]},{},-3,1e20,"b c"])")}
            << "Server responded 422: [{a: []}, {}, -3, 1e+20, b c]";
    }
    void errorMessageRules() {
        QFETCH(RequestError, error);
        QFETCH(QString, message);
        QCOMPARE(requestFailureText(error), message);
    }

    // The route is /chats only if is_new is not true and the device holds profile_setup_done.
    // Either condition failing leads to /profile-setup, as the first and last rows show one at a
    // time.
    void verificationChoosesTheRoute_data() {
        QTest::addColumn<QByteArray>("isNew");
        QTest::addColumn<bool>("setUpBefore");
        QTest::addColumn<QString>("route");

        QTest::newRow("new account on a set-up device")
            << QByteArray("true") << true << "/profile-setup";
        QTest::newRow("known account on a set-up device")
            << QByteArray("false") << true << "/chats";
        // An empty byte array leaves the member out of the answer altogether, unlike the next row,
        // which sends it as null. Both count as a known account.
        QTest::newRow("no is_new on a set-up device") << QByteArray() << true << "/chats";
        QTest::newRow("null is_new on a set-up device") << QByteArray("null") << true << "/chats";
        QTest::newRow("known account, device never set up")
            << QByteArray("false") << false << "/profile-setup";
    }
    void verificationChoosesTheRoute() {
        QFETCH(QByteArray, isNew);
        QFETCH(bool, setUpBefore);
        QFETCH(QString, route);

        AuthFixture f;
        if (setUpBefore)
            f.store->setEntry("profile_setup_done", "true");
        // The mode is registration in all rows, so those that end in /chats also show that the
        // route does not follow from the mode.
        f.codeRequested("ann@example.org", AuthMode::registration);
        QByteArray answer = R"({"access_token":"acc-1","refresh_token":"ref-1",)"
                            R"("user":{"email":"ann@example.org"})";
        // The answer is still without its closing brace here, so the member can be appended. The
        // brace is added when the answer is scripted; "null" gives an object ending in
        // ,"is_new":null}.
        if (!isNew.isEmpty())
            answer += R"(,"is_new":)" + isNew;
        f.server.script("POST", "/api/v1/auth/verify-code", {{.body = answer + "}"}});

        const auto action = await(f.auth.verifyCode("123456"));

        QCOMPARE(action.route, std::optional<QString>(route));
        QCOMPARE(f.server.received().last().body,
                 QByteArray(R"({"email":"ann@example.org","code":"123456"})"));
        // Absent members of the user are stored as empty texts and false.
        QCOMPARE(f.entry("access_token"), QString("acc-1"));
        QCOMPARE(f.entry("user_id"), QString());
        QCOMPARE(f.entry("is_admin"), QString("false"));
        // Verifying a code leaves the flag as it was. On a device that was never set up it stays
        // absent until completeProfile writes it.
        QCOMPARE(f.entry("profile_setup_done"), setUpBefore ? QString("true") : QString());
    }

    void verificationStoresTheSessionAndSignsIn() {
        AuthFixture f;
        f.codeRequested("Ann@Example.org", AuthMode::registration);
        f.server.script("POST", "/api/v1/auth/verify-code",
                        {{.body = AuthFixture::verification()}});
        QSignalSpy changes(&f.auth, &AuthNotifier::stateChanged);

        QVERIFY(await(f.auth.verifyCode("123456")).route);

        const QMap<QString, QString> stored{
            {"access_token", "acc-1"}, {"refresh_token", "ref-1"},   {"user_id", "u-1"},
            {"phone", "+100"},         {"email", "ann@example.org"}, {"anon_phone", "+888"},
            {"username", "ann"},       {"is_admin", "true"},         {"display_name", "Ann"}};
        QCOMPARE(f.store->entries(), stored);
        // The mode survives the sign-in, the address is taken from the answer, and codeSentTo is
        // empty again because no code is pending any more.
        const AuthState expected{.status = AuthStatus::authenticated,
                                 .mode = AuthMode::registration,
                                 .email = "ann@example.org",
                                 .codeSentTo = std::nullopt,
                                 .anonPhone = "+888",
                                 .username = "ann",
                                 .isAdmin = true};
        QCOMPARE(f.auth.state(), expected);
        QCOMPARE(changes.size(), 1);
    }

    // Answers after which nobody is signed in: nothing is stored and the state stays.
    void verificationsThatSignNobodyIn_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("message");

        const QString unexpected = "Unexpected server response";
        const auto ok = [](const char *body) { return Answer{.body = body}; };
        QTest::newRow("refused code")
            << Answer{.status = 401, .body = R"({"message":"Wrong code"})"} << "Wrong code";
        QTest::newRow("no user") << ok(R"({"access_token":"a","refresh_token":"r","is_new":true})")
                                 << unexpected;
        // The user is an empty object, which is acceptable in itself since absent members are
        // allowed, so the missing token is what causes the refusal.
        QTest::newRow("no access token") << ok(R"({"refresh_token":"r","user":{}})") << unexpected;
        QTest::newRow("null refresh token")
            << ok(R"({"access_token":"a","refresh_token":null,"user":{}})") << unexpected;
        QTest::newRow("empty body") << ok("") << unexpected;
        QTest::newRow("list body") << ok("[]") << unexpected;
        QTest::newRow("user is text")
            << ok(R"({"access_token":"a","refresh_token":"r","user":"ann"})") << unexpected;
        QTest::newRow("numeric token")
            << ok(R"({"access_token":7,"refresh_token":"r","user":{}})") << unexpected;
        // An absent id is stored as an empty text, but one of the wrong type is refused and not
        // converted to "42".
        QTest::newRow("numeric id")
            << ok(R"({"access_token":"a","refresh_token":"r","user":{"id":42}})") << unexpected;
        // The text "true" does not count as the boolean, although null and a missing member are
        // accepted.
        QTest::newRow("textual is_new")
            << ok(R"({"access_token":"a","refresh_token":"r","user":{},"is_new":"true"})")
            << unexpected;
        QTest::newRow("textual is_admin")
            << ok(R"({"access_token":"a","refresh_token":"r","user":{"is_admin":"yes"}})")
            << unexpected;
    }
    void verificationsThatSignNobodyIn() {
        QFETCH(Answer, answer);
        QFETCH(QString, message);

        AuthFixture f;
        // setEntry seeds the store without counting as a write, so writtenKeys below lists only
        // what the notifier itself wrote.
        f.store->setEntry("profile_setup_done", "true");
        f.codeRequested();
        // The state is still codeRequested with the address held, so after a refusal the user can
        // enter another code without starting over.
        const auto before = f.auth.state();
        f.server.script("POST", "/api/v1/auth/verify-code", {answer});

        QCOMPARE(await(f.auth.verifyCode("123456")).error, std::optional<QString>(message));
        QCOMPARE(f.auth.state(), before);
        // The answer has to be checked as a whole before the first write. Otherwise the row with a
        // null refresh token could leave its access token behind in the store.
        QCOMPARE(f.store->writtenKeys(), QStringList());
    }

    void afterSignOutNothingIsSentAndTheSetupIsAskedAgain() {
        AuthFixture f;
        f.store->setEntry("profile_setup_done", "true");
        f.server.script("POST", "/api/v1/auth/verify-code",
                        {{.body = AuthFixture::verification()}});
        f.codeRequested();
        // With the flag seeded and is_new false this goes to /chats, which is the reference for
        // the second sign-in at the end.
        QCOMPARE(await(f.auth.verifyCode("123456")).route, std::optional<QString>("/chats"));

        await(f.auth.logout());
        const std::optional<QString> expired("Session expired, enter your email again");
        QCOMPARE(await(f.auth.resend()).error, expired);
        QCOMPARE(await(f.auth.verifyCode("123456")).error, expired);
        // Both counts are still those from before the sign-out, so the two refusals above were
        // decided locally, without a request.
        QCOMPARE(f.server.calls("POST", "/api/v1/auth/request-code"), 1);
        QCOMPARE(f.server.calls("POST", "/api/v1/auth/verify-code"), 1);
        QCOMPARE(f.auth.state(), AuthState::signedOut());

        // The same account again: this device has forgotten its setup.
        f.codeRequested();
        // The account and the verification answer are the same as before, with is_new false. Only
        // the flag erased by logout turns /chats into /profile-setup.
        QCOMPARE(await(f.auth.verifyCode("123456")).route,
                 std::optional<QString>("/profile-setup"));
    }

    void resendAsksAgainForTheHeldAddressAndMode() {
        AuthFixture f;
        f.codeRequested("ann@example.org", AuthMode::registration);
        // This answer carries no echo, unlike the one codeRequested scripted, so a codeSentTo kept
        // from the first request would show up below.
        f.server.script("POST", "/api/v1/auth/request-code", {{.body = "{}"}});
        QCOMPARE(await(f.auth.resend()).route, std::optional<QString>("/login/code"));
        QCOMPARE(f.server.received().last().body,
                 QByteArray(R"({"email":"ann@example.org","mode":"register"})"));
        QVERIFY(!f.auth.state().codeSentTo);
    }

    void completeProfileKeepsTheChoiceWhateverTheServerSays_data() {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");

        QTest::newRow("accepted") << true << 200;
        QTest::newRow("username taken") << true << 409;
        // The status of this row goes unused, because the client is pointed at a closed port and
        // gets no answer.
        QTest::newRow("server unreachable") << false << 0;
    }
    void completeProfileKeepsTheChoiceWhateverTheServerSays() {
        QFETCH(bool, reachable);
        QFETCH(int, status);

        AuthFixture f({2000ms, 2000ms}, reachable ? std::nullopt : std::optional(closedPort()));
        f.server.script("PATCH", "/api/v1/users/me", {{.status = status, .body = "{}"}});
        // completeProfile sends the stored access token, which the authorization header checked
        // below has to repeat.
        f.store->setEntry("access_token", "acc-1");
        const AuthState signedIn{.status = AuthStatus::authenticated,
                                 .mode = AuthMode::registration,
                                 .email = "ann@example.org",
                                 .codeSentTo = "stale",
                                 .anonPhone = "+888",
                                 .username = "old",
                                 .isAdmin = true};
        // A second notifier over the same storage and client, started directly in a signed-in
        // state. The fixture's own f.auth takes no part in this test.
        AuthNotifier auth(f.storage, f.api, signedIn);
        auth.build();

        await(auth.completeProfile(3, "Ann Lee", "ann_lee"));

        // Nothing was received in the unreachable row, and last() must not be called on an empty
        // list.
        if (reachable) {
            QCOMPARE(f.server.received().last().body,
                     QByteArray(R"({"display_name":"Ann Lee","username":"ann_lee"})"));
            QCOMPARE(f.server.received().last().header("authorization"),
                     QByteArray("Bearer acc-1"));
        }
        // The order is checked as well: profile_setup_done comes last, so its presence implies
        // that the name, username and avatar were written before it.
        QCOMPARE(f.store->writtenKeys(),
                 QStringList({"display_name", "username", "avatar_index", "profile_setup_done"}));
        QCOMPARE(f.entry("display_name"), QString("Ann Lee"));
        QCOMPARE(f.entry("username"), QString("ann_lee"));
        QCOMPARE(f.entry("avatar_index"), QString("3"));
        QCOMPARE(f.entry("profile_setup_done"), QString("true"));
        // Mode, address, anonymous phone and admin flag must come through unchanged, also when the
        // server answered 409 or could not be reached.
        QCOMPARE(auth.state(),
                 signedIn.copyWith({.codeSentTo = std::nullopt, .username = QString("ann_lee")}));
    }

    void addUsernameReportsAnythingButOk_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<std::optional<QString>>("result");

        const std::optional<QString> couldNot("Could not add username");
        // The result is an error text, so no value at all means success.
        QTest::newRow("ok") << Answer{.body = R"({"status":"ok"})"} << std::optional<QString>();
        // Upper-case "OK" is refused: the status is compared with regard to case.
        QTest::newRow("other status") << Answer{.body = R"({"status":"OK"})"} << couldNot;
        QTest::newRow("no status") << Answer{.body = "{}"} << couldNot;
        QTest::newRow("status not text") << Answer{.body = R"({"status":true})"} << couldNot;
        // Here the server's own message replaces the general wording, as it does for the other
        // actions.
        QTest::newRow("refused") << Answer{.status = 403,
                                           .body = R"({"message":"Only the owner may"})"}
                                 << std::optional<QString>("Only the owner may");
    }
    void addUsernameReportsAnythingButOk() {
        QFETCH(Answer, answer);
        QFETCH(std::optional<QString>, result);

        AuthFixture f;
        f.server.script("POST", "/api/v1/users/usernames", {answer});
        QSignalSpy changes(&f.auth, &AuthNotifier::stateChanged);
        QCOMPARE(await(f.auth.addUsername("ann2")), result);
        QCOMPARE(f.server.received().last().body, QByteArray(R"({"username":"ann2"})"));
        // Even the accepted name leaves the notifier's state alone, since it is an additional
        // username and not a new value for the one held.
        QCOMPARE(changes.size(), 0);
    }

    void storeErrorsReachTheCaller() {
        AuthFixture f;
        f.codeRequested();
        const auto before = f.auth.state();
        // The answer is accepted; saving the session is what fails.
        f.server.script("POST", "/api/v1/auth/verify-code",
                        {{.body = AuthFixture::verification()}});
        // Switched on only after the code request, so the set-up cannot be what fails.
        f.store->setFailingWrites(true);
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, await(f.auth.verifyCode("123456")));
        // One call shows that the request did go out and the exception came from saving, not from
        // an earlier step.
        QCOMPARE(f.server.calls("POST", "/api/v1/auth/verify-code"), 1);
        // The state may turn to authenticated only after the session is saved. The other order
        // would leave a user signed in with nothing stored.
        QCOMPARE(f.auth.state(), before);
    }

    // The start signs in the stored user while a step waits for the server (the session note said
    // signed out). The step's late answer, good or bad, must neither replace that session nor sign
    // anyone out, which would erase the user's local data.
    void aStepOvertakenByTheStoredSessionChangesNothing_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<Answer>("answer");

        const Answer codeSent{.body = R"({"email":"ann@example.org"})"};
        const Answer refused{.status = 429, .body = R"({"message":"Too many requests"})"};
        QTest::newRow("code request") << "request" << codeSent;
        QTest::newRow("code request refused") << "request" << refused;
        QTest::newRow("resend") << "resend" << codeSent;
        QTest::newRow("verification") << "verify" << Answer{.body = AuthFixture::verification()};
        QTest::newRow("verification refused") << "verify" << refused;
    }
    void aStepOvertakenByTheStoredSessionChangesNothing() {
        QFETCH(QString, step);
        QFETCH(Answer, answer);

        AuthFixture f;
        // Resend and verification need a held address, without which they end in "Session expired"
        // and send nothing. A first code request starts from the signed-out state.
        if (step != "request")
            f.codeRequested();
        const auto path =
            step == "verify" ? "/api/v1/auth/verify-code" : "/api/v1/auth/request-code";
        f.server.script("POST", path, {answer});
        // The resend row shares its path with the request made by codeRequested, so its count is
        // already 1 here, while the other rows start at 0.
        const int callsBefore = f.server.calls("POST", path);
        // A QCoro task starts running when it is called, so the step is already under way here,
        // though its result is not awaited until the stored session has been adopted.
        auto waiting = step == "request"  ? f.auth.requestCode("ann@example.org", AuthMode::login)
                       : step == "resend" ? f.auth.resend()
                                          : f.auth.verifyCode("123456");
        f.auth.adoptStoredSession("u-2");
        const auto adopted = f.auth.state();
        // Created after the adoption, so its own signals are not counted and any signal seen comes
        // from the late answer.
        QSignalSpy changes(&f.auth, &AuthNotifier::stateChanged);
        QSignalSpy signedIn(&f.auth, &AuthNotifier::signedIn);

        // QCoro tasks cannot be copied, so the waiting one is moved into await.
        const auto action = await(std::move(waiting));

        QCOMPARE(f.server.calls("POST", path), callsBefore + 1);
        // Neither a route nor an error is returned: the caller must not navigate away from the
        // adopted session or show a message for a step that no longer matters.
        QVERIFY(!action.route);
        QVERIFY(!action.error);
        QCOMPARE(adopted.status, AuthStatus::authenticated);
        QCOMPARE(f.auth.state(), adopted);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(signedIn.size(), 0);
        // This matters most for the successful verification, whose tokens must not overwrite those
        // of the stored user.
        QCOMPARE(f.store->writtenKeys(), QStringList());
    }
};

// Qt Test runs each private slot, pairing it by name with its _data slot and repeating it per row,
// so both names have to be changed together. The moc include that follows is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(AuthActionsTest)
#include "test_auth_actions.moc"
