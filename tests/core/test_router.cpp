/*
 * Tests the Router's sign-in guard, its matching of locations to patterns, and the stack of
 * entries that start, go, push, back and replaceTop change. The router asks a callback whether the
 * user is signed in; several tests let it capture a bool by reference and flip that between calls,
 * so one router is seen in both states. Views are registered before the navigation that needs
 * them, with an optional factory for a view model that lives as long as its entry. The last tests
 * compare the router's signals with what happened to the stack.
 */
#include "core/locations.h"
#include "core/router.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

class RouterTest : public QObject {
    Q_OBJECT

private slots:
    // Signed in, the login pages lead to /chats and the other rows stay put, even an unknown
    // location. Signed out, only the login pages stay and the rest lead to /login.
    void redirectRule_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected"); // empty: no redirect

        QTest::newRow("in, login") << true << "/login"
                                   << "/chats";
        QTest::newRow("in, code") << true << "/login/code"
                                  << "/chats";
        // The query is not part of the comparison: /login/code?x=1 is treated like /login/code.
        QTest::newRow("in, code with query") << true << "/login/code?x=1"
                                             << "/chats";
        QTest::newRow("in, chats") << true << "/chats"
                                   << "";
        QTest::newRow("in, chat") << true << "/chat/42"
                                  << "";
        QTest::newRow("in, setup") << true << "/profile-setup"
                                   << "";
        QTest::newRow("in, unknown") << true << "/nowhere"
                                     << "";
        QTest::newRow("out, login") << false << "/login"
                                    << "";
        QTest::newRow("out, code") << false << "/login/code"
                                   << "";
        QTest::newRow("out, chat") << false << "/chat/42"
                                   << "/login";
        QTest::newRow("out, setup") << false << "/profile-setup"
                                    << "/login";
        QTest::newRow("out, profile") << false << "/profile"
                                      << "/login";
        // This location begins with /login/code but is another path, so a plain prefix comparison
        // would let it through.
        QTest::newRow("out, login prefix") << false << "/login/codes"
                                           << "/login";
    }
    void redirectRule() {
        QFETCH(bool, signedIn);
        QFETCH(QString, location);
        QFETCH(QString, expected);
        // No redirect becomes a null string, which compares equal to the empty text in the table.
        QCOMPARE(Router::redirect(signedIn, location).value_or(QString()), expected);
        // A redirect target always passes the rule.
        if (!expected.isEmpty())
            QVERIFY(!Router::redirect(signedIn, expected).has_value());
    }

    void matchTakesOneDecodedSegment() {
        Router router([] { return true; });
        router.setView(location::code, QUrl("qrc:/code.qml"));
        router.setView(location::chatPattern, QUrl("qrc:/chat.qml"));
        // The id is percent-encoded in the location, "/" as %2F and "?" as %3F, so "a/b?" stays
        // one path segment. The match hands it back decoded.
        const auto chat = router.match(location::chat("a/b?"));
        QCOMPARE(chat.location, QString("/chat/a%2Fb%3F"));
        QCOMPARE(chat.pattern, location::chatPattern);
        QCOMPARE(chat.params.value(location::chatIdParam), QString("a/b?"));
        // Here the slash is not encoded, so two segments follow /chat and the pattern does not
        // fit. The next line shows that an empty id does not fit either.
        QVERIFY(router.match("/chat/a/b").pattern.isEmpty());
        QVERIFY(router.match("/chat/").pattern.isEmpty());
        QVERIFY(router.match("/chats").pattern.isEmpty()); // not registered here
        QCOMPARE(router.match("/login/code", "a@b.c").extra.toString(), QString("a@b.c"));
    }

    void startGoesToLoginOrChats() {
        bool signedIn = true;
        Router router([&] { return signedIn; });
        router.start();
        QCOMPARE(router.locations(), QStringList{"/chats"});
        signedIn = false;
        // A second start() replaces the stack instead of adding to it, and asks the callback anew.
        router.start();
        QCOMPARE(router.locations(), QStringList{"/login"});
    }

    void pushBackAndGo() {
        bool signedIn = false;
        Router router([&] { return signedIn; });
        router.start();
        router.push("/login/code", QString("a@b.c"));
        QCOMPARE(router.locations(), (QStringList{"/login", "/login/code"}));
        QCOMPARE(router.currentExtra().toString(), QString("a@b.c"));
        router.back();
        QCOMPARE(router.locations(), QStringList{"/login"});
        router.back(); // the last entry stays
        QCOMPARE(router.locations(), QStringList{"/login"});

        // Signed out, this is turned away to /login. That is already on top, so no second entry
        // appears.
        router.push("/chat/7");
        QCOMPARE(router.locations(), QStringList{"/login"});

        signedIn = true;
        // go() replaces the whole stack, while push() adds to it.
        router.go("/profile-setup");
        QCOMPARE(router.locations(), QStringList{"/profile-setup"});
        // Signed in, /login/code is turned into /chats, which is pushed. The /login after it also
        // becomes /chats, now on top already, and changes nothing.
        router.push("/login/code");
        QCOMPARE(router.locations(), (QStringList{"/profile-setup", "/chats"}));
        router.push("/login");
        QCOMPARE(router.locations(), (QStringList{"/profile-setup", "/chats"}));
    }

    void viewModelsLiveAsLongAsTheirEntry() {
        Router router([] { return true; });
        QList<RouteMatch> created;
        // The factory receives the match, so it can read the id from the params. The object it
        // returns is released by the router once its entry leaves the stack.
        router.setView("/chat/:id", QUrl("qrc:/chat.qml"), [&](const RouteMatch &m) {
            created.append(m);
            return new QObject;
        });
        router.go("/chats");
        router.push("/chat/9");
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().params.value("id"), QString("9"));
        QPointer<QObject> viewModel = router.currentViewModel();
        QVERIFY(viewModel);
        router.back();
        // The wait lets the event loop run, so a deletion that is put off until then also passes.
        QTRY_VERIFY(viewModel.isNull());
        router.push("/chat/9");
        viewModel = router.currentViewModel();
        // go() has to release the view models of the entries it drops, just as back() does.
        router.go("/chats");
        QTRY_VERIFY(viewModel.isNull());
    }

    // The entries below stay with their view models; only the top one is released.
    void replaceTopKeepsTheEntriesBelow() {
        bool signedIn = true;
        Router router([&] { return signedIn; });
        // The list gets a view model too, so that the test can see it survive a replacement above
        // it.
        router.setView("/chats", QUrl("qrc:/chats.qml"),
                       [](const RouteMatch &) { return new QObject; });
        router.setView("/chat/:id", QUrl("qrc:/chat.qml"),
                       [](const RouteMatch &) { return new QObject; });
        QStringList replacedTo;
        connect(&router, &Router::topReplaced, this, [&](const QUrl &, const QVariantMap &p) {
            replacedTo.append(p.value("location").toString());
        });
        QSignalSpy changed(&router, &Router::stackChanged);

        router.replaceTop("/chats"); // an empty stack is simply started
        QCOMPARE(router.locations(), QStringList{"/chats"});
        QPointer<QObject> list = router.currentViewModel();
        router.push("/chat/1");
        QPointer<QObject> first = router.currentViewModel();
        // Forget the signals of the setup, so that the count below belongs to replaceTop() alone.
        changed.clear();
        router.replaceTop("/chat/2", QString("x"));
        QCOMPARE(router.locations(), (QStringList{"/chats", "/chat/2"}));
        QCOMPARE(router.currentExtra().toString(), QString("x"));
        QCOMPARE(replacedTo, QStringList{"/chat/2"});
        QCOMPARE(changed.size(), 1);
        QTRY_VERIFY(first.isNull());
        QVERIFY(list);

        // Signed out, the guard still decides; a second turn-away to the top changes nothing.
        signedIn = false;
        // /chat/3 is turned into /login, which takes the place of /chat/2.
        router.replaceTop("/chat/3");
        QCOMPARE(router.locations(), (QStringList{"/chats", "/login"}));
        router.replaceTop("/chat/4");
        QCOMPARE(router.locations(), (QStringList{"/chats", "/login"}));
        // Four calls gave two signals: starting the empty stack and being turned away to a /login
        // already on top emit no topReplaced.
        QCOMPARE(replacedTo, (QStringList{"/chat/2", "/login"}));
    }

    void signalsMirrorTheStack() {
        Router router([] { return false; });
        // The empty braces mean no view model factory. The title is passed on among the properties
        // of the signal.
        router.setView("/login", QUrl("qrc:/login.qml"), {}, {{"title", "Sign in"}});
        QVariantMap replaced;
        QUrl replacedView;
        connect(&router, &Router::stackReplaced, this, [&](const QUrl &view, const QVariantMap &p) {
            replacedView = view;
            replaced = p;
        });
        int pushed = 0;
        int popped = 0;
        connect(&router, &Router::entryPushed, this, [&] { ++pushed; });
        connect(&router, &Router::entryPopped, this, [&] { ++popped; });
        router.start();
        QCOMPARE(replacedView, QUrl("qrc:/login.qml"));
        QCOMPARE(replaced.value("title").toString(), QString("Sign in"));
        QCOMPARE(replaced.value("location").toString(), QString("/login"));
        router.push("/login/code");
        router.back();
        // start() reports through stackReplaced, so only the explicit push is counted here.
        QCOMPARE(pushed, 1);
        QCOMPARE(popped, 1);
    }
};

QTEST_GUILESS_MAIN(RouterTest)
#include "test_router.moc"
