/*
 * Drives the whole app against a started test server through one purchase: a stored session opens
 * the profile, a second username is refused, a number is paid for on the server's own page, and
 * the user logs out. The steps form one chain, each relying on the state left by the one before.
 * Clicks and keys go through the window, while the view model is read to learn when the app has
 * caught up.
 */
#include "features/profile/profile_view_model.h"
#include "support/app_fixture.h"
#include "tab_to.h"
#include "test_server.h"

#include <QRegularExpression>

using olvista::test::TestServer;

class ProfileEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void aVirtualNumberIsBoughtThroughThePaymentPage();
};

void ProfileEndToEndTest::aVirtualNumberIsBoughtThroughThePaymentPage() {
    // The later steps need a payment that ends on a linked page instead of being confirmed at
    // once.
    TestServer server({"--payments", "link"});
    QVERIFY(server.started());
    const auto ann = server.signIn(QStringLiteral("ann@example.org"), QStringLiteral("ann_lee"));
    QVERIFY(!ann.access.isEmpty());

    AppFixture app(QUrl(server.origin()));
    // The session must be in the store before start, so that the app comes up signed in and can
    // open the profile directly.
    app.store->setEntry("access_token", ann.access);
    app.store->setEntry("refresh_token", ann.refresh);
    app.store->setEntry("user_id", ann.userId);
    QVERIFY(app.start());
    app.router().push("/profile");
    // The cast gives null if the route holds another view model, and QPointer turns null once the
    // object is destroyed.
    QPointer profile = qobject_cast<ProfileViewModel *>(app.router().currentViewModel());
    QVERIFY(profile);
    QTRY_VERIFY(!profile->loading() && !profile->billingLoading());
    QCOMPARE(profile->errorText(), QString());
    QCOMPARE(profile->email(), QString("ann@example.org"));
    QCOMPARE(profile->displayName(), QString("ANN_LEE"));
    QCOMPARE(profile->usernames().size(), 1);
    QTRY_VERIFY(app.find("plan_one_time"));

    // A regular account holds one username: the server's refusal is the notice.
    QList<QString> notices;
    connect(profile, &ProfileViewModel::messageShown, this,
            [&notices](const QString &text) { notices.append(text); });
    auto *usernameDialog = app.view()->findChild<QObject *>("usernameDialog");
    QVERIFY(usernameDialog);
    app.click(app.find("addUsernameButton"));
    // A popup reports opened only after its opening transition; the focus is checked next because
    // typed keys go to whichever control has it.
    QTRY_VERIFY(usernameDialog->property("opened").toBool());
    QTRY_COMPARE(app.focusedName(), QString("Username"));
    app.type("ann_two");
    QTest::keyClick(app.window, Qt::Key_Return);
    // Until its closing transition ends, the dialog's overlay takes the clicks.
    QTRY_VERIFY(!usernameDialog->property("visible").toBool());
    QTRY_COMPARE(notices, QList<QString>{"Regular accounts may hold only one username"});
    QCOMPARE(profile->usernames().size(), 1);

    // Pay on the server's page, as the browser would, while the link dialog is open.
    app.click(app.find("plan_one_time"));
    auto *dialog = app.view()->findChild<QObject *>("paymentDialog");
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    const QUrl link(dialog->property("link").toString());
    // The page is on the test server itself, so the link's path is enough to fetch it.
    QCOMPARE(link.host(), QString("127.0.0.1"));
    const auto page = server.get(link.path());
    QCOMPARE(page.status, 200);
    static const QRegularExpression confirmAction(
        QStringLiteral("<form method=\"post\" action=\"([^\"]+)\""));
    const auto action = confirmAction.match(QString::fromUtf8(page.body));
    QVERIFY2(action.hasMatch(), page.body.constData());
    QCOMPARE(server.request("POST", action.captured(1)).status, 200);
    // The server has the payment now, but the view model keeps its old status until the dialog is
    // closed and the status loaded again.
    QVERIFY(!profile->numberActive());

    // Popups are shown in the window's overlay, outside the view, so the button is searched from
    // the window's content item.
    app.click(AppFixture::findIn(app.window->contentItem(), "paymentDone"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QTRY_VERIFY(profile->numberActive());
    QCOMPARE(profile->planLabel(), QString("Lifetime"));
    const auto number = profile->activeNumber();
    // The server picks the number, so only its prefix is known here; the screen must then show the
    // same text.
    QVERIFY(number.startsWith("+"));
    QTRY_COMPARE(app.find("activeNumberText")->property("text").toString(), number);

    QVERIFY(tabTo(app, "Log out"));
    QTest::keyClick(app.window, Qt::Key_Return);
    // Logging out replaces the whole stack, leaving no profile page to go back to, and empties the
    // store.
    QTRY_COMPARE(app.router().locations(), QStringList{"/login"});
    QVERIFY(app.store->entries().isEmpty());
}

QTEST_MAIN(ProfileEndToEndTest)
#include "test_profile_end_to_end.moc"
