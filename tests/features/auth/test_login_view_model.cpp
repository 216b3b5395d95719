/*
 * Checks how an email address gets from the login view to the request-code call and on to the code
 * view. The first tests drive LoginViewModel directly with a scripted server, a router and a store
 * that can be made to fail; the last two start the whole app and use only the keyboard for input.
 * In both, sendCode() checks the address at once, marks the model as sending, and navigates or
 * shows a message when the answer comes.
 */
#include "auth_fixture.h"
#include "features/auth/login_view_model.h"
#include "support/app_fixture.h"

#include <QSignalSpy>

class LoginScreenTest : public QObject {
    Q_OBJECT

private slots:
    void addressesAreCheckedBeforeAnythingIsSent_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");

        // Surrounding blanks, the tab included, are trimmed and do not make an address invalid.
        QTest::newRow("blanks around a valid address") << " \tann@example.org  " << true;
        QTest::newRow("no point after the @") << "ann@example" << false;
        QTest::newRow("two @") << "ann@lee@example.org" << false;
        QTest::newRow("blank inside") << "ann lee@example.org" << false;
        // This row and the next two use whitespace outside ASCII, so a check that looks only for
        // the plain space and tab would let them through.
        QTest::newRow("no-break space inside")
            << QString::fromUtf8("ann\u00a0lee@example.org") << false;
        QTest::newRow("em space inside") << QString::fromUtf8("ann@exam\u2003ple.org") << false;
        QTest::newRow("line separator inside")
            << QString::fromUtf8("ann@example.\u2028org") << false;
        QTest::newRow("tab inside") << "ann@example.\torg" << false;
        QTest::newRow("nothing before the @") << "@example.org" << false;
        // Only blanks, which leaves nothing after trimming.
        QTest::newRow("empty") << "  " << false;
    }
    void addressesAreCheckedBeforeAnythingIsSent() {
        QFETCH(QString, typed);
        QFETCH(bool, valid);

        AuthFixture f;
        f.server.script("POST", "/api/v1/auth/request-code", {{.body = "{}"}});
        f.router.go("/login");
        LoginViewModel login(f.auth, f.router);
        login.setEmail(typed);
        login.sendCode();

        if (!valid) {
            QCOMPARE(login.emailError(), QString("Enter a valid email address"));
            // The refusal is complete when sendCode() returns: the error is set and sending never
            // starts.
            QVERIFY(!login.sending());
            // There is no event to wait for when nothing should happen, so the loop runs for 50 ms
            // to let a wrongly sent request reach the server before the count is read.
            QTest::qWait(50);
            QCOMPARE(f.server.received().size(), 0);
            return;
        }
        QVERIFY(login.emailError().isEmpty());
        QVERIFY(login.sending());
        QTRY_COMPARE(f.router.currentLocation(), QString("/login/code"));
        QVERIFY(!login.sending());
        // The code view is pushed on top of the login view, so going back returns to the address.
        QCOMPARE(f.router.locations(), QStringList({"/login", "/login/code"}));
        // The code view receives the trimmed address, the same text that goes to the server below.
        QCOMPARE(f.router.currentExtra(), QVariant("ann@example.org"));
        QCOMPARE(f.server.received().last().body,
                 QByteArray(R"({"email":"ann@example.org","mode":"login"})"));
    }

    void aCorrectedAddressClearsTheMessageAndRegisteringTravels() {
        AuthFixture f;
        f.server.script("POST", "/api/v1/auth/request-code", {{.body = "{}"}});
        LoginViewModel login(f.auth, f.router);
        // Without an "@" this is refused, which leaves an error for the next steps to clear.
        login.setEmail("ann");
        login.sendCode();
        QVERIFY(!login.emailError().isEmpty());

        login.setRegistering(true);
        login.setEmail("ann@example.org");
        QVERIFY(!login.emailError().isEmpty()); // only sending checks the address
        login.sendCode();
        QVERIFY(login.emailError().isEmpty());
        QTRY_COMPARE(f.router.currentLocation(), QString("/login/code"));
        QCOMPARE(f.server.received().last().body,
                 QByteArray(R"({"email":"ann@example.org","mode":"register"})"));
        // The mode is kept in the auth state as well as sent, so it is still known after the login
        // view is left.
        QCOMPARE(f.auth.state().mode, AuthMode::registration);
    }

    void oneRequestAtATimeAndAFailureIsShown() {
        AuthFixture f;
        // The 200ms delay keeps the first request open across both sendCode() calls, so the second
        // one meets a model that is already sending.
        f.server.script(
            "POST", "/api/v1/auth/request-code",
            {{.status = 409, .body = R"({"message":"Email already registered"})", .delay = 200ms}});
        f.router.go("/login");
        LoginViewModel login(f.auth, f.router);
        QSignalSpy messages(&login, &LoginViewModel::messageShown);
        login.setEmail("ann@example.org");
        login.sendCode();
        login.sendCode();
        QVERIFY(login.sending());

        QTRY_VERIFY(!login.sending());
        // The second call was dropped, not queued: even after the first has finished, the server
        // has seen one request.
        QCOMPARE(f.server.calls("POST", "/api/v1/auth/request-code"), 1);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QString("Email already registered"));
        // A refused request does not navigate, so the user stays where the address can be changed.
        QCOMPARE(f.router.locations(), QStringList{"/login"});
    }

    void aFailingStoreDoesNotLeaveTheViewBusy() {
        AuthFixture f;
        LoginViewModel login(f.auth, f.router);
        QSignalSpy messages(&login, &LoginViewModel::messageShown);
        // The store fails before the first call, so the error comes from storage and not from an
        // answer of the server.
        f.store->setFailing(true);
        login.setEmail("ann@example.org");
        login.sendCode();
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY(messages[0][0].toString().startsWith("Secure storage error: "));
        // Sending has to end on this path too, because sendCode() does nothing while it is set and
        // the user could not try again.
        QVERIFY(!login.sending());
    }

    void viewFollowsTheModeAndTheKeyboard() {
        ScriptedHttpServer server;
        AppFixture app(server.url());
        QVERIFY(app.start());
        auto *email = app.field("emailField");
        auto *help = app.find("helpLine");
        auto *button = app.find("sendButton");
        QVERIFY(email && help && button);

        QVERIFY(email->hasActiveFocus());
        QCOMPARE(help->property("text").toString(),
                 QString("Enter your email and we will send you a 6-digit login code."));
        QCOMPARE(button->property("text").toString(), QString("Log in"));

        // Back from the field reaches the "Register" segment; Space selects it.
        QTest::keyClick(app.window, Qt::Key_Backtab);
        QCOMPARE(app.focusedName(), QString("Register"));
        QTest::keyClick(app.window, Qt::Key_Space);
        QCOMPARE(help->property("text").toString(),
                 QString("We will send you a 6-digit code to this address and create your "
                         "account."));
        QCOMPARE(button->property("text").toString(), QString("Create account"));
        // The focus order is the "Register" segment, the field, then the button. The button is
        // found here under its new text, so its accessible name follows the mode.
        QTest::keyClick(app.window, Qt::Key_Tab);
        QVERIFY(email->hasActiveFocus());
        QTest::keyClick(app.window, Qt::Key_Tab);
        QCOMPARE(app.focusedName(), QString("Create account"));
        QCOMPARE(app.unnamedControls(), QStringList());
    }

    void enterSendsTheTypedAddressWhileTheButtonWaits() {
        ScriptedHttpServer server;
        server.script("POST", "/api/v1/auth/request-code", {{.body = "{}", .delay = 300ms}});
        AppFixture app(server.url());
        QVERIFY(app.start());
        auto *email = app.find("emailField");
        auto *button = app.find("sendButton");

        // There is no point after the "@" yet, so Enter shows the error and sends nothing.
        app.type("ann@example");
        QTest::keyClick(app.window, Qt::Key_Return);
        QCOMPARE(email->property("errorText").toString(), QString("Enter a valid email address"));

        app.type(".org ");
        QTest::keyClick(app.window, Qt::Key_Return);
        // The 300ms answer is still pending, so the button is disabled; its accessible name must
        // nevertheless stay readable.
        QVERIFY(!button->isEnabled());
        QCOMPARE(AppFixture::accessibleName(button), QString("Log in"));
        QTRY_COMPARE(app.router().currentLocation(), QString("/login/code"));
        QCOMPARE(server.received().last().body,
                 QByteArray(R"({"email":"ann@example.org","mode":"login"})"));
        QTRY_COMPARE(app.find("addressLine")->property("text").toString(),
                     QString("ann@example.org"));

        // Back on the login view the address is still there.
        app.router().back();
        QTRY_COMPARE(app.router().currentLocation(), QString("/login"));
        QCOMPARE(app.field("emailField")->property("text").toString(), QString("ann@example.org "));
        // The finished request must not leave the button disabled when the view is shown again.
        QVERIFY(app.find("sendButton")->isEnabled());
    }
};

QTEST_MAIN(LoginScreenTest)
#include "test_login_view_model.moc"
