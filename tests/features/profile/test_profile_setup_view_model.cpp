/*
 * Checks the form that sets display name, username and avatar, first on the view model alone and
 * last through the app's window. save validates both fields before anything is sent; a valid form
 * goes out as a PATCH, is written to the store and leads to the chats route. The view model tests
 * share a signed-in fixture, whose account starts with the username "ann". The window test scripts
 * its own server, since it needs a slow answer to see the saving state.
 */
#include "features/auth/auth_fixture.h"
#include "features/profile/profile_setup_view_model.h"
#include "support/app_fixture.h"

#include <QSignalSpy>

namespace {
const QString nameRequired = QStringLiteral("Display name is required");
const QString usernameRule =
    QStringLiteral("Username must start with a letter (4-30 chars: a-z, 0-9, _)");

// A signed-in fixture whose server accepts the profile.
struct SignedIn : AuthFixture {
    // The history is dropped after signIn, so the sign-in's own store activity is not part of it.
    SignedIn() {
        signIn();
        store->forgetHistory();
    }
};
} // namespace

class ProfileSetupScreenTest : public QObject {
    Q_OBJECT

private slots:
    // An empty saved column means that save must be refused; otherwise it is the username in the
    // form in which it is sent and stored.
    void bothFieldsAreCheckedBeforeSaving_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("usernameError");
        QTest::addColumn<QString>("saved");

        // A null QString compares equal to an empty one, so it serves both as "no message" and as
        // "not saved".
        const QString none;
        const auto row = [&](const char *tag, const QString &name, const QString &username,
                             const QString &nameMessage, const QString &usernameMessage,
                             const QString &saved) {
            QTest::newRow(tag) << name << username << nameMessage << usernameMessage << saved;
        };
        row("typed @ is dropped", "Ann Lee", "@ann_lee", none, none, "ann_lee");
        // The name is trimmed to "Ann". The username is trimmed to "ann@lee" and then loses its
        // first @, which gives "annlee".
        row("blanks trimmed, first @ anywhere", " Ann ", " ann@lee ", none, none, "annlee");
        row("four characters", "Ann", "abcd", none, none, "abcd");
        // The upper limit from both sides: 1 + 29 = 30 characters pass, while 1 + 30 = 31 in the
        // next row do not.
        row("thirty characters", "Ann", "a" + QString(29, 'b'), none, none, "a" + QString(29, 'b'));
        row("thirty-one characters", "Ann", "a" + QString(30, 'b'), none, usernameRule, none);
        row("three characters", "Ann", "abc", none, usernameRule, none);
        row("starts with a digit", "Ann", "1abc", none, usernameRule, none);
        row("starts with an underscore", "Ann", "_abc", none, usernameRule, none);
        row("point inside", "Ann", "ab.cd", none, usernameRule, none);
        row("hyphen inside", "Ann", "ab-cd", none, usernameRule, none);
        // Only one @ is dropped, so "@ann_lee" is left, which does not start with a letter.
        row("second @ stays", "Ann", "@@ann_lee", none, usernameRule, none);
        // Letters means a-z only; ä is refused although it is a letter in Unicode.
        row("non-ASCII letter", "Ann", "änne", none, usernameRule, none);
        // The name is checked after trimming, so blanks count as empty, and a valid username alone
        // is not enough to save.
        row("blank name", "   ", "abcd", nameRequired, none, none);
        row("both wrong", "", "", nameRequired, usernameRule, none);
    }
    void bothFieldsAreCheckedBeforeSaving() {
        QFETCH(QString, name);
        QFETCH(QString, username);
        QFETCH(QString, nameError);
        QFETCH(QString, usernameError);
        QFETCH(QString, saved);

        SignedIn f;
        ProfileSetupViewModel setup(f.auth, f.router);
        QSignalSpy notices(&setup, &ProfileSetupViewModel::messageShown);
        setup.setDisplayName(name);
        setup.setUsername(username);
        setup.save();

        // save checks the fields before it returns, so the messages can be read at once; saving
        // stays true only when a request is under way.
        QCOMPARE(setup.nameError(), nameError);
        QCOMPARE(setup.usernameError(), usernameError);
        QCOMPARE(setup.saving(), !saved.isEmpty());
        if (saved.isEmpty()) {
            // Gives a request sent by mistake time to reach the server before the count is taken.
            QTest::qWait(50);
            QCOMPARE(f.server.calls("PATCH", "/api/v1/users/me"), 0);
            QCOMPARE(f.router.depth(), 0);
            return;
        }
        QTRY_COMPARE(f.router.locations(), QStringList{"/chats"});
        QTRY_VERIFY(!setup.saving());
        QCOMPARE(notices.size(), 0);
        QCOMPARE(f.entry("username"), saved);
        QCOMPARE(f.entry("display_name"), name.trimmed());
        // Compared byte for byte, so the order of the two members matters as well as the trimmed
        // name and cleaned username. No chat list runs in this test, so the update is the last
        // request.
        QCOMPARE(f.server.received().last().body, "{\"display_name\":\"" + name.trimmed().toUtf8() +
                                                      "\",\"username\":\"" + saved.toUtf8() +
                                                      "\"}");
    }

    // save with both fields empty sets both messages; each setter then clears only its own.
    void typingTakesOnlyThatFieldsMessageAway() {
        SignedIn f;
        ProfileSetupViewModel setup(f.auth, f.router);
        setup.setUsername("");
        setup.save();
        QCOMPARE(setup.nameError(), nameRequired);
        QCOMPARE(setup.usernameError(), usernameRule);

        // "a" still breaks the length rule, but typing takes the message away without checking
        // again; the next check comes with save.
        setup.setUsername("a");
        QCOMPARE(setup.usernameError(), QString());
        QCOMPARE(setup.nameError(), nameRequired);
        setup.setDisplayName("A");
        QCOMPARE(setup.nameError(), QString());
    }

    // The field is filled when the view model is created, so a fresh one is made for each account
    // state: "ann" while signed in, empty after logout.
    void theUsernameStartsAsTheAccounts() {
        SignedIn f;
        QCOMPARE(ProfileSetupViewModel(f.auth, f.router).username(), QString("ann"));
        await(f.auth.logout());
        QCOMPARE(ProfileSetupViewModel(f.auth, f.router).username(), QString());
    }

    void theChosenAvatarIsStored() {
        SignedIn f;
        ProfileSetupViewModel setup(f.auth, f.router);
        QCOMPARE(setup.avatarIndex(), 0);
        // An index outside the palette is ignored and the current choice kept; it is not clamped
        // to the nearest swatch.
        setup.setAvatarIndex(6); // outside the palette
        QCOMPARE(setup.avatarIndex(), 0);
        setup.setAvatarIndex(3);
        setup.setDisplayName("Ann");
        setup.setUsername("ann_lee");
        setup.save();
        QTRY_COMPARE(f.router.currentLocation(), QString("/chats"));
        QCOMPARE(f.entry("avatar_index"), QString("3"));
        QCOMPARE(f.entry("profile_setup_done"), QString("true"));
        // The new username must reach the running auth state as well as the store, so that other
        // screens see it without a restart.
        QCOMPARE(f.auth.state().username, std::optional<QString>("ann_lee"));
    }

    void aFailingStoreLeavesTheButtonUsable() {
        SignedIn f;
        ProfileSetupViewModel setup(f.auth, f.router);
        QSignalSpy messages(&setup, &ProfileSetupViewModel::messageShown);
        setup.setDisplayName("Ann");
        setup.setUsername("ann_lee");
        // Switched on only now, because signing in and building the form come first and need a
        // working store. The server would accept the profile, so the failure comes from the store
        // alone.
        f.store->setFailing(true);
        setup.save();
        QTRY_COMPARE(messages.size(), 1);
        // Only the prefix is compared; the rest of the text describes the store's own error.
        QVERIFY(messages[0][0].toString().startsWith("Secure storage error: "));
        QVERIFY(!setup.saving());
        // A failed save must not navigate: the user stays on the form and can press the button
        // again.
        QCOMPARE(f.router.depth(), 0);
    }

    void viewShowsBothMessagesAndSavesWithEnter() {
        ScriptedHttpServer server;
        // The 200 ms delay keeps the save pending long enough to see the button disabled.
        server.script("PATCH", "/api/v1/users/me", {{.body = "{}", .delay = 200ms}});
        AppFixture app(server.url());
        app.store->setEntry("access_token", "acc-1");
        QVERIFY(app.start());
        app.router().go("/profile-setup");
        // field gives the inner input that takes the focus, while find gives the surrounding
        // control that carries errorText; both are used for the name below.
        auto *name = app.field("displayNameField");
        auto *username = app.find("usernameField");
        auto *button = app.find("saveButton");
        QVERIFY(name && username && button);
        QVERIFY(name->hasActiveFocus());
        QCOMPARE(app.unnamedControls(), QStringList());

        // Saving the untouched form brings up both messages, which the typing below then clears
        // one at a time.
        app.click(button);
        QCOMPARE(app.find("displayNameField")->property("errorText").toString(), nameRequired);
        QCOMPARE(username->property("errorText").toString(), usernameRule);

        // The avatar follows the chosen swatch.
        app.click(app.find("avatar_3"));
        QCOMPARE(app.find("avatar")->property("color").value<QColor>(),
                 QColor::fromRgba(0xFF00C853));
        app.click(name);
        app.type("Ann Lee");
        QCOMPARE(app.find("displayNameField")->property("errorText").toString(), QString());
        QCOMPARE(username->property("errorText").toString(), usernameRule);

        QTest::keyClick(app.window, Qt::Key_Tab);
        // Tab must lead from the name straight to the username input, which the control exposes
        // through its field property.
        QVERIFY(username->property("field").value<QQuickItem *>()->hasActiveFocus());
        QVERIFY(username->property("prefixShown").toBool());
        app.type("ann_lee");
        QCOMPARE(username->property("text").toString(), QString("ann_lee"));
        QCOMPARE(username->property("errorText").toString(), QString());
        QTest::keyClick(app.window, Qt::Key_Return);
        // Return in the username field starts the save, and the button is disabled while the
        // answer is pending, yet keeps its accessible name.
        QVERIFY(!button->isEnabled());
        QCOMPARE(AppFixture::accessibleName(button), QString("Start chatting"));
        QTRY_COMPARE(app.router().currentLocation(), QString("/chats"));
        // The swatch clicked before typing must survive the edits and be stored along with the
        // profile.
        QCOMPARE(app.store->entries().value("avatar_index"), QString("3"));
        // The list view then loads its rows, so the update is not the last request.
        QCOMPARE(server.received("PATCH", "/api/v1/users/me").last().body,
                 QByteArray(R"({"display_name":"Ann Lee","username":"ann_lee"})"));
    }
};

QTEST_MAIN(ProfileSetupScreenTest)
#include "test_profile_setup_view_model.moc"
