/*
 * Checks that an object registered through leaveOnSignOut sends the router to the login location
 * when the session ends, and that a mere change of username moves nobody. The fixture signs in and
 * stacks two locations. Each test then registers plain QObjects, drives the auth notifier and
 * compares the router's whole location list.
 */
#include "app/sign_out_watch.h"
#include "features/auth/auth_fixture.h"

namespace {
struct SignedIn : AuthFixture {
    SignedIn() {
        signIn();
        router.go(QStringLiteral("/chats"));
        router.push(QStringLiteral("/profile"));
    }
};
} // namespace

class SignOutWatchTest : public QObject {
    Q_OBJECT

private slots:
    void onlyLeavingTheAuthenticatedStatusMoves() {
        SignedIn fixture;
        QObject listBelow;
        QObject profileOnTop;
        leaveOnSignOut(listBelow, fixture.auth, fixture.router);
        leaveOnSignOut(profileOnTop, fixture.auth, fixture.router);
        const QStringList signedIn{"/chats", "/profile"};
        QCOMPARE(fixture.router.locations(), signedIn);

        // A new username keeps the status: nobody moves.
        await(fixture.auth.completeProfile(1, QStringLiteral("Ann"), QStringLiteral("ann2")));
        QCOMPARE(fixture.auth.state().username, std::optional<QString>("ann2"));
        QCOMPARE(fixture.router.locations(), signedIn);

        // Both registered objects see this logout, yet the list must end as one /login entry, not
        // two.
        await(fixture.auth.logout());
        QCOMPARE(fixture.router.locations(), QStringList{"/login"});
    }

    void aViewModelThatLeftNoLongerMoves() {
        SignedIn fixture;
        {
            // The watch has to end with the object's life, so the later logout finds nobody to
            // move the router.
            QObject gone;
            leaveOnSignOut(gone, fixture.auth, fixture.router);
        }
        await(fixture.auth.logout());
        QCOMPARE(fixture.router.locations(), (QStringList{"/chats", "/profile"}));
    }
};

QTEST_MAIN(SignOutWatchTest)
#include "test_sign_out_watch.moc"
