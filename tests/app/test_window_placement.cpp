/*
 * Checks that a window's place is saved, brought back and corrected when the screens have changed.
 * The free function keptOnScreen() is tested with made-up screens, and WindowPlacement with real
 * windows and settings files in a temporary folder. The round trip has a fixed order:
 * restoredProperties() gives the first geometry, the window is shown and handed to track(), save()
 * writes, and a second WindowPlacement reads the result. The last test passes the same settings
 * through the whole application.
 */
#include "app/olvista_app.h"
#include "app/window_placement.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "support/await.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

class WindowPlacementTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    // The settings start empty only because each caller uses a name of its own. WindowPlacement
    // gets a plain pointer, so the returned object has to outlive it.
    std::unique_ptr<QSettings> freshSettings(const QString &name) {
        return std::make_unique<QSettings>(m_folder.filePath(name), QSettings::IniFormat);
    }

    // A missing key reads as 0, so properties without a position give a rectangle at 0, 0.
    static QRect propertiesRect(const QVariantMap &properties) {
        return {properties.value("x").toInt(), properties.value("y").toInt(),
                properties.value("width").toInt(), properties.value("height").toInt()};
    }

    // What a maximised window measures on this screen.
    static QRect maximisedGeometry() {
        QWindow probe;
        probe.showMaximized();
        // On failure QTRY_VERIFY runs a bare return, which does not compile in a function
        // returning QRect. The lambda gives it a void function to return from.
        [&] { QTRY_VERIFY(probe.windowStates() & Qt::WindowMaximized); }();
        QCoreApplication::processEvents();
        return probe.geometry();
    }

    static void showAt(QWindow &window, const QVariantMap &properties) {
        window.setGeometry(propertiesRect(properties));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

private slots:
    void keptOnScreen_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");

        const QRect left(0, 0, 1920, 1080);
        const QRect right(1920, 0, 1280, 1024);
        const QList<QRect> both{left, right};
        const QList<QRect> leftOnly{left};

        QTest::newRow("on its screen")
            << QRect(100, 80, 1000, 700) << both << QRect(100, 80, 1000, 700);
        // Kept as it is although it fits on neither screen alone: x runs from 1500 to 2500, over
        // the border at 1920.
        QTest::newRow("across two screens")
            << QRect(1500, 100, 1000, 700) << both << QRect(1500, 100, 1000, 700);
        // Centred on the screen that is left: (1920 - 1000) / 2 = 460 and (1080 - 700) / 2 = 190.
        QTest::newRow("its monitor went away")
            << QRect(2100, 100, 1000, 700) << leftOnly << QRect(460, 190, 1000, 700);
        QTest::newRow("larger than what is left")
            << QRect(1930, 0, 2400, 1400) << leftOnly << QRect(0, 0, 1920, 1080);
        // The lowest 50 pixels would still show, but the top edge is what counts here, so the
        // window is centred again.
        QTest::newRow("top edge above every screen")
            << QRect(100, -650, 1000, 700) << leftOnly << QRect(460, 190, 1000, 700);
        // Only 1920 - 1880 = 40 pixels would remain in sight, which is too little. The last row
        // leaves 1920 - 1824 = 96, and that window stays where it is.
        QTest::newRow("only a sliver at the right edge")
            << QRect(1880, 100, 1000, 700) << leftOnly << QRect(460, 190, 1000, 700);
        QTest::newRow("far larger than every screen, top edge on one")
            << QRect(100, 80, 100000, 100000) << both << QRect(0, 0, 1920, 1080);
        // Each side is cut down separately: the height shrinks to 1080, while the width of 1000
        // stays and is centred at 460.
        QTest::newRow("taller than every screen")
            << QRect(0, 0, 1000, 5000) << both << QRect(460, 0, 1000, 1080);
        QTest::newRow("grip just wide enough")
            << QRect(1824, 100, 1000, 700) << leftOnly << QRect(1824, 100, 1000, 700);
    }
    void keptOnScreen() {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);

        // The leading :: is needed because the test of the same name hides the free function. The
        // first screen is passed as the one to fall back on.
        QCOMPARE(::keptOnScreen(saved, screens, screens.first()), placed);
    }

    void withoutSavedPlaceOpensAtALandscapeSizeWithinTheScreen() {
        const auto available = QGuiApplication::primaryScreen()->availableGeometry();
        const auto empty = freshSettings("empty");
        // No settings object and an empty one must behave alike. The cast gives both list elements
        // the same type, without which auto could not be deduced.
        for (auto *settings : {static_cast<QSettings *>(nullptr), empty.get()}) {
            WindowPlacement placement(settings);
            const auto properties = placement.restoredProperties();
            QVERIFY(!properties.contains("x"));
            const QSize size(properties.value("width").toInt(), properties.value("height").toInt());
            // Only a size is given, so it is tried at the corner of the usable area to see whether
            // it fits.
            QVERIFY(available.contains(QRect(available.topLeft(), size)));
            QVERIFY(size.width() >= size.height());
        }
    }

    void aWindowReopensWhereItWasLeft_data() {
        QTest::addColumn<bool>("maximise");
        QTest::addColumn<bool>("sizeReportedFirst");
        QTest::addColumn<bool>("restoreAfterwards");
        QTest::newRow("moved and resized") << false << false << false;
        QTest::newRow("then maximised") << true << false << false;
        // Some window systems report the maximised size before the state.
        QTest::newRow("maximised, size reported first") << true << true << false;
        QTest::newRow("maximised, then restored") << true << false << true;
    }
    void aWindowReopensWhereItWasLeft() {
        QFETCH(bool, maximise);
        QFETCH(bool, sizeReportedFirst);
        QFETCH(bool, restoreAfterwards);
        // Named after the data row, so no row reads what another one saved.
        auto settings = freshSettings(QTest::currentDataTag());
        const QRect normal(60, 50, 480, 360);
        {
            WindowPlacement placement(settings.get());
            QWindow window;
            showAt(window, placement.restoredProperties());
            placement.track(&window);
            // The window reports geometry through queued events: let each step's arrive.
            window.setGeometry(normal);
            QTRY_COMPARE(window.geometry(), normal);
            QCoreApplication::processEvents();
            if (sizeReportedFirst) {
                // Gives the window its maximised size while its state is still normal. The
                // placement must not take this for the user's own resizing, or the place at 60, 50
                // would be lost.
                window.setGeometry(maximisedGeometry());
                QCoreApplication::processEvents();
            }
            if (maximise) {
                window.showMaximized();
                QTRY_VERIFY(window.windowStates() & Qt::WindowMaximized);
                QCoreApplication::processEvents();
            }
            if (restoreAfterwards) {
                window.showNormal();
                QTRY_COMPARE(window.geometry(), normal);
                QCoreApplication::processEvents();
            }
            // Saved while the window may still be maximised, yet the geometry expected back is the
            // normal one, with the maximised state kept beside it.
            placement.save();
        }
        WindowPlacement next(settings.get());
        const auto properties = next.restoredProperties();
        QCOMPARE(propertiesRect(properties), normal);
        const bool reopensMaximised = maximise && !restoreAfterwards;
        QCOMPARE(properties.contains("visibility"), reopensMaximised);
        if (reopensMaximised)
            QCOMPARE(properties.value("visibility").value<QWindow::Visibility>(),
                     QWindow::Maximized);
    }

    void aPlaceOnAMonitorThatIsGoneReopensOnTheScreen() {
        auto settings = freshSettings("gone");
        const auto available = QGuiApplication::primaryScreen()->availableGeometry();
        // Starts well past the right edge: on a screen 1920 wide at 0, right() is 1919, so x
        // becomes 2919. The size fits and has to survive the move.
        settings->setValue("window/geometry", QRect(available.right() + 1000, 100, 500, 400));
        WindowPlacement placement(settings.get());
        const auto placed = propertiesRect(placement.restoredProperties());
        QVERIFY2(available.contains(placed), qPrintable(QDebug::toString(placed)));
        QCOMPARE(placed.size(), QSize(500, 400));
    }

    void unreadableSettingsOpenAtTheDefault() {
        auto settings = freshSettings("broken");
        // Neither text converts to what its key should hold, so both must count as not saved.
        settings->setValue("window/geometry", "not a rectangle");
        settings->setValue("window/maximized", "perhaps");
        WindowPlacement placement(settings.get());
        const auto properties = placement.restoredProperties();
        QVERIFY(!properties.contains("x"));
        QVERIFY(!properties.contains("visibility"));
        QVERIFY(properties.value("width").toInt() > 0);
    }

    // The start-up hands the remembered place to the window it creates.
    void theRootWindowOpensAtItsRememberedPlace() {
        auto settings = freshSettings("root");
        const QRect saved(20, 10, 640, 480);
        settings->setValue("window/geometry", saved);

        OlvistaApp app(settings.get());
        // The store is empty, so the app starts with no session. The window's place comes from the
        // settings and does not depend on one.
        await(app.start(std::make_shared<SessionStorage>(std::make_shared<MemoryStore>())));
        QVERIFY(app.window());
        QTRY_COMPARE(app.window()->geometry(), saved);
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "test_window_placement.moc"
