/*
 * Opens the profile view model against a scripted HTTP server and checks how billing answers
 * become card state, notices, dialogs and further requests. Each test scripts its answers before
 * openLoaded, because the first profile and status loads start with the view model. Payments are
 * then started through pay, and payingPlan, the signal spies and the server's request counts show
 * what followed. Because opening costs one request to each of the two GET paths, later counts are
 * compared against that baseline of 1.
 */
#include "profile_fixture.h"

namespace {
// Scripted in each test because openLoaded waits for the profile load to end as well as the
// billing load.
const QByteArray accountAnswer = R"({"user":{"display_name":"Ann"},"usernames":[]})";
const QString confirmedNotice = QStringLiteral("Payment successful. Anon number is now active.");
// Expected when the server accepted the payment but its answer holds neither a confirmation nor a
// usable link; refusals and dropped connections are expected to read "Payment failed" without this
// ending.
const QString tryAgain = QStringLiteral("Payment failed. Try again.");
// Kept out of raw strings: the meta-object compiler takes a "//" inside one for a comment.
const QByteArray linkMember = "\"payment_url\":\"https://pay.example.org/1\"";
} // namespace

// Each test function builds its own fixture, so scripted answers and request counts do not carry
// over from one row to the next.
class ProfileBillingTest : public QObject {
    Q_OBJECT

private slots:
    // The number and label columns are compared only in rows where active is true, so the inactive
    // rows leave them empty.
    void theCardFollowsTheStatus_data() {
        QTest::addColumn<ScriptedHttpServer::Answer>("answer");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("planLabel");

        const auto status = [](const QByteArray &body) {
            return ScriptedHttpServer::Answer{.body = body};
        };
        QTest::newRow("monthly")
            << status(R"({"anon_active":true,"anon_phone":"+1","plan":"monthly"})") << true << "+1"
            << "Monthly subscription";
        QTest::newRow("lifetime")
            << status(R"({"anon_active":true,"anon_phone":"+1","plan":"one_time"})") << true << "+1"
            << "Lifetime";
        // Being active depends on anon_active alone: a missing or unknown plan changes only the
        // label, to "Not activated", and the number is still shown.
        QTest::newRow("active without plan")
            << status(R"({"anon_active":true,"anon_phone":"+1"})") << true << "+1"
            << "Not activated";
        QTest::newRow("unknown plan")
            << status(R"({"anon_active":true,"anon_phone":"+1","plan":"weekly"})") << true << "+1"
            << "Not activated";
        // A missing anon_phone gives an empty number; it does not make the card inactive.
        QTest::newRow("active without number")
            << status(R"({"anon_active":true,"plan":"monthly"})") << true << ""
            << "Monthly subscription";
        // Only the JSON boolean true activates the card. In the first row the text "true" fails
        // although phone and plan are both present, and a body that is empty or a list counts as
        // inactive. The list type is spelled out because nested braces alone give the loop no type
        // to deduce.
        for (const auto &[tag, body] : std::initializer_list<std::pair<const char *, QByteArray>>{
                 {"active as text", R"({"anon_active":"true","anon_phone":"+1","plan":"monthly"})"},
                 {"active missing", R"({"anon_phone":"+1","plan":"monthly"})"},
                 {"not active", R"({"anon_active":false})"},
                 {"empty body", {}},
                 {"list body", "[true]"}})
            QTest::newRow(tag) << status(body) << false << QString() << QString();
        // A refused first load has no earlier status to fall back on, so the card is inactive;
        // aFailedReloadKeepsTheLastStatus covers the case where there is one.
        QTest::newRow("refused") << ScriptedHttpServer::Answer{.status = 500} << false << QString()
                                 << QString();
    }
    void theCardFollowsTheStatus() {
        QFETCH(ScriptedHttpServer::Answer, answer);
        QFETCH(bool, active);
        QFETCH(QString, number);
        QFETCH(QString, planLabel);

        ProfileFixture f;
        f.answerProfile(accountAnswer);
        // Scripted directly, not through answerBilling, because a row may carry an error status as
        // well as a body.
        f.server.script("GET", "/api/v1/billing/status", {answer});
        const auto profile = f.openLoaded();
        // openLoaded returns null when the loads have not ended within 5 seconds, so this check
        // must come before the pointer is used.
        QVERIFY(profile);
        QCOMPARE(profile->numberActive(), active);
        // An inactive number shows the plans: neither number nor label is drawn.
        if (active) {
            QCOMPARE(profile->activeNumber(), number);
            QCOMPARE(profile->planLabel(), planLabel);
        }
        QCOMPARE(profile->payingPlan(), QString());
    }

    // The two scripted answers are used in order: opening takes the active status, the explicit
    // loadBilling gets the 503. The failure must end the loading state without wiping the number.
    void aFailedReloadKeepsTheLastStatus() {
        ProfileFixture f;
        f.answerProfile(accountAnswer);
        f.server.script("GET", "/api/v1/billing/status",
                        {{.body = R"({"anon_active":true,"anon_phone":"+1","plan":"monthly"})"},
                         {.status = 503}});
        const auto profile = f.openLoaded();
        QVERIFY(profile);
        // Attached after opening, so the single expected signal belongs to the failed reload and
        // not to the first load.
        QSignalSpy billingChanges(profile.get(), &ProfileViewModel::billingChanged);
        await(profile->loadBilling());
        QCOMPARE(billingChanges.size(), 1);
        QVERIFY(profile->numberActive());
        QCOMPARE(profile->activeNumber(), QString("+1"));
        QVERIFY(!profile->billingLoading());
    }

    // The load columns count requests on top of those made by opening. A confirmed payment expects
    // 2 more status loads and 1 more profile load, a failed one expects none.
    void eachPaymentAnswerHasItsOutcome_data() {
        QTest::addColumn<ScriptedHttpServer::Answer>("answer");
        QTest::addColumn<QString>("notice");   // empty: the link dialog opens instead
        QTest::addColumn<int>("statusLoads");  // after the payment
        QTest::addColumn<int>("profileLoads"); // after the payment

        const auto ok = [](const QByteArray &body) {
            return ScriptedHttpServer::Answer{.status = 201, .body = body};
        };
        const auto refused = [](int status, const QByteArray &body) {
            return ScriptedHttpServer::Answer{.status = status, .body = body};
        };
        // auto_confirmed wins over a link in the same answer: the notice appears and no dialog
        // opens.
        QTest::newRow("confirmed at once, link ignored")
            << ok(R"({"auto_confirmed":true,)" + linkMember + "}") << confirmedNotice << 2 << 1;
        // A payment status of "succeeded" confirms just as well when auto_confirmed is false.
        QTest::newRow("payment succeeded")
            << ok(R"({"auto_confirmed":false,"payment":{"status":"succeeded"}})") << confirmedNotice
            << 2 << 1;
        // The one status load here comes from closing the dialog, not from the payment answer.
        QTest::newRow("pending with link") << ok(R"({"auto_confirmed":false,)" + linkMember +
                                                 ","
                                                 R"("payment":{"status":"pending"}})")
                                           << QString() << 1 << 0;
        // As with anon_active, the text "true" is no confirmation; with the payment pending and no
        // link there is nothing to go on with.
        QTest::newRow("confirmed as text")
            << ok(R"({"auto_confirmed":"true","payment":{"status":"pending"}})") << tryAgain << 0
            << 0;
        // The word "succeeded" counts only as the status inside a payment object, and an empty
        // link counts as no link.
        QTest::newRow("payment not an object")
            << ok(R"({"payment":"succeeded","payment_url":""})") << tryAgain << 0 << 0;
        QTest::newRow("link not a text") << ok(R"({"payment_url":7})") << tryAgain << 0 << 0;
        QTest::newRow("empty body") << ok({}) << tryAgain << 0 << 0;
        // The HTTP status and the server's text reach the notice only if message is a non-empty
        // text; the next two rows fall back to the plain "Payment failed".
        QTest::newRow("refused with message")
            << refused(409, R"({"message":"The virtual number is already active"})")
            << "Payment failed (HTTP 409): The virtual number is already active" << 0 << 0;
        QTest::newRow("refused, empty message")
            << refused(400, R"({"message":""})") << "Payment failed" << 0 << 0;
        QTest::newRow("refused without message")
            << refused(500, R"({"error":"x"})") << "Payment failed" << 0 << 0;
        QTest::newRow("connection dropped")
            << ScriptedHttpServer::Answer{.drop = true} << "Payment failed" << 0 << 0;
    }
    void eachPaymentAnswerHasItsOutcome() {
        QFETCH(ScriptedHttpServer::Answer, answer);
        QFETCH(QString, notice);
        QFETCH(int, statusLoads);
        QFETCH(int, profileLoads);

        ProfileFixture f;
        f.answerProfile(accountAnswer);
        f.answerBilling(R"({"anon_active":false})");
        f.server.script("POST", "/api/v1/billing/payment", {answer});
        const auto profile = f.openLoaded();
        QVERIFY(profile);
        QSignalSpy notices(profile.get(), &ProfileViewModel::messageShown);
        QSignalSpy dialogs(profile.get(), &ProfileViewModel::paymentDialogRequested);
        // A failed comparison in here returns only from the lambda, but the test is still marked
        // as failed.
        connect(profile.get(), &ProfileViewModel::paymentDialogRequested, this, [&] {
            // The row is free again before the dialog shows.
            QCOMPARE(profile->payingPlan(), QString());
        });

        // pay sets the busy mark before it returns, so the next line can compare without waiting.
        profile->pay("monthly");
        QCOMPARE(profile->payingPlan(), QString("monthly"));
        if (notice.isEmpty()) {
            QTRY_COMPARE(dialogs.size(), 1);
            QCOMPARE(dialogs[0][0].toString(), QString("https://pay.example.org/1"));
            // Opening the dialog must not reload the status: the count is still the 1 from opening
            // the profile.
            QCOMPARE(f.server.calls("GET", "/api/v1/billing/status"), 1);
            profile->closePaymentDialog();
        } else {
            QTRY_COMPARE(notices.size(), 1);
            QCOMPARE(notices[0][0].toString(), notice);
            QCOMPARE(dialogs.size(), 0);
        }
        // For "confirmed at once" this waits for 1 + 2 = 3 status requests, and the next line for
        // 1 + 1 = 2 profile requests.
        QTRY_COMPARE(f.server.calls("GET", "/api/v1/billing/status"), 1 + statusLoads);
        QTRY_COMPARE(f.server.calls("GET", "/api/v1/users/me"), 1 + profileLoads);
        QCOMPARE(profile->payingPlan(), QString());
        // Checked for refused and dropped payments too, since the request reaches the server
        // whatever the answer is.
        QCOMPARE(f.server.received("POST", "/api/v1/billing/payment").value(0).body,
                 QByteArray(R"({"plan":"monthly"})"));
    }

    void onlyThePaidPlanIsBusy() {
        // The first payment is answered after a moment, the second only by its time-out.
        ProfileFixture f(ProfileFixture::regularUser, {2000ms, 1500ms});
        f.answerProfile(accountAnswer);
        f.answerBilling(R"({"anon_active":false})");
        // The first answer has no body and so ends in the try-again notice. Its 300 ms delay
        // leaves time to start the second payment while the first is still waiting.
        f.server.script("POST", "/api/v1/billing/payment",
                        {{.status = 201, .delay = 300ms}, {.hold = true}});
        const auto profile = f.openLoaded();
        QVERIFY(profile);
        QSignalSpy notices(profile.get(), &ProfileViewModel::messageShown);

        profile->pay("one_time");
        profile->pay("one_time"); // the busy row takes no second tap
        profile->pay("weekly");   // not a plan
        QCOMPARE(profile->payingPlan(), QString("one_time"));
        // The first request must have arrived before the next payment starts, or the two scripted
        // answers could go to the wrong payments.
        QTRY_COMPARE(f.server.calls("POST", "/api/v1/billing/payment"), 1);

        // The other plan stays open; its payment keeps the busy mark until its own outcome.
        profile->pay("monthly");
        // payingPlan holds a single plan, so the newer payment takes the mark over from
        // "one_time".
        QCOMPARE(profile->payingPlan(), QString("monthly"));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), tryAgain);
        // The end of the first payment must not clear a mark that now belongs to the second.
        QCOMPARE(profile->payingPlan(), QString("monthly"));
        QTRY_COMPARE(notices.size(), 2);
        QCOMPARE(notices[1][0].toString(), QString("Payment failed"));
        QCOMPARE(profile->payingPlan(), QString());
        // Two requests in all: neither the repeated tap nor "weekly" sent one.
        QCOMPARE(f.server.calls("POST", "/api/v1/billing/payment"), 2);
    }

    // Both bodies would have an effect on an open view: a confirmation reloads status and profile,
    // a link opens the dialog.
    void aClosedViewDropsThePaymentsAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("confirmed") << QByteArray(R"({"auto_confirmed":true})");
        QTest::newRow("link") << "{" + linkMember + "}";
    }
    void aClosedViewDropsThePaymentsAnswer() {
        QFETCH(QByteArray, body);

        ProfileFixture f;
        f.answerProfile(accountAnswer);
        f.answerBilling(R"({"anon_active":false})");
        f.server.script("POST", "/api/v1/billing/payment", {{.body = body, .delay = 200ms}});
        auto profile = f.openLoaded();
        QVERIFY(profile);
        profile->pay("one_time");
        // Destroys the view model while its payment is in flight; the 200 ms delay keeps the
        // answer from coming first.
        profile.reset();
        QTRY_COMPARE(f.server.calls("POST", "/api/v1/billing/payment"), 1);
        // Longer than the answer's delay, so a reload triggered by the late answer would show in
        // the counts below.
        QTest::qWait(400);
        QCOMPARE(f.server.calls("GET", "/api/v1/billing/status"), 1);
        QCOMPARE(f.server.calls("GET", "/api/v1/users/me"), 1);
    }
};

// A Q_OBJECT class defined in a source file needs its generated meta-object code included after
// the class, as the next line does.
QTEST_MAIN(ProfileBillingTest)
#include "test_profile_billing.moc"
