#include "support/app_fixture.h"

// The caret of a focused field blinks while the user works in it, then rests shown and still,
// so that a window left alone redraws nothing.
class TextCursorTest : public QObject {
    Q_OBJECT

private slots:
    void theCaretRestsAfterAWhileAndWakesOnTyping() {
        AppFixture app(QUrl(QStringLiteral("http://127.0.0.1:9")));
        QVERIFY(app.start());
        auto *field = app.field("emailField");
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        auto *caret = AppFixture::findIn(field, QStringLiteral("textCursor"));
        QVERIFY(caret);
        QVERIFY(caret->isVisible());
        QVERIFY(caret->property("blinking").toBool());

        caret->setProperty("blinkFor", 300);
        app.type(QStringLiteral("a"));
        QVERIFY(caret->property("blinking").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!caret->property("blinking").toBool(), 3000);
        QCOMPARE(caret->opacity(), 1.0);
        QVERIFY(caret->isVisible());
        QCOMPARE(AppFixture::runningAnimations(app.view()), QStringList());
        // The field's own blinking clock rests too.
        QVERIFY(!field->property("cursorVisible").toBool());

        app.type(QStringLiteral("b"));
        QVERIFY(caret->property("blinking").toBool());
        QVERIFY(field->property("cursorVisible").toBool());
        QCOMPARE(AppFixture::runningAnimations(app.view()).size(), 1);

        // A selection hides the caret, and a hidden caret does not blink.
        QTest::keyClick(app.window, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!caret->isVisible());
        QVERIFY(!caret->property("blinking").toBool());
    }
};

QTEST_MAIN(TextCursorTest)
#include "test_text_cursor.moc"
