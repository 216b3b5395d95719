/*
 * Starts the whole application against in-memory secure stores and temporary folders, then
 * inspects the router, the auth state, the session note and the items really drawn. A start with a
 * note in the settings draws its first view from that note and lets the secure store correct it
 * later; a start without one waits for the store. Tests that need a note or a local database write
 * it before the app is created, as the start reads them. Signed-in starts that must not wait on a
 * network are given a server address that refuses connections.
 */
#include "app/first_view_fonts.h"
#include "app/olvista_app.h"
#include "app/platform_setup.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/storage/local_store.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "core/storage/store_location.h"
#include "support/await.h"
#include "support/qml_fixture.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
// An empty id stands for signed out and gives the default StartupSession, the same value the note
// is compared with after a sign-out.
StartupSession signedInAs(const QString &userId) {
    return userId.isEmpty() ? StartupSession{} : StartupSession{AuthStatus::authenticated, userId};
}

// Nothing listens there: a signed-in view's requests fail at once.
QUrl refusingServer() {
    return QUrl(QStringLiteral("http://127.0.0.1:1"));
}

// A secure store holding the session of `userId`; an empty one for none.
std::shared_ptr<MemoryStore> holdingSessionOf(const QString &userId) {
    auto store = std::make_shared<MemoryStore>();
    if (!userId.isEmpty()) {
        store->setEntry("access_token", "a");
        store->setEntry("user_id", userId);
    }
    return store;
}

// Family, pixel size and weight make up the key by which fonts are compared, so a family F at 14
// pixels and weight 400 becomes "F 14px 400". Fonts that differ in some other property count as
// the same.
QString described(const QFont &font) {
    return QStringLiteral("%1 %2px %3").arg(font.family()).arg(font.pixelSize()).arg(font.weight());
}

// The fonts of the texts shown under `item`.
QSet<QString> drawnFonts(QQuickItem *item) {
    // Walks the visual tree depth first and unites what each child reports. A hidden item ends its
    // branch, since nothing below it is drawn either, and an empty text is skipped because it
    // needs no glyphs. The class names are matched through inherits, so types derived from the
    // three text items are found as well.
    QSet<QString> fonts;
    if (!item->isVisible())
        return fonts;
    const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
                        item->inherits("QQuickTextEdit");
    if (isText && !item->property("text").toString().isEmpty())
        fonts.insert(described(item->property("font").value<QFont>()));
    for (auto *child : item->childItems())
        fonts.unite(drawnFonts(child));
    return fonts;
}

QString listed(const QSet<QString> &fonts) {
    return QStringList(fonts.cbegin(), fonts.cend()).join(QStringLiteral("; "));
}
} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // This has to be asked before any test starts the app: a start adds the icon font to the
        // process-wide font database, and from then on the answer would be yes on every machine.
        m_iconFontInstalled = QFontDatabase::families().contains(QStringLiteral("Material Icons"));
    }

    void iconsAndFormatsDoNotDependOnTheMachine() {
        QVERIFY2(!m_iconFontInstalled,
                 "run through ctest, whose font set leaves out any installed icon font");
        // Under this default the number below would read 1.234,5, so the English form can come
        // only from the start replacing the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        OlvistaApp app;
        await(app.start(std::make_shared<SessionStorage>(std::make_shared<MemoryStore>())));

        QCOMPARE(QLocale().name(), QString("en_US"));
        QCOMPARE(QLocale().toString(1234.5, 'f', 1), QString("1,234.5"));

        // Loaded by the start itself, from the executable.
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
        QCOMPARE(iconFontFamily(), QStringLiteral("Material Icons"));
        QmlScene scene(*app.engine());
        QVERIFY2(scene.load("import Olvista.Core\nAppIcon { name: \"arrow_back\"; size: 24 }"),
                 qPrintable(scene.errors()));
        QObject *icon = scene.root();
        // QFontInfo tells which family was really matched, while the font property holds just the
        // one asked for. A silent fallback to another family would show up here.
        QCOMPARE(QFontInfo(icon->property("font").value<QFont>()).family(), iconFontFamily());
        // The ligature draws one icon-sized glyph, not the icon's name as a word.
        QVERIFY(icon->property("implicitWidth").toReal() <= 30);
    }

    void firstLocationFollowsTheStore_data() {
        QTest::addColumn<QVariantMap>("entries");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("location");

        // A token alone is enough to count as signed in; the user id is not required.
        QTest::newRow("token only") << QVariantMap{{"access_token", "a"}} << false << "/chats";
        // An unfinished profile setup does not hold the user back from the conversations.
        QTest::newRow("setup never finished")
            << QVariantMap{{"access_token", "a"}, {"profile_setup_done", "false"}} << false
            << "/chats";
        // An empty token counts as no token, even with a user id beside it.
        QTest::newRow("empty token")
            << QVariantMap{{"access_token", ""}, {"user_id", "u"}} << false << "/login";
        QTest::newRow("nothing stored") << QVariantMap{} << false << "/login";
        // The token is really in the store, so /login in this row is the result of the failure and
        // not of missing data.
        QTest::newRow("store fails") << QVariantMap{{"access_token", "a"}} << true << "/login";
    }
    void firstLocationFollowsTheStore() {
        QFETCH(QVariantMap, entries);
        QFETCH(bool, failing);
        QFETCH(QString, location);

        auto store = std::make_shared<MemoryStore>();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            store->setEntry(it.key(), it.value().toString());
        store->setFailing(failing);

        OlvistaApp app;
        await(app.start(std::make_shared<SessionStorage>(store)));

        auto &router = app.registry()->router();
        // Comparing the whole list also shows that nothing lies beneath the first location, so
        // there is no view to go back to.
        QCOMPARE(router.locations(), QStringList{location});
        const auto expectedStatus =
            location == "/chats" ? AuthStatus::authenticated : AuthStatus::initial;
        // The whole state is compared, not just the status. A store that fails must leave the
        // plain initial state, with no error or half-read user in it.
        QVERIFY(app.registry()->auth().state() == AuthState{.status = expectedStatus});

        // The root view is up and its navigation stack mirrors the router.
        QCOMPARE(app.engine()->rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(app.engine()->rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->title(), QString("Olvista"));
        // The stack is found by its object name in QML, so that name has to stay in step with this
        // lookup.
        auto *stack = window->findChild<QQuickItem *>("navigationStack");
        QVERIFY(stack);
        QCOMPARE(stack->property("depth").toInt(), 1);
        auto *current = stack->property("currentItem").value<QQuickItem *>();
        QVERIFY(current);
        QCOMPARE(current->property("location").toString(), location);
    }

    // A start drawn from the last run's note of the session follows the secure store once it
    // answers. A user the store does not hold is signed out with their local data kept.
    void aNotedSessionGivesWayToTheSecureStore_data() {
        QTest::addColumn<QString>("noted"); // the user noted; none when signed out
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("settled");

        QTest::newRow("noted signed out, a session stored") << ""
                                                            << "u1" << false << "/chats";
        QTest::newRow("noted signed in, nothing stored") << "u1"
                                                         << "" << false << "/login";
        QTest::newRow("noted signed in, the store fails") << "u1"
                                                          << "u1" << true << "/login";
        // The location is /chats both before and after, so in this row the switch shows only in
        // the note and in the user of the local store.
        QTest::newRow("noted signed in, another user stored") << "u1"
                                                              << "u2" << false << "/chats";
    }
    void aNotedSessionGivesWayToTheSecureStore() {
        QFETCH(QString, noted);
        QFETCH(QString, stored);
        QFETCH(bool, failing);
        QFETCH(QString, settled);

        QTemporaryDir folder;
        QSettings settings(folder.filePath("settings.ini"), QSettings::IniFormat);
        // The note has to be in the settings before the app is built on them, as it decides the
        // first location.
        writeSessionNote(&settings, signedInAs(noted));
        auto store = holdingSessionOf(stored);
        store->setFailing(failing);
        const QString base = folder.filePath("users");

        OlvistaApp app(&settings);
        QStringList drawnFirst;
        // The locations are copied at the moment of the signal. By the time the awaited start
        // returns, the secure store may already have answered and moved the router.
        connect(&app, &OlvistaApp::started, this,
                [&] { drawnFirst = app.registry()->router().locations(); });
        await(app.start(std::make_shared<SessionStorage>(store),
                        {.baseUrl = refusingServer(), .localStoreBase = base}));
        auto &router = app.registry()->router();
        // Drawn from the note, before the store answered.
        QCOMPARE(drawnFirst, QStringList{noted.isEmpty() ? "/login" : "/chats"});

        // A failing store confirms nobody, whatever it holds: the row with u1 noted and u1 stored
        // still settles as signed out.
        const auto confirmed = failing ? StartupSession{} : signedInAs(stored);
        // The confirmed session differs from the noted one in each row, so this wait cannot pass
        // on the old note. The checks after it are made once, without polling, and so rely on the
        // router, the auth state and the local store having settled by the time the note is
        // rewritten.
        QTRY_VERIFY(readSessionNote(&settings) == confirmed);
        QCOMPARE(router.locations(), QStringList{settled});
        QVERIFY(app.registry()->auth().state().status == confirmed.status);
        auto *local = app.registry()->localStore();
        // There is no local store when signed out; the empty string used then equals the empty
        // user id of a default session.
        QCOMPARE(local ? local->userId() : QString(), confirmed.userId);
        // This applies when the noted user was replaced or signed out. Their database was opened
        // for the first view and its file must outlive the change.
        if (!noted.isEmpty() && confirmed.userId != noted)
            QVERIFY(QFile::exists(StoreLocation::of(base, noted).databaseFile()));
    }

    // A window hidden before its first frame (a start minimised) still has its session
    // confirmed.
    void aWindowWithoutAFrameStillConfirmsTheSession() {
        QTemporaryDir folder;
        QSettings settings(folder.filePath("settings.ini"), QSettings::IniFormat);
        writeSessionNote(&settings, signedInAs("u1"));
        auto store = std::make_shared<MemoryStore>();

        OlvistaApp app(&settings);
        await(app.start(std::make_shared<SessionStorage>(store), {.baseUrl = refusingServer()}));
        app.window()->hide();
        // The note promised a session and the store is empty. Reaching /login therefore proves
        // that the confirmation ran although the window was hidden.
        QTRY_COMPARE(app.registry()->router().locations(), QStringList{"/login"});
        QVERIFY(readSessionNote(&settings) == StartupSession{});
    }

    // A start without a note reads the secure store first and notes what it found; a sign-out
    // is noted too.
    void aStartWithoutANoteNotesTheSession() {
        QTemporaryDir folder;
        QSettings settings(folder.filePath("settings.ini"), QSettings::IniFormat);
        OlvistaApp app(&settings);
        await(app.start(std::make_shared<SessionStorage>(holdingSessionOf("u1")),
                        {.baseUrl = refusingServer()}));
        // No polling is needed: without a note the store is read as part of the start, so the
        // location is final once the start returns.
        QCOMPARE(app.registry()->router().locations(), QStringList{"/chats"});
        QVERIFY(readSessionNote(&settings) == signedInAs("u1"));

        await(app.registry()->auth().logout());
        QVERIFY(readSessionNote(&settings) == StartupSession{});
    }

    // The fonts made before the first view are the ones it draws with: one left out costs its
    // first frame again, one too many costs the start.
    void theFirstViewsDrawWithPreparedFonts_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<FirstView>("view");
        // The sign-in row has no user, so nothing is written to a local store and the note says
        // signed out.
        QTest::newRow("sign-in") << "" << FirstView::signIn;
        QTest::newRow("conversations from the local store") << "u1" << FirstView::conversations;
    }
    void theFirstViewsDrawWithPreparedFonts() {
        QFETCH(QString, user);
        QFETCH(FirstView, view);

        QTemporaryDir folder;
        QSettings settings(folder.filePath("settings.ini"), QSettings::IniFormat);
        writeSessionNote(&settings, signedInAs(user));
        const QString base = folder.filePath("users");
        if (!user.isEmpty()) {
            // This store lives just for the block, so it is closed again before the app opens the
            // same user's database. The three conversations differ in type, and one has a last
            // message, so that the list draws its different kinds of row and text.
            LocalStore kept(base, user);
            kept.open();
            kept.replaceChats({Json{{"id", "1"},
                                    {"type", "group"},
                                    {"title", "Group"},
                                    {"my_role", "owner"},
                                    {"last_message", "Hello"}},
                               Json{{"id", "2"}, {"type", "channel"}, {"title", "Channel"}},
                               Json{{"id", "3"}, {"type", "direct"}, {"participant_name", "Ann"}}});
        }

        OlvistaApp app(&settings);
        // The note and the secure store name the same user here, so the confirmation does not
        // replace the view while its fonts are collected.
        await(app.start(std::make_shared<SessionStorage>(holdingSessionOf(user)),
                        {.baseUrl = refusingServer(), .localStoreBase = base}));
        auto *window = qobject_cast<QQuickWindow *>(app.window());
        QVERIFY(window);
        // Fonts are collected after the window is exposed and, for a signed-in user, after a
        // conversation's title line exists. Collected earlier, the set could miss the list's
        // texts.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (!user.isEmpty())
            QVERIFY(QmlItems::findIn(window->contentItem(), "titleLine"));

        QSet<QString> prepared;
        for (const auto &font : firstViewFonts(view) + firstViewIconFonts(view, iconFontFamily()))
            prepared.insert(described(font));
        const auto drawn = drawnFonts(window->contentItem());
        QVERIFY(!drawn.isEmpty());
        // The two differences catch opposite mistakes. With A and B drawn but A and C prepared,
        // this check names B as unprepared and the next one names C as not drawn.
        QVERIFY2((drawn - prepared).isEmpty(),
                 qPrintable("unprepared: " + listed(drawn - prepared)));
        QVERIFY2((prepared - drawn).isEmpty(),
                 qPrintable("not drawn: " + listed(prepared - drawn)));
    }

    void theStackFollowsLaterNavigation() {
        auto store = std::make_shared<MemoryStore>();
        OlvistaApp app;
        await(app.start(std::make_shared<SessionStorage>(store)));
        auto &router = app.registry()->router();
        auto *stack =
            app.engine()->rootObjects().first()->findChild<QQuickItem *>("navigationStack");

        // The pushed view goes on top of the login view, hence a depth of two. The second argument
        // is handed along with the location.
        router.push("/login/code", QString("a@b.c"));
        QCOMPARE(stack->property("depth").toInt(), 2);
        router.back();
        // Going back is polled, while the push above is checked at once: the stack may still hold
        // the leaving view when back() returns.
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        router.go("/chat/1"); // signed out: ends on the login view
        QCOMPARE(stack->property("depth").toInt(), 1);
        QCOMPARE(stack->property("currentItem").value<QQuickItem *>()->property("location"),
                 QVariant("/login"));
    }

private:
    // Whether the machine itself offered the icon font before the first start; set once in
    // initTestCase.
    bool m_iconFontInstalled = false;
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
