/*
 * Checks the profile view model without its view: the values it shows, the texts of its failures,
 * the requests it sends and the signals it emits. A ProfileFixture supplies the scripted server,
 * the auth state and the other services; a test scripts its answers first and then takes a loaded
 * view model from openLoaded(). Signal spies are attached after that load, so they count only what
 * the test itself causes. Table-driven tests keep input and expected result together in their
 * _data slots, and one of them calls the static text functions with no server at all.
 */
#include "core/http/request_error.h"
#include "profile_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

// Lets a RequestError be stored in a test table through addColumn and QFETCH. The macro has to
// stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(RequestError)

namespace {
// Billing answer for tests in which the number's status plays no part.
const QByteArray noBilling = R"({"anon_active":false})";

// The values that can come either from the profile answer or from the signed-in user, gathered for
// one comparison.
struct Shown {
    QString name;
    QString number;
    QString email;
    bool owner = false;
};

Shown shownBy(const ProfileViewModel &profile) {
    return {profile.displayName(), profile.virtualNumber(), profile.email(), profile.owner()};
}

// The names of the username rows, with "*" after the primary ones.
QStringList usernameRows(const ProfileViewModel &profile) {
    // Rows keep the order of the view model's list. A primary "ann" followed by a plain "ann_2"
    // gives "ann*", "ann_2"; a row without a name gives an empty string, so it still counts.
    QStringList rows;
    for (const auto &row : profile.usernames()) {
        const auto map = row.toMap();
        rows.append(map.value("name").toString() + (map.value("primary").toBool() ? "*" : ""));
    }
    return rows;
}

// Builds an error as the HTTP client would report it. Without a response it stands for a request
// that was not answered. The fixed text "detail" appears in none of the expected messages, so they
// cannot have been taken from it.
RequestError failure(RequestErrorKind kind, std::optional<HttpResponse> response = std::nullopt) {
    return {kind, QStringLiteral("detail"), std::move(response)};
}
} // namespace

class ProfileScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Each value is taken from the answer when it holds one, otherwise from the signed-in user.
    // Empty texts count as absent, while is_admin counts as soon as it is present, even when
    // false. A name found in neither place becomes "Me".
    void shownValuesFallBackOnTheAuthState_data() {
        QTest::addColumn<QByteArray>("signedInUser");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("expected"); // name, number, e-mail
        QTest::addColumn<bool>("owner");

        // The held user with every value set, against one that has only an id. The first shows
        // what is fallen back on, the second what remains when there is nothing to fall back on.
        const QByteArray full = R"({"id":"u-1","email":"ann@example.org","anon_phone":"+888",)"
                                R"("username":"ann","is_admin":true})";
        const QByteArray bare = R"({"id":"u-1"})";
        // This user has no display name, so the username "ann" serves as the name.
        const QStringList fromAuth{"ann", "+888", "ann@example.org"};
        QTest::newRow("no user") << full << QByteArray(R"({"usernames":[]})") << fromAuth << true;
        QTest::newRow("empty body") << full << QByteArray() << fromAuth << true;
        QTest::newRow("no user, nothing held")
            << bare << QByteArray("{}") << QStringList{"Me", "", ""} << false;
        // Here the answer says false while the held user is an admin, and the answer wins.
        QTest::newRow("all from the user")
            << full
            << QByteArray(R"({"user":{"display_name":"Ann Lee","anon_phone":"+999",)"
                          R"("email":"lee@example.org","is_admin":false}})")
            << QStringList{"Ann Lee", "+999", "lee@example.org"} << false;
        QTest::newRow("empty texts") << full
                                     << QByteArray(R"({"user":{"display_name":"","anon_phone":"",)"
                                                   R"("email":""}})")
                                     << fromAuth << true;
        QTest::newRow("empty e-mail, none held")
            << bare << QByteArray(R"({"user":{"email":"","display_name":"Ann"}})")
            << QStringList{"Ann", "", ""} << false;
        QTest::newRow("owner by the answer") << bare << QByteArray(R"({"user":{"is_admin":true}})")
                                             << QStringList{"Me", "", ""} << true;
        // The values are chosen one by one: the name comes from the answer, the rest from the held
        // user.
        QTest::newRow("is_admin absent follows the held flag")
            << full << QByteArray(R"({"user":{"display_name":"Ann"}})")
            << QStringList{"Ann", "+888", "ann@example.org"} << true;
    }
    void shownValuesFallBackOnTheAuthState() {
        QFETCH(QByteArray, signedInUser);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, expected);
        QFETCH(bool, owner);

        ProfileFixture f(signedInUser);
        f.answerProfile(answer);
        f.answerBilling(noBilling);
        const auto profile = f.openLoaded();
        QVERIFY(profile);
        // Neither an empty body nor an answer without a user is treated as an error.
        QCOMPARE(profile->errorText(), QString());
        const auto shown = shownBy(*profile);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{shown.name, shown.number, shown.email}), expected);
        QCOMPARE(shown.owner, owner);
    }

    void shownValuesFollowTheAuthState() {
        ProfileFixture f;
        // The empty user object makes every shown value fall back on the auth state, so a change
        // there has to become visible.
        f.answerProfile(R"({"user":{}})");
        f.answerBilling(noBilling);
        const auto profile = f.openLoaded();
        QVERIFY(profile);
        // Attached after the load, so the single change counted below is the one caused by
        // completing the profile.
        QSignalSpy shownChanges(profile.get(), &ProfileViewModel::shownChanged);
        QCOMPARE(profile->displayName(), QString("ann"));

        await(f.auth.completeProfile(0, "Ann", "ann_lee"));
        QCOMPARE(shownChanges.size(), 1);
        // The shown name becomes the new username "ann_lee" and not the "Ann" passed beside it.
        QCOMPARE(profile->displayName(), QString("ann_lee"));
        // Completing the profile leaves the held number as it was.
        QCOMPARE(profile->virtualNumber(), QString("+888"));
    }

    void usernamesKeepTheirOrderAndMarks() {
        ProfileFixture f;
        f.answerProfile(R"({"usernames":[{"username":"ann","is_primary":true},)"
                        R"({"username":"ann_2"},{"is_primary":false},{"username":"x",)"
                        R"("is_primary":null}]})");
        f.answerBilling(noBilling);
        const auto profile = f.openLoaded();
        QVERIFY(profile);
        // Only an explicit true marks a row as primary: an absent, false or null flag does not.
        // The third entry has no username and still keeps its place with an empty name.
        QCOMPARE(usernameRows(*profile), (QStringList{"ann*", "ann_2", "", "x"}));
    }

    // Two kinds of failure. A request that fails names its status, plus the server's message when
    // that is a non-empty text, or "unknown" when no response came. A 200 answer of the wrong
    // shape gives the bare sentence, since its status would explain nothing.
    void aFailedLoadIsDescribed_data() {
        QTest::addColumn<ScriptedHttpServer::Answer>("answer");
        QTest::addColumn<QString>("text");

        // Shortens the rows that differ only in status and body.
        const auto json = [](int status, const QByteArray &body) {
            return ScriptedHttpServer::Answer{.status = status, .body = body};
        };
        QTest::newRow("status with message") << json(500, R"({"message":"Database down"})")
                                             << "Could not load profile (HTTP 500: Database down)";
        QTest::newRow("empty message")
            << json(404, R"({"message":""})") << "Could not load profile (HTTP 404)";
        // A message of another type is ignored and not converted to text, so the 7 does not
        // appear.
        QTest::newRow("message not a text")
            << json(403, R"({"message":7})") << "Could not load profile (HTTP 403)";
        QTest::newRow("body not an object")
            << json(502, "[\"down\"]") << "Could not load profile (HTTP 502)";
        QTest::newRow("no body") << json(503, {}) << "Could not load profile (HTTP 503)";
        // The connection ends without a response, so there is no status to show.
        QTest::newRow("connection dropped")
            << ScriptedHttpServer::Answer{.drop = true} << "Could not load profile (HTTP unknown)";
        QTest::newRow("user not an object")
            << json(200, R"({"user":"ann"})") << "Could not load profile";
        QTest::newRow("usernames not a list")
            << json(200, R"({"usernames":{"username":"ann"}})") << "Could not load profile";
        QTest::newRow("a username not an object")
            << json(200, R"({"usernames":["ann"]})") << "Could not load profile";
        // The flag has to be a JSON boolean; the text "true" is refused and not converted.
        QTest::newRow("is_admin as text")
            << json(200, R"({"user":{"is_admin":"true"}})") << "Could not load profile";
        // A list is refused even when empty, whereas an entirely empty body passes as an answer
        // without a user.
        QTest::newRow("answer is a list") << json(200, "[]") << "Could not load profile";
    }
    void aFailedLoadIsDescribed() {
        QFETCH(ScriptedHttpServer::Answer, answer);
        QFETCH(QString, text);

        ProfileFixture f;
        f.server.script("GET", "/api/v1/users/me", {answer});
        // An active number, so that the last check shows the status was applied after the failed
        // load and not merely requested.
        f.answerBilling(R"({"anon_active":true,"anon_phone":"+777","plan":"monthly"})");
        const auto profile = f.openLoaded();
        QVERIFY(profile);
        QCOMPARE(profile->errorText(), text);
        // The status is asked for all the same.
        QCOMPARE(f.server.calls("GET", "/api/v1/billing/status"), 1);
        QVERIFY(profile->numberActive());
    }

    // The same error reads differently for a load and for a payment. The payment text shows the
    // status only together with a server message: a 409 with "Already active" gives both, while a
    // 500 without a message gives just "Payment failed".
    void failureTextsWithoutAServer_data() {
        QTest::addColumn<RequestError>("error");
        QTest::addColumn<QString>("profileText");
        QTest::addColumn<QString>("paymentText");

        // Returns an optional so that the result fits the last parameter of failure().
        const auto response = [](int status, Json body) {
            return std::optional<HttpResponse>(HttpResponse{status, std::move(body)});
        };
        QTest::newRow("connect time-out")
            << failure(RequestErrorKind::connectTimeout) << "Could not load profile (HTTP unknown)"
            << "Payment failed";
        QTest::newRow("refused with message")
            << failure(RequestErrorKind::badStatus, response(409, {{"message", "Already active"}}))
            << "Could not load profile (HTTP 409: Already active)"
            << "Payment failed (HTTP 409): Already active";
        QTest::newRow("refused, message empty")
            << failure(RequestErrorKind::badStatus, response(400, {{"message", ""}}))
            << "Could not load profile (HTTP 400)"
            << "Payment failed";
        QTest::newRow("refused, no message")
            << failure(RequestErrorKind::badStatus, response(500, {{"error", "x"}}))
            << "Could not load profile (HTTP 500)"
            << "Payment failed";
        // The body is the plain JSON text "message", not an object with that key, so no message
        // may be read from it.
        QTest::newRow("refused, text body")
            << failure(RequestErrorKind::badStatus, response(500, "message"))
            << "Could not load profile (HTTP 500)"
            << "Payment failed";
    }
    void failureTextsWithoutAServer() {
        QFETCH(RequestError, error);
        QFETCH(QString, profileText);
        QFETCH(QString, paymentText);

        QCOMPARE(ProfileViewModel::describeError(error), profileText);
        QCOMPARE(ProfileViewModel::paymentErrorText(error), paymentText);
        // An exception other than RequestError gets the bare sentence, and its own text "store" is
        // not shown to the user.
        const std::runtime_error other("store");
        QCOMPARE(ProfileViewModel::describeError(other), QString("Could not load profile"));
        QCOMPARE(ProfileViewModel::paymentErrorText(other), QString("Payment failed"));
    }

    void aTimeOutShowsUnknownAndRetryReloads() {
        // The short time-outs let the held first request fail quickly. The second scripted answer
        // then serves the retry.
        ProfileFixture f(ProfileFixture::regularUser, {2000ms, 300ms});
        f.server.script("GET", "/api/v1/users/me",
                        {{.hold = true}, {.body = R"({"user":{"display_name":"Ann Lee"}})"}});
        f.answerBilling(noBilling);
        const auto profile = f.openLoaded();
        QVERIFY(profile);
        QCOMPARE(profile->errorText(), QString("Could not load profile (HTTP unknown)"));

        QList<LoadState> bodies;
        // Records a state only when it differs from the last one, because the signal may come more
        // than once for the same state: Loading, Loading, Ready is kept as Loading, Ready.
        connect(profile.get(), &ProfileViewModel::bodyChanged, profile.get(), [&] {
            if (bodies.isEmpty() || bodies.last() != profile->body())
                bodies.append(profile->body());
        });
        // retry() switches to Loading and clears the old error before it returns, which is why the
        // next two checks do not wait.
        profile->retry();
        QCOMPARE(profile->body(), LoadState::Loading);
        QCOMPARE(profile->errorText(), QString());
        QTRY_COMPARE(profile->body(), LoadState::Ready);
        QCOMPARE(bodies, (QList<LoadState>{LoadState::Loading, LoadState::Ready}));
        QCOMPARE(profile->errorText(), QString());
        QCOMPARE(profile->displayName(), QString("Ann Lee"));
        QCOMPARE(f.server.calls("GET", "/api/v1/users/me"), 2);
        // A retry repeats the whole load, including the billing status. That request may still be
        // on its way when the body is ready, so it is awaited.
        QTRY_COMPARE(f.server.calls("GET", "/api/v1/billing/status"), 2);
    }

    void addingAUsername_data() {
        QTest::addColumn<QVariant>("typed"); // null: the dialog is dismissed
        QTest::addColumn<ScriptedHttpServer::Answer>("answer");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("notice");

        const ScriptedHttpServer::Answer ok{.body = R"({"status":"ok"})"};
        // Spaces and tabs around the name are removed before sending, and the notice shows the
        // trimmed name.
        QTest::newRow("trimmed") << QVariant(" ann_2 \t") << ok
                                 << QByteArray(R"({"username":"ann_2"})")
                                 << "Username @ann_2 added";
        // The notice puts its own "@" before the name, so a typed one appears doubled.
        QTest::newRow("typed @ is kept")
            << QVariant("@ann_2") << ok << QByteArray(R"({"username":"@ann_2"})")
            << "Username @@ann_2 added";
        QTest::newRow("refused with the server's message")
            << QVariant("ann_2")
            << ScriptedHttpServer::Answer{.status = 403,
                                          .body = R"({"message":"Only one username is allowed"})"}
            << QByteArray(R"({"username":"ann_2"})") << "Only one username is allowed";
        // A 200 is not enough: the body has to say "ok", otherwise the general failure text is
        // shown.
        QTest::newRow("status not ok")
            << QVariant("ann_2") << ScriptedHttpServer::Answer{.body = R"({"status":"no"})"}
            << QByteArray(R"({"username":"ann_2"})") << "Could not add username";
        // Blank input trims to nothing and ends like a dismissed dialog, with no request and no
        // notice.
        QTest::newRow("blank") << QVariant("   ") << ok << QByteArray() << QString();
        QTest::newRow("dismissed") << QVariant() << ok << QByteArray() << QString();
    }
    void addingAUsername() {
        QFETCH(QVariant, typed);
        QFETCH(ScriptedHttpServer::Answer, answer);
        QFETCH(QByteArray, sent);
        QFETCH(QString, notice);

        ProfileFixture f;
        f.answerProfile(R"({"usernames":[{"username":"ann","is_primary":true}]})");
        f.answerBilling(noBilling);
        f.server.script("POST", "/api/v1/users/usernames", {answer});
        const auto profile = f.openLoaded();
        QVERIFY(profile);
        QSignalSpy notices(profile.get(), &ProfileViewModel::messageShown);
        // Connected before addUsername() is called, because the dialog is requested during that
        // call and the signal would otherwise be missed.
        connect(profile.get(), &ProfileViewModel::usernameDialogRequested, this, [&] {
            // Answered later, as a user would.
            QTimer::singleShot(10, profile.get(), [&profile, typed] {
                // A null QVariant means dismissed, while an empty or blank text would still be an
                // answer.
                if (typed.isNull())
                    profile->dismissUsername();
                else
                    profile->answerUsername(typed.toString());
            });
        });
        // Success is read from the expected notice: "Username @ann_2 added" starts this way,
        // "Could not add username" does not.
        const bool added = notice.startsWith("Username");
        // Replaces the first answer, which openLoaded() has already used, so the new name can only
        // come from the reload.
        if (added)
            f.answerProfile(R"({"usernames":[{"username":"ann","is_primary":true},)"
                            R"({"username":"ann_2"}]})");

        profile->addUsername();
        // Nothing signals the end of a flow that does nothing, so the test waits 100 ms, well past
        // the 10 ms of the simulated answer, and then checks that nothing was sent or shown.
        if (notice.isEmpty()) {
            QTest::qWait(100);
            QCOMPARE(f.server.calls("POST", "/api/v1/users/usernames"), 0);
            QCOMPARE(notices.size(), 0);
            return;
        }
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), notice);
        // value(0) gives an empty request when none was received, so the comparison fails instead
        // of reading past the end of the list.
        QCOMPARE(f.server.received("POST", "/api/v1/users/usernames").value(0).body, sent);
        // Only a success reloads the account, and its notice follows the reload.
        QCOMPARE(f.server.calls("GET", "/api/v1/users/me"), added ? 2 : 1);
        // The rows come from the reloaded account and not from the typed text, so typing "@ann_2"
        // still ends with the scripted "ann_2". After a failure the first list stays.
        QCOMPARE(usernameRows(*profile),
                 (added ? QStringList{"ann*", "ann_2"} : QStringList{"ann*"}));
    }

    void aClosedViewDropsTheOpenDialogsFlow() {
        ProfileFixture f;
        f.answerProfile("{}");
        f.answerBilling(noBilling);
        // Not const, unlike in the other tests, because the view model is destroyed below while
        // its question is still open.
        auto profile = f.openLoaded();
        QVERIFY(profile);
        QSignalSpy asked(profile.get(), &ProfileViewModel::usernameDialogRequested);
        profile->addUsername();
        // The request for the dialog has gone out by the time addUsername() returns, so the flow
        // is now waiting for an answer.
        QCOMPARE(asked.size(), 1);
        profile.reset();
        // The flow hears nothing and stops without touching the view model.
        QTest::qWait(50);
        QCOMPARE(f.server.calls("POST", "/api/v1/users/usernames"), 0);
    }

    // At quit the services go first, the view model later through its deferred deletion: the
    // load cancelled by the closing client must not go on to ask for the billing status.
    void aLoadCancelledAtQuitAsksNothingMore() {
        ProfileFixture f;
        f.server.script("GET", "/api/v1/users/me", {{.hold = true}});
        f.answerBilling(noBilling);
        // A client and an API of the test's own, so they can be destroyed while the fixture's
        // other services live on.
        auto client = std::make_unique<HttpClient>(f.storage, f.server.url());
        auto api = std::make_unique<ApiClient>(*client);
        ProfileViewModel profile(f.auth, *api, f.router, f.notifications);
        // The load starts with the construction of the view model. Waiting until the request has
        // arrived makes sure that it is under way when the client goes.
        QTRY_COMPARE(f.server.calls("GET", "/api/v1/users/me"), 1);

        // The API goes first because it was built on a reference to the client.
        api.reset();
        client.reset();
        // Gives the cancelled load time to continue, since a wrong follow-up request would come
        // only after a turn of the event loop.
        QTest::qWait(100);
        QCOMPARE(f.server.calls("GET", "/api/v1/billing/status"), 0);
        // A payment asked for after the services went sends nothing either.
        profile.pay(QStringLiteral("monthly"));
        // No plan is marked as being paid, so no row would be left waiting for an answer that
        // cannot come.
        QCOMPARE(profile.payingPlan(), QString());
    }

    // An empty value is copied like any other: it replaces the clipboard's content and gives the
    // same notice.
    void copyingPutsTheValueOnTheClipboard_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("number") << "+888";
        QTest::newRow("empty") << "";
    }
    void copyingPutsTheValueOnTheClipboard() {
        QFETCH(QString, value);

        ProfileFixture f;
        f.answerProfile("{}");
        f.answerBilling(noBilling);
        const auto profile = f.openLoaded();
        QVERIFY(profile);
        // A known earlier text, without which the empty row could pass although nothing was
        // copied.
        QGuiApplication::clipboard()->setText("before");
        QSignalSpy notices(profile.get(), &ProfileViewModel::messageShown);
        profile->copy(value);
        QCOMPARE(QGuiApplication::clipboard()->text(), value);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QString("Copied to clipboard"));

        // The payment link goes on the clipboard without a notice.
        profile->copyLink("https://pay.example.org/p/1");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("https://pay.example.org/p/1"));
        // Still the single notice from copy(), so copyLink() added none.
        QCOMPARE(notices.size(), 1);
    }
};

// The clipboard needs a GUI application object, which this macro creates when the test is built
// with the GUI module.
QTEST_MAIN(ProfileScreenTest)
#include "test_profile_view_model.moc"
