/*
 * Drives the code-entry view model against a scripted HTTP server, then the whole view through
 * simulated keys and the clipboard. The view model tests build a CodeViewModel on the fixture's
 * auth and router, and those that need an earlier request call codeRequested() first. They then
 * watch its countdown, code and messages. Answers arrive through the event loop, so a plain check
 * right after a call covers what changes inside that call, while a QTRY_ check waits for what the
 * answer brings.
 */
#include "auth_fixture.h"
#include "features/auth/code_view_model.h"
#include "support/app_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

class CodeScreenTest : public QObject {
    Q_OBJECT

private slots:
    void countdownStepsToZeroThenAResendRestartsIt() {
        AuthFixture f;
        f.codeRequested("ann@example.org", AuthMode::registration);
        // The last argument is the length of one countdown step: at 5ms the 60 steps take about
        // 300 ms instead of a minute.
        CodeViewModel code(f.auth, f.router, "ann@example.org", 5ms);
        QList<int> seen;
        // Connected after construction, so the starting 60 is not recorded and the first entry is
        // 59.
        connect(&code, &CodeViewModel::countdownChanged, &code,
                [&] { seen.append(code.countdown()); });
        QCOMPARE(code.countdown(), 60);

        code.resend(); // still counting: nothing is asked
        QTRY_COMPARE(code.countdown(), 0);
        QList<int> steps;
        // The expected run is 59, 58 and so on down to 0, 60 values with none repeated, which also
        // shows that the early resend did not restart the count.
        for (int left = 59; left >= 0; --left)
            steps.append(left);
        QCOMPARE(seen, steps);

        QSignalSpy messages(&code, &CodeViewModel::messageShown);
        code.resend();
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QString("Code sent"));
        // Indexes 0 to 59 hold the first run, so index 60 is the restart announcing itself. If
        // nothing was recorded, mid() gives an empty list and the comparison fails without reading
        // out of range.
        QCOMPARE(seen.mid(60, 1), QList<int>{60});
        // One request comes from codeRequested() and one from the second resend; had the resend
        // during the count gone out, this would be 3.
        QCOMPARE(f.server.calls("POST", "/api/v1/auth/request-code"), 2);
        // The view model was given only the address, so the mode has to come from the earlier
        // request held by auth; registration is sent as "register".
        QCOMPARE(f.server.received().last().body,
                 QByteArray(R"({"email":"ann@example.org","mode":"register"})"));
        QTRY_COMPARE(code.countdown(), 0);
    }

    void aRefusedResendLeavesTheButtonReady() {
        AuthFixture f;
        f.codeRequested();
        CodeViewModel code(f.auth, f.router, "ann@example.org", 1ms);
        // The count has to reach 0 first, because a resend while it runs is ignored and would give
        // no message.
        QTRY_COMPARE(code.countdown(), 0);
        // Logging out ends the sign-in under way, so the resend is refused. The countdown must
        // then stay at 0 instead of restarting, so that the user can try again.
        await(f.auth.logout());
        QSignalSpy messages(&code, &CodeViewModel::messageShown);
        code.resend();
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QString("Session expired, enter your email again"));
        QCOMPARE(code.countdown(), 0);
    }

    void onlyDigitsAreKeptAndTheSixthVerifies_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("kept");

        QTest::newRow("letters and signs") << "1a2-3 "
                                           << "123";
        QTest::newRow("five digits") << "12345"
                                     << "12345";
        QTest::newRow("six digits") << "123456"
                                    << "123456";
        // Digits after the sixth are dropped, and the six that remain are still submitted.
        QTest::newRow("seven digits") << "1234567"
                                      << "123456";
        QTest::newRow("six among signs") << "12-34 56"
                                         << "123456";
        // These are digits by Unicode, and QChar::isDigit() accepts them; the row requires that
        // only ASCII 0 to 9 count.
        QTest::newRow("other scripts' digits") << "١٢٣٤٥٦"
                                               << "";
    }
    void onlyDigitsAreKeptAndTheSixthVerifies() {
        QFETCH(QString, edit);
        QFETCH(QString, kept);

        AuthFixture f;
        f.codeRequested();
        // A refusal lets verification end without leaving for another view, so the same checks
        // serve every row.
        f.server.script("POST", "/api/v1/auth/verify-code", {{.status = 401}});
        CodeViewModel code(f.auth, f.router, "ann@example.org");
        code.editCode(edit);
        QCOMPARE(code.code(), kept);
        // The flag is set inside editCode(), before any answer. With fewer than six digits it
        // never rises, and the wait below passes at once.
        QCOMPARE(code.verifying(), kept.size() == 6);
        QTRY_VERIFY(!code.verifying());
        QCOMPARE(f.server.calls("POST", "/api/v1/auth/verify-code"), kept.size() == 6 ? 1 : 0);
    }

    void aRefusedCodeEmptiesTheFieldAndTheCountdownRunsOn() {
        AuthFixture f;
        f.codeRequested();
        // The 150ms delay keeps the first verification open while the second edit arrives. At 40ms
        // a step, about three steps pass meanwhile, so the countdown is already under 60 when the
        // answer comes.
        f.server.script("POST", "/api/v1/auth/verify-code",
                        {{.status = 401, .body = R"({"message":"Wrong code"})", .delay = 150ms}});
        CodeViewModel code(f.auth, f.router, "ann@example.org", 40ms);
        QSignalSpy messages(&code, &CodeViewModel::messageShown);

        code.editCode("123456");
        QVERIFY(code.verifying());
        code.editCode("654321"); // the field is disabled meanwhile; nothing more is sent
        QTRY_VERIFY(!code.verifying());
        QCOMPARE(f.server.calls("POST", "/api/v1/auth/verify-code"), 1);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QString("Wrong code"));
        QCOMPARE(code.code(), QString());
        QVERIFY(code.countdown() < 60);
        // A further drop after the refusal shows that the timer is still running, not merely that
        // it ran during the request.
        const auto left = code.countdown();
        QTRY_VERIFY(code.countdown() < left);
        QCOMPARE(f.router.depth(), 0);
    }

    void anAcceptedCodeGoesWhereTheVerificationSays() {
        AuthFixture f;
        f.codeRequested();
        f.server.script("POST", "/api/v1/auth/verify-code",
                        {{.body = AuthFixture::verification()}});
        // Two views are stacked first, so the single location expected below proves that
        // acceptance replaces the whole stack and leaves no way back to the code view.
        f.router.go("/login");
        f.router.push("/login/code", QString("ann@example.org"));
        CodeViewModel code(f.auth, f.router, "ann@example.org");
        code.editCode("123456");
        QTRY_COMPARE(f.router.locations(), QStringList{"/profile-setup"});
    }

    void aFailingStoreLeavesTheFieldUsable() {
        AuthFixture f;
        f.codeRequested();
        CodeViewModel code(f.auth, f.router, "ann@example.org");
        QSignalSpy messages(&code, &CodeViewModel::messageShown);
        // Switched on only after codeRequested(), so the request succeeds and the failure falls on
        // the verification.
        f.store->setFailing(true);
        code.editCode("123456");
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY(messages[0][0].toString().startsWith("Secure storage error: "));
        QVERIFY(!code.verifying());
        QCOMPARE(code.code(), QString());
    }

    void addressPrefersTheServersEcho_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("passed");
        QTest::addColumn<QString>("address");

        QTest::newRow("echoed") << QByteArray(R"({"email":"ann@example.org"})") << "Ann@Example.org"
                                << "ann@example.org";
        QTest::newRow("empty echo") << QByteArray(R"({"email":""})") << "Ann@Example.org"
                                    << "Ann@Example.org";
        QTest::newRow("no echo") << QByteArray("{}") << "Ann@Example.org"
                                 << "Ann@Example.org";
        // The request below still names an address, yet the result is empty: the fallback is the
        // address passed to the view model, not the one requested.
        QTest::newRow("neither") << QByteArray("{}") << ""
                                 << "";
    }
    void addressPrefersTheServersEcho() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, passed);
        QFETCH(QString, address);

        AuthFixture f;
        f.server.script("POST", "/api/v1/auth/request-code", {{.body = answer}});
        // Built before the request, so the view model has to pick up the echo from a later change
        // of state.
        CodeViewModel code(f.auth, f.router, passed);
        QSignalSpy changes(&code, &CodeViewModel::addressChanged);
        QVERIFY(await(f.auth.requestCode("Ann@Example.org", AuthMode::login)).route);
        QCOMPARE(code.address(), address);
        // The signal comes once per answer, even in the rows where the address text stays the
        // same.
        QCOMPARE(changes.size(), 1);
    }

    void viewFiltersTypingAndPastingAndSubmitsTheSixthDigit() {
        ScriptedHttpServer server;
        server.script("POST", "/api/v1/auth/request-code", {{.body = "{}"}});
        // The delay leaves time to see the field disabled before the refusal enables it again.
        server.script("POST", "/api/v1/auth/verify-code", {{.status = 401, .delay = 300ms}});
        AppFixture app(server.url());
        QVERIFY(app.start());
        QVERIFY(await(app.auth().requestCode("ann@example.org", AuthMode::login)).route);
        app.router().push("/login/code", QString("ann@example.org"));
        auto *field = app.find("codeField");
        auto *resend = app.find("resendButton");
        QVERIFY(field && resend);

        QVERIFY(field->hasActiveFocus());
        QCOMPARE(app.find("addressLine")->property("text").toString(), QString("ann@example.org"));
        QCOMPARE(resend->property("text").toString(), QString("Resend code in 60s"));
        QVERIFY(!resend->isEnabled());
        QCOMPARE(app.unnamedControls(), QStringList());

        app.type("1a2-b3");
        QCOMPARE(field->property("text").toString(), QString("123"));
        app.type("456");
        QCOMPARE(field->property("text").toString(), QString("123456"));
        QVERIFY(!field->isEnabled());
        QTRY_VERIFY(field->isEnabled());
        QCOMPARE(field->property("text").toString(), QString());
        // The scripted 401 has no body, so the notice is the client's own text and not a message
        // from the server.
        QCOMPARE(app.notice(), QString("Invalid or expired code"));
        QVERIFY(field->hasActiveFocus());

        // Filtering has to come before cutting to length: the digits are 9876543 and the first six
        // are 987654, whereas cutting the raw text to six characters first would leave only 9876.
        QGuiApplication::clipboard()->setText("98 76 54 3");
        QTest::keyClick(app.window, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->property("text").toString(), QString("987654"));
        QVERIFY(!field->isEnabled());
        // One call came from typing and one from pasting; the wait is needed because the field is
        // disabled before the request reaches the server.
        QTRY_COMPARE(server.calls("POST", "/api/v1/auth/verify-code"), 2);
        QCOMPARE(server.received().last().body,
                 QByteArray(R"({"email":"ann@example.org","code":"987654"})"));
    }
};

// A class with Q_OBJECT in a source file needs its generated moc code included here, or the test
// does not link.
QTEST_MAIN(CodeScreenTest)
#include "test_code_view_model.moc"
