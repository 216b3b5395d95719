/*
 * Pins down the dark colours and the behaviour of shared controls. The colour test reads the theme
 * object directly, while the others load a small QML scene, drive focus, pointer or time, and read
 * the resulting properties back by name. Changes that arrive through the event loop are polled;
 * settled values are compared once.
 */
#include "core/theme.h"
#include "support/qml_fixture.h"

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    void theDarkLookIsInForceWhateverThePlatformSays() {
        Theme theme;
        // The colours are written with alpha first: 0xFF111418 is opaque, with red 0x11, green
        // 0x14 and blue 0x18.
        QCOMPARE(theme.current().viewBackground, QColor::fromRgba(0xFF111418));
        QCOMPARE(theme.current().filledButtonBackground, QColor::fromRgba(0xFF90A4AE));
        QCOMPARE(theme.current().filledButtonText, QColor::fromRgba(0xFF111418));
    }

    void textFieldBorderFollowsFocus() {
        QmlScene scene;
        QVERIFY2(scene.load(R"(
            import QtQuick
            import Olvista.Core
            Window {
                width: 300; height: 200; visible: true
                Column {
                    AppTextField { objectName: "first"; label: "Email" }
                    AppTextField { objectName: "second"; label: "Name" }
                }
            })"),
                 qPrintable(scene.errors()));
        auto *first = scene.find<QQuickItem>("first");
        auto *second = scene.find<QQuickItem>("second");
        // The background is an inner item without a property on the field, so it is looked up by
        // its object name.
        const auto background = [](QQuickItem *field) {
            return field->findChild<QQuickItem *>("fieldBackground");
        };

        // Only one field can hold the focus, so this single call sets up both cases: the first
        // field shows the focused border and the second the resting one.
        first->forceActiveFocus();
        QTRY_VERIFY(first->hasActiveFocus());
        QCOMPARE(first->property("borderWidth").toReal(), 1.4);
        // The border is a grouped property, an object of its own, so its colour is read in a
        // second step.
        QCOMPARE(background(first)->property("border").value<QObject *>()->property("color"),
                 QVariant(QColor::fromRgba(0xFF90A4AE)));
        QCOMPARE(second->property("borderWidth").toReal(), 1.0);
        QCOMPARE(second->property("borderColor").value<QColor>(), QColor::fromRgba(0xFF343A41));
        QCOMPARE(background(second)->property("color").value<QColor>(),
                 QColor::fromRgba(0xFF262B31));
        QCOMPARE(background(second)->property("radius").toReal(), 12.0);
    }

    // Both round buttons show their label as a tooltip while the pointer rests on them. The test
    // platform asks for no hover effects, so the buttons are told to follow the pointer.
    void iconButtonsShowTheirLabelOnHover_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("flat") << "AppIconButton";
        QTest::newRow("filled") << "FilledIconButton";
    }
    void iconButtonsShowTheirLabelOnHover() {
        QFETCH(QString, button);
        QmlScene scene;
        // The button type takes the place of %1, so both kinds run through the same scene and must
        // offer the same properties.
        QVERIFY2(scene.load(QStringLiteral(R"(
            import QtQuick
            import Olvista.Core
            Window {
                width: 300; height: 200; visible: true
                %1 {
                    objectName: "button"; x: 120; y: 120; hoverEnabled: true; iconName: "add"; label: "New conversation"
                }
            })")
                                .arg(button)
                                .toUtf8()),
                 qPrintable(scene.errors()));
        auto *item = scene.find<QQuickItem>("button");
        const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // The pointer is first parked in the corner, clear of the button at 120,120, so that the
        // next move really enters it and raises the hover.
        QTest::mouseMove(scene.window(), QPoint(5, 5));
        QTest::mouseMove(scene.window(), centre.toPoint());
        // The tooltip is declared inside an item the button holds.
        const auto shownTip = [&]() -> QObject * {
            for (auto *child : item->childItems()) {
                // The search goes through the visual children and then down their object trees. A
                // tooltip counts once it is visible, since the object may exist long before it is
                // shown.
                for (auto *object : child->findChildren<QObject *>()) {
                    if (object->inherits("QQuickToolTip") && object->property("visible").toBool())
                        return object;
                }
            }
            // Null keeps the polling check below going, as it calls this function afresh on each
            // try.
            return nullptr;
        };
        QTRY_VERIFY(item->property("hovered").toBool());
        QTRY_VERIFY(shownTip());
        QCOMPARE(shownTip()->property("text").toString(), QString("New conversation"));
    }

    void noticeShowsForItsTimeAndTheNewestWins() {
        QmlScene scene;
        QVERIFY2(scene.load(R"(
            import QtQuick
            import Olvista.Core
            Item {
                width: 300; height: 200
                TransientNotice { objectName: "notice"; duration: 1000 }
            })"),
                 qPrintable(scene.errors()));
        auto *notice = scene.find("notice");
        QVERIFY(!notice->property("shown").toBool());
        // The QML function is called by name and takes its argument as a QVariant, hence the
        // double wrapping.
        QMetaObject::invokeMethod(notice, "show", Q_ARG(QVariant, QVariant(QString("first"))));
        // With a duration of 1000 ms the first notice would end at 1000. The second starts at
        // about 600 and so lasts until about 1600; the check after the next wait falls at about
        // 1200. A timer that was not restarted would have hidden the notice by then.
        QTest::qWait(600);
        QMetaObject::invokeMethod(notice, "show", Q_ARG(QVariant, QVariant(QString("second"))));
        QCOMPARE(notice->property("text").toString(), QString("second"));
        QTest::qWait(600); // past the first notice's end, inside the second's
        QVERIFY(notice->property("shown").toBool());
        QTRY_VERIFY(!notice->property("shown").toBool());
    }
};

QTEST_MAIN(ThemeTest)
#include "test_theme.moc"
