/*
 * Checks how PaneLayout turns the router's stack and the window's width into panes, and how it
 * bounds and remembers the list's width. The static functions are run through tables of inputs,
 * while the other tests drive a layout through a Router and setWidth(). Expected placements are
 * written in the short form that brief() produces.
 */
#include "app/pane_layout.h"
#include "core/router.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A placement in short: one letter per entry, bottom first: W whole window, L the list's pane,
// D the right pane; lower case for an entry that is not shown.
QString brief(const PaneLayout::Placement &placement) {
    // A shown list under a hidden and a shown right-pane entry reads "L d D"; no entries give an
    // empty string.
    QStringList letters;
    for (const auto &entry : placement.entries) {
        QString letter = entry.pane == PaneLayout::Pane::List     ? QStringLiteral("L")
                         : entry.pane == PaneLayout::Pane::Detail ? QStringLiteral("D")
                                                                  : QStringLiteral("W");
        letters.append(entry.shown ? letter : letter.toLower());
    }
    return letters.join(QLatin1Char(' '));
}
} // namespace

class PaneLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void theWidthAndTheStackChooseThePanes_data() {
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("expected");

        const QStringList list{"/chats"};
        const QStringList conversation{"/chats", "/chat/a"};
        QTest::newRow("list, narrow") << list << 600.0 << "W";
        QTest::newRow("list, just below the threshold") << list << 719.5 << "W";
        // The threshold belongs to the wide side: 719.5 keeps one whole view, 720 splits.
        QTest::newRow("list, at the threshold") << list << 720.0 << "L";
        QTest::newRow("conversation, narrow") << conversation << 600.0 << "w W";
        QTest::newRow("conversation, wide") << conversation << 1200.0 << "L D";
        QTest::newRow("profile, wide") << QStringList{"/chats", "/profile"} << 1200.0 << "L D";
        // Only the top entry shows in the right pane; the profile beneath keeps its place but is
        // hidden.
        QTest::newRow("two over the list, wide")
            << QStringList{"/chats", "/profile", "/chat/a"} << 1200.0 << "L d D";
        QTest::newRow("sign-in views stay whole")
            << QStringList{"/login", "/login/code"} << 1200.0 << "w W";
        // Width alone does not split: the list has to be the bottom entry, and here it is on top.
        QTest::newRow("list not at the bottom")
            << QStringList{"/profile-setup", "/chats"} << 1200.0 << "w W";
        QTest::newRow("empty stack") << QStringList{} << 1200.0 << "";
    }
    void theWidthAndTheStackChooseThePanes() {
        QFETCH(QStringList, stack);
        QFETCH(qreal, width);
        QFETCH(QString, expected);

        const auto placement = PaneLayout::place(stack, width);
        QCOMPARE(brief(placement), expected);
        // The panes are split exactly when the bottom entry is in the list's pane. The match is
        // case-sensitive, and an empty stack counts as not split.
        QCOMPARE(placement.split, expected.startsWith(QLatin1Char('L')));
    }

    // The router's stack is read as it changes; crossing the threshold re-places the views,
    // a width change on the same side does not.
    void followsTheRouterAndTheWidth() {
        Router router([] { return true; });
        PaneLayout layout(router);
        QSignalSpy placed(&layout, &PaneLayout::placementChanged);
        router.go("/chats");
        router.push("/chat/a");
        QCOMPARE(placed.size(), 2);
        // No width has been set yet, and the layout places views as in a narrow window.
        QCOMPARE(brief(layout.placement()), QString("w W"));
        QVERIFY(!layout.placeholderShown());

        layout.setWidth(1000);
        QCOMPARE(placed.size(), 3);
        QVERIFY(layout.split());
        QCOMPARE(layout.paneOf(1), PaneLayout::Pane::Detail);
        // There are two entries, so index 2 is past the end and must read as not shown.
        QVERIFY(layout.shows(0) && layout.shows(1) && !layout.shows(2));
        layout.setWidth(1100);
        QCOMPARE(placed.size(), 3);
        router.back();
        QVERIFY(layout.placeholderShown());
        layout.setWidth(700);
        QVERIFY(!layout.split() && !layout.placeholderShown());
        // Two from go() and push(), one for crossing to 1000, none for 1100, one from back() and
        // one for crossing down to 700.
        QCOMPARE(placed.size(), 5);
    }

    void theListWidthStaysWithinBounds_data() {
        QTest::addColumn<qreal>("chosen");
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("expected");

        QTest::newRow("as chosen") << 300.0 << 1200.0 << 300.0;
        QTest::newRow("too narrow") << 100.0 << 1200.0 << 240.0;
        QTest::newRow("too wide") << 900.0 << 1600.0 << 480.0;
        // The right pane keeps 360, so 720 leaves 360 for the list, less than the 450 chosen.
        QTest::newRow("leaves room for the right pane") << 450.0 << 720.0 << 360.0;
        // The room left would be 400 - 360 = 40, but the minimum of 240 wins.
        QTest::newRow("tiny window keeps the minimum") << 300.0 << 400.0 << 240.0;
        // NaN compares false with every bound, so it needs a case of its own.
        QTest::newRow("not a number") << qQNaN() << 1200.0 << PaneLayout::defaultListWidth;
    }
    void theListWidthStaysWithinBounds() {
        QFETCH(qreal, chosen);
        QFETCH(qreal, window);
        QFETCH(qreal, expected);
        QCOMPARE(PaneLayout::boundedListWidth(chosen, window), expected);
    }

    void theListWidthIsRemembered_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qreal>("read");

        QTest::newRow("nothing stored") << QVariant() << PaneLayout::defaultListWidth;
        QTest::newRow("a width") << QVariant(400.0) << 400.0;
        QTest::newRow("not a number") << QVariant("wide") << PaneLayout::defaultListWidth;
        QTest::newRow("out of bounds") << QVariant(5000.0) << PaneLayout::maxListWidth;
        // Qt converts the strings "nan" and "inf" to numbers successfully, so a check for failed
        // conversion alone would let them through.
        QTest::newRow("not a number, written as one")
            << QVariant("nan") << PaneLayout::defaultListWidth;
        QTest::newRow("infinite") << QVariant("inf") << PaneLayout::maxListWidth;
    }
    void theListWidthIsRemembered() {
        QFETCH(QVariant, stored);
        QFETCH(qreal, read);

        QTemporaryDir dir;
        const auto path = dir.filePath("settings.ini");
        Router router([] { return true; });
        {
            // The block ends the first layout and then its settings, which writes pending values
            // to the file before the second pair reads it.
            QSettings settings(path, QSettings::IniFormat);
            if (stored.isValid())
                settings.setValue("panes/listWidth", stored);
            PaneLayout layout(router, &settings);
            // At 1600 the window leaves 1240 for the list, so only the fixed bounds affect the
            // value read.
            layout.setWidth(1600);
            QCOMPARE(layout.listWidth(), read);

            // A drag is kept as the list is shown, within the room the window leaves.
            QSignalSpy resized(&layout, &PaneLayout::listWidthChanged);
            // The spy is already listening because a list at 480 is squeezed to 440 by this width
            // change, before the drag. The drag to 470 is then held to 800 - 360 = 440.
            layout.setWidth(800);
            layout.resizeList(470);
            QCOMPARE(layout.listWidth(), 440.0);
            QVERIFY(!resized.isEmpty());
        }
        QSettings settings(path, QSettings::IniFormat);
        PaneLayout layout(router, &settings);
        layout.setWidth(1600);
        // The width kept is the 440 that was shown, not the 470 asked for, even though there is
        // now room for more.
        QCOMPARE(layout.listWidth(), 440.0);
        // A narrower window squeezes the list without forgetting its width.
        layout.setWidth(720);
        QCOMPARE(layout.listWidth(), 360.0);
        layout.setWidth(1600);
        QCOMPARE(layout.listWidth(), 440.0);
    }
};

// No window is opened here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(PaneLayoutTest)
#include "test_pane_layout.moc"
