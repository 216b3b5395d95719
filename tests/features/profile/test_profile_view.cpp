/*
 * Drives the profile view in a running program against a scripted HTTP server, checking what is
 * drawn, what the keyboard reaches and which requests are sent. A test builds a ProfileView with
 * the account answer it needs, scripts further routes, and then lets open() start the program and
 * wait for both loads. Answers for a later reload are scripted after the first load and before the
 * action that triggers the reload. Results that arrive over the network or through a dialog
 * transition are awaited with QTRY macros, while direct effects of a key or call are compared at
 * once.
 */
#include "core/notify/notification_settings.h"
#include "features/profile/profile_view_model.h"
#include "support/app_fixture.h"
#include "support/scripted_http_server.h"
#include "tab_to.h"

#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

using namespace std::chrono_literals;

namespace {
// Default billing answer: with no active number the view offers the plans, which the payment tests
// click.
const QByteArray inactive = R"({"anon_active":false})";

// Receives the links the program hands to the browser.
class FakeBrowser : public QObject {
    Q_OBJECT

public:
    // Every scheme a test hands over, so that nothing reaches the machine's real handlers.
    static inline const QStringList schemes{"https", "http", "file", "javascript", "mailto"};

    // The handler is looked up by the slot name "open", so renaming that slot breaks the capture
    // without a compile error.
    FakeBrowser() {
        for (const auto &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // URL handlers are registered for the whole process, so they are taken back here before the
    // next test builds its own browser.
    ~FakeBrowser() override {
        for (const auto &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // Links in order of arrival. Comparing the whole list checks the number of openings as well as
    // the address.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// The program signed in, on the profile view pushed over the conversations list, against a
// scripted server.
struct ProfileView {
    // The answers and tokens have to be in place before the program starts: the tokens make it
    // start signed in, and the routes serve its first requests. A test that scripts one of these
    // routes again replaces the answer given here.
    explicit ProfileView(const QByteArray &account, const QByteArray &billing = inactive) {
        server.script("GET", "/chats", {{.body = "[]"}});
        server.script("GET", "/api/v1/users/me", {{.body = account}});
        server.script("GET", "/api/v1/billing/status", {{.body = billing}});
        app.store->setEntry("access_token", "acc-1");
        app.store->setEntry("refresh_token", "ref-1");
    }

    // The profile on screen with both of its loads done.
    bool open() {
        // Returns false when the program does not start or the wait runs out, so callers wrap it
        // in QVERIFY and stop there.
        if (!app.start())
            return false;
        app.router().push("/profile");
        // The account and the billing status load separately, hence two flags. The view model is
        // tested for null first because another view may still be current, and the card is looked
        // up last because the items have to exist before a test touches them.
        return QTest::qWaitFor([this] {
            auto *profile = viewModel();
            return profile && !profile->loading() && !profile->billingLoading() &&
                   app.find("billingCard");
        });
    }

    // Null while the current view belongs to another view model, since qobject_cast checks the
    // type.
    ProfileViewModel *viewModel() const {
        return qobject_cast<ProfileViewModel *>(app.router().currentViewModel());
    }
    // Popups draw above the view, outside its tree.
    QQuickItem *findAbove(const char *name) const {
        // The search starts at the window's content item, so it also covers what popups draw.
        return AppFixture::findIn(app.window->contentItem(), QLatin1String(name));
    }
    // A popup is drawn elsewhere but is still a QObject child of the view, so findChild reaches it
    // there. It is not a QQuickItem, which is why the result is a plain QObject.
    QObject *dialog(const char *name) const {
        return app.view() ? app.view()->findChild<QObject *>(QLatin1String(name)) : nullptr;
    }
    // "opened" is true only once the opening transition has ended. During a transition both
    // isOpen() and isClosed() are false, so one is not the negation of the other.
    bool isOpen(const char *name) const {
        auto *found = dialog(name);
        return found && found->property("opened").toBool();
    }
    // Closed with its closing transition ended: only then does the view have the keyboard.
    bool isClosed(const char *name) const {
        // A dialog that is not found counts as not closed, so a wrong name makes the test fail
        // instead of passing.
        auto *found = dialog(name);
        return found && !found->property("visible").toBool();
    }
    // The leading :: is needed because this member hides the free function of the same name.
    bool tabTo(const QString &name) const { return ::tabTo(app, name); }

    // Must stay above app: members are initialised in declaration order and app takes the server's
    // address. Destruction runs in reverse, so the server outlives the program that talks to it.
    ScriptedHttpServer server;
    AppFixture app{server.url()};
};

// A missing item yields a visible marker, so a comparison fails with a readable difference instead
// of dereferencing null.
QString textOf(QQuickItem *item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}
} // namespace

class ProfileViewTest : public QObject {
    Q_OBJECT

private slots:
    // Both rows describe the same account apart from is_admin, so any difference in the drawing
    // comes from that flag. The second username is an empty object, to see how a row without name
    // and mark is drawn.
    void theAccountIsDrawn_data() {
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<bool>("owner");

        QTest::newRow("owner") << QByteArray(R"({"user":{"display_name":"ann lee","is_admin":true,)"
                                             R"("anon_phone":"+888"},"usernames":[)"
                                             R"({"username":"ann","is_primary":true},{}]})")
                               << true;
        QTest::newRow("regular") << QByteArray(R"({"user":{"display_name":"ann lee",)"
                                               R"("is_admin":false,"anon_phone":"+888"},)"
                                               R"("usernames":[{"username":"ann",)"
                                               R"("is_primary":true},{}]})")
                                 << false;
    }
    void theAccountIsDrawn() {
        QFETCH(QByteArray, account);
        QFETCH(bool, owner);

        ProfileView view(account);
        QVERIFY(view.open());
        auto &app = view.app;
        QCOMPARE(textOf(app.find("displayName")), QString("ann lee"));
        // The avatar takes the first letter of the name in upper case: "ann lee" gives "A".
        QCOMPARE(textOf(app.find("avatarLetter")), QString("A"));
        // The badge and the note exclude each other: an owner sees the first, a regular user the
        // second.
        QCOMPARE(app.find("ownerBadge")->isVisible(), owner);
        QCOMPARE(app.find("regularNote")->isVisible(), !owner);
        // Looked up inside the tile, because both tiles name their text item "value".
        QCOMPARE(textOf(AppFixture::findIn(app.find("numberTile"), "value")), QString("+888"));
        // No e-mail anywhere: a dash stands for it.
        QCOMPARE(textOf(AppFixture::findIn(app.find("emailTile"), "value")), QString("—"));
        QVERIFY(!app.find("noUsernames")->isVisible());
        QCOMPARE(textOf(AppFixture::findIn(app.find("username_0"), "usernameText")),
                 QString("@ann"));
        QVERIFY(AppFixture::findIn(app.find("username_0"), "primaryMark")->isVisible());
        // The empty username object keeps its row and shows the bare "@" prefix with no name after
        // it.
        QCOMPARE(textOf(AppFixture::findIn(app.find("username_1"), "usernameText")), QString("@"));
        QVERIFY(!AppFixture::findIn(app.find("username_1"), "primaryMark")->isVisible());
        QVERIFY(app.find("plan_one_time")->isVisible());
    }

    // Checks that the view can be used without a mouse: no control lacks an accessible name, and
    // the listed ones can be focused with Tab. The account has no usernames, so the hint for an
    // empty list shows as well.
    void everyControlIsNamedAndReachedWithTab() {
        ProfileView view(R"({"user":{"anon_phone":"+888"}})");
        QVERIFY(view.open());
        QCOMPARE(view.app.unnamedControls(), QStringList());
        QVERIFY(view.app.find("noUsernames")->isVisible());
        // These are accessible names. Those of the plan rows join title, price and renewal terms,
        // so a change to any of these texts has to be repeated here. QVERIFY2 prints the name that
        // was not reached.
        for (const auto *name : {"Copy number", "Copy email", "Lifetime, 200 RUB, Once, forever",
                                 "Monthly, 50 RUB / month, Auto-renews every month", "Add username",
                                 "Show message text in notifications", "Log out"})
            QVERIFY2(view.tabTo(QString::fromUtf8(name)), name);

        // Cleared first, so that text left by an earlier test cannot satisfy the comparison below.
        QGuiApplication::clipboard()->clear();
        QVERIFY(view.tabTo("Copy number"));
        QTest::keyClick(view.app.window, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("+888"));
        QTRY_COMPARE(view.app.notice(), QString("Copied to clipboard"));
    }

    // The switch sets the choice the notices read and follows it when it changes elsewhere.
    void theMessageTextSwitch() {
        ProfileView view(R"({"user":{"anon_phone":"+888"}})");
        QVERIFY(view.open());
        auto &settings = view.app.app.registry()->notificationSettings();
        auto *toggle = view.app.find("showMessageTextSwitch");
        // The test relies on the setting being on at the start; the key press below then turns it
        // off.
        QVERIFY(toggle && toggle->property("checked").toBool());
        QVERIFY(view.tabTo("Show message text in notifications"));
        QTest::keyClick(view.app.window, Qt::Key_Space);
        QVERIFY(!settings.showMessageText());
        // Changed from outside after the user has toggled the switch, which shows that the switch
        // still follows the setting after a key press and not only before the first one.
        settings.setShowMessageText(true);
        QVERIFY(toggle->property("checked").toBool());
    }

    // Goes through the dialog twice: text typed and dismissed with Escape, then text confirmed
    // with Return. The request count at the end covers both passes.
    void aUsernameIsAddedWithTheKeyboard() {
        ProfileView view(R"({"usernames":[{"username":"ann","is_primary":true}]})");
        view.server.script("POST", "/api/v1/users/usernames", {{.body = R"({"status":"ok"})"}});
        QVERIFY(view.open());
        auto &app = view.app;

        QVERIFY(view.tabTo("Add username"));
        QTest::keyClick(app.window, Qt::Key_Return);
        QTRY_VERIFY(view.isOpen("usernameDialog"));
        QTRY_COMPARE(app.focusedName(), QString("Username"));
        app.type("ann_2");
        QTest::keyClick(app.window, Qt::Key_Escape);
        // The next Tab search has to wait for this, because the closing dialog still holds the
        // keyboard.
        QTRY_VERIFY(view.isClosed("usernameDialog"));

        QVERIFY(view.tabTo("Add username"));
        QTest::keyClick(app.window, Qt::Key_Return);
        QTRY_VERIFY(view.isOpen("usernameDialog"));
        // Opened afresh: the dismissed text is gone.
        QTRY_COMPARE(app.focusedName(), QString("Username"));
        // Scripted only now, so the first load saw one username and the reload after the addition
        // sees two.
        view.server.script("GET", "/api/v1/users/me",
                           {{.body = R"({"usernames":[{"username":"ann","is_primary":true},)"
                                     R"({"username":"ann_2"}]})"}});
        // The leading space has to be trimmed: the body checked below holds "ann_2" alone. Had the
        // dismissed text survived, it would turn up in that body too.
        app.type(" ann_2");
        QTest::keyClick(app.window, Qt::Key_Return);
        QTRY_VERIFY(view.isClosed("usernameDialog"));
        QTRY_COMPARE(view.app.notice(), QString("Username @ann_2 added"));
        // One request in all, so the dismissed dialog sent nothing.
        QCOMPARE(view.server.received("POST", "/api/v1/users/usernames").size(), 1);
        QCOMPARE(view.server.received("POST", "/api/v1/users/usernames")[0].body,
                 QByteArray(R"({"username":"ann_2"})"));
        // Compared without waiting, because the notice awaited above appears after the reload has
        // filled the rows.
        QCOMPARE(textOf(AppFixture::findIn(app.find("username_1"), "usernameText")),
                 QString("@ann_2"));
    }

    // Follows a payment from the plan row through the link dialog to the active number. The
    // FakeBrowser is created first, so it is already listening when the link is opened.
    void thePaymentLinkDialog() {
        FakeBrowser browser;
        const QByteArray link = "https://pay.example.org/p/1";
        ProfileView view("{}");
        // A payment that is pending and not confirmed automatically, with a link: this is the
        // answer that brings up the dialog.
        view.server.script("POST", "/api/v1/billing/payment",
                           {{.status = 201,
                             .body = R"({"auto_confirmed":false,"payment_url":")" + link +
                                     R"(","payment":{"status":"pending"}})"}});
        QVERIFY(view.open());
        auto &app = view.app;

        app.click(app.find("plan_one_time"));
        QTRY_VERIFY(view.isOpen("paymentDialog"));
        QCOMPARE(view.dialog("paymentDialog")->property("title").toString(),
                 QString("Complete payment"));
        QCOMPARE(textOf(view.findAbove("paymentLink")), QString::fromUtf8(link));
        // A screen reader reads the link itself, not only its name.
        auto *accessible = QAccessible::queryAccessibleInterface(view.findAbove("paymentLink"));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QString("Payment link"));
        QCOMPARE(accessible->text(QAccessible::Value), QString::fromUtf8(link));
        // Assistive tools can read a text through its text interface as well as through the value,
        // so both have to give the whole link.
        QVERIFY(accessible->textInterface());
        QCOMPARE(
            accessible->textInterface()->text(0, accessible->textInterface()->characterCount()),
            QString::fromUtf8(link));
        // "Done" has the keyboard; Tab reaches the others.
        QTRY_COMPARE(app.focusedName(), QString("Done"));
        QVERIFY(view.tabTo("Payment link"));
        QVERIFY(view.tabTo("Copy link"));
        QVERIFY(view.tabTo("Open in browser"));
        QTest::keyClick(app.window, Qt::Key_Return);
        // The list has exactly one entry, so a single key press opens the link once.
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(QString::fromUtf8(link))});
        // Opening the link leaves the dialog up, since the user still has to come back and close
        // it.
        QVERIFY(view.isOpen("paymentDialog"));

        // Paid in the browser meanwhile: closing the dialog shows the number as active.
        view.server.script(
            "GET", "/api/v1/billing/status",
            {{.body = R"({"anon_active":true,"anon_phone":"+111","plan":"one_time"})"}});
        // The new status had to be scripted before this, because closing the dialog is what asks
        // for it again.
        QVERIFY(view.tabTo("Done"));
        QTest::keyClick(app.window, Qt::Key_Return);
        QTRY_VERIFY(view.isClosed("paymentDialog"));
        // Null is checked on every try, so the wait also covers an item that does not exist yet.
        QTRY_VERIFY(app.find("activeNumber") && app.find("activeNumber")->isVisible());
        // The number comes from the billing status: the account answer in this test is an empty
        // object and holds none.
        QCOMPARE(textOf(app.find("activeNumberText")), QString("+111"));
        QCOMPARE(textOf(app.find("planLabel")), QString("Lifetime"));
        QVERIFY(!app.find("plans")->isVisible());
    }

    void onlyWebPagesReachTheBrowser_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://pay.example.org/p/1?x=1" << true;
        QTest::newRow("http") << "http://127.0.0.1:8765/pay/1" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("mail") << "mailto:ann@example.org" << false;
        QTest::newRow("no host") << "https:///pay" << false;
        QTest::newRow("no scheme") << "pay.example.org/p/1" << false;
    }
    void onlyWebPagesReachTheBrowser() {
        QFETCH(QString, link);
        QFETCH(bool, opened);

        FakeBrowser browser;
        ProfileView view("{}");
        QVERIFY(view.open());
        // Called on the view model directly, so no payment or dialog is needed to try a link.
        view.viewModel()->openLink(link);
        // The fake also handles file, javascript and mailto, so an empty list shows that the link
        // was held back before it reached a handler.
        QCOMPARE(browser.opened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
        QTRY_COMPARE(view.app.notice(), opened ? QString() : QString("This link cannot be opened"));
    }

    void copyLinkClosesTheDialogQuietly() {
        ProfileView view("{}");
        // This answer has no confirmation flag and no payment object; a link alone is enough to
        // open the dialog.
        view.server.script("POST", "/api/v1/billing/payment",
                           {{.body = "{\"payment_url\":\"https://pay.example.org/p/2\"}"}});
        QVERIFY(view.open());
        view.app.click(view.app.find("plan_monthly"));
        QTRY_VERIFY(view.isOpen("paymentDialog"));
        view.app.click(view.findAbove("copyLink"));
        QTRY_VERIFY(view.isClosed("paymentDialog"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("https://pay.example.org/p/2"));
        // The dialog has closed by now and still no notice shows, unlike after copying the number.
        QCOMPARE(view.app.notice(), QString());
        // The first call belongs to open(), the second to the closing of the dialog.
        QTRY_COMPARE(view.server.calls("GET", "/api/v1/billing/status"), 2);
    }

    void onlyThePaidRowWaits() {
        ProfileView view("{}");
        // The held request gets no answer, which keeps the row in its waiting state while it is
        // inspected.
        view.server.script("POST", "/api/v1/billing/payment", {{.hold = true}});
        QVERIFY(view.open());
        auto &app = view.app;
        auto *lifetime = app.find("plan_one_time");
        auto *monthly = app.find("plan_monthly");
        app.click(lifetime);
        QTRY_VERIFY(!lifetime->isEnabled());
        // While waiting, the spinner takes the place of the price. The other row keeps its price
        // and stays enabled.
        QVERIFY(AppFixture::findIn(lifetime, "spinner")->isVisible());
        QVERIFY(!AppFixture::findIn(lifetime, "price")->isVisible());
        QVERIFY(monthly->isEnabled());
        QVERIFY(AppFixture::findIn(monthly, "price")->isVisible());
        QVERIFY(!AppFixture::findIn(monthly, "spinner")->isVisible());
        // The row is disabled by now, so a second click adds no request: two clicks, one POST.
        app.click(lifetime);
        QTRY_COMPARE(view.server.calls("POST", "/api/v1/billing/payment"), 1);
    }

    void aFailedLoadOffersRetry() {
        ProfileView view("{}");
        // The answers are used in turn: the first load fails, the retry succeeds. The 200 ms delay
        // keeps the spinner up long enough to be seen.
        view.server.script("GET", "/api/v1/users/me",
                           {{.status = 500, .body = R"({"message":"Database down"})"},
                            {.body = R"({"user":{"display_name":"Ann"}})", .delay = 200ms}});
        // Started by hand instead of with open(), because the test waits for the retry button and
        // not for a loaded profile.
        QVERIFY(view.app.start());
        view.app.router().push("/profile");
        QTRY_VERIFY(view.app.find("retryButton") && view.app.find("retryButton")->isVisible());
        QCOMPARE(textOf(AppFixture::findIn(view.app.find("errorMessage"), "mainLine")),
                 QString("Could not load profile (HTTP 500: Database down)"));
        // The button takes the focus by itself, so Return retries without any Tab.
        QTRY_COMPARE(view.app.focusedName(), QString("Retry"));
        QTest::keyClick(view.app.window, Qt::Key_Return);
        QTRY_VERIFY(view.app.find("loadingSpinner"));
        QTRY_COMPARE(textOf(view.app.find("displayName")), QString("Ann"));
    }

    void signingOutLeavesForTheLoginView_data() {
        QTest::addColumn<bool>("byTheButton");
        QTest::newRow("Log out") << true;
        QTest::newRow("forced") << false;
    }
    void signingOutLeavesForTheLoginView() {
        QFETCH(bool, byTheButton);

        ProfileView view("{}");
        // An entry that is not one of the tokens. The check for an empty store below thus shows
        // that signing out clears everything and not just the session.
        view.app.store->setEntry("foreign_key", "x");
        QVERIFY(view.open());
        QCOMPARE(view.app.router().locations(), (QStringList{"/chats", "/profile"}));
        // QPointer turns null when its object is destroyed, which lets the test watch the view
        // model go without keeping it alive.
        QPointer profile = view.viewModel();
        if (byTheButton) {
            QVERIFY(view.tabTo("Log out"));
            QTest::keyClick(view.app.window, Qt::Key_Return);
        } else {
            // A failed token refresh elsewhere signs the user out.
            Q_EMIT view.app.app.registry()->httpClient().sessionRefused();
        }
        // Login replaces the whole stack, so there is no way back to the chats or the profile.
        QTRY_COMPARE(view.app.router().locations(), QStringList{"/login"});
        QVERIFY(view.app.store->entries().isEmpty());
        // Awaited, because the view model may be destroyed only after the route has changed.
        QTRY_VERIFY(!profile);
        QTRY_VERIFY(view.app.find("emailField"));
    }
};

// Runs each test slot once per row of its _data slot. The moc file is included below because the
// Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(ProfileViewTest)
#include "test_profile_view.moc"
