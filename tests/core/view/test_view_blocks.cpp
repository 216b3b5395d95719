/*
 * Tests small building blocks for view models and views: the busy flag around an asynchronous
 * action, change-only notification, and the attached key handler for Enter and Return. Owner
 * stands in for a view model whose setters go through setIfChanged and which reports failures by a
 * signal. The busy tests pause inside a coroutine, so the outcome arrives through the event loop,
 * after startBusyAction has returned. The key test loads a QML scene and sends it real key events.
 */
#include "core/http/request_error.h"
#include "core/storage/secure_store.h"
#include "core/view/busy_action.h"
#include "core/view/set_if_changed.h"
#include "support/qml_fixture.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// A view model with one busy action whose outcome each test chooses.
class Owner : public QObject {
    Q_OBJECT

public:
    bool busy = false;
    QList<bool> busyChanges;
    QString name;

    // Just the real changes are recorded, so the list shows the exact sequence of raising and
    // lowering, not the number of calls.
    void setBusy(bool value) {
        if (setIfChanged(this, busy, value, &Owner::busyChanged))
            busyChanges.append(value);
    }
    void setName(const QString &value) { setIfChanged(this, name, value, &Owner::nameChanged); }

signals:
    void busyChanged();
    void nameChanged();
    void messageShown(const QString &text);
};

// The timer lives in the coroutine's frame and so survives the suspension; awaiting it resumes the
// caller once it fires.
QCoro::Task<void> pause(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

class ViewBlocksTest : public QObject {
    Q_OBJECT

private slots:
    void busyFlagIsLoweredOnEveryWayOut_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("notice");

        QTest::newRow("success") << 0 << QString();
        QTest::newRow("request failure with the server's message")
            << 1 << QString("Username taken");
        QTest::newRow("secure store failure") << 2 << QString("Secure storage error: locked");
        QTest::newRow("unexpected failure") << 3 << QString("Unexpected error: boom");
    }
    void busyFlagIsLoweredOnEveryWayOut() {
        QFETCH(int, outcome);
        QFETCH(QString, notice);

        Owner owner;
        QSignalSpy notices(&owner, &Owner::messageShown);
        bool sawBusyInside = false;
        // The action captures the test's locals by reference, which holds because the test waits
        // for the flag to drop before it leaves.
        startBusyAction(&owner, &Owner::setBusy, [&]() -> QCoro::Task<void> {
            sawBusyInside = owner.busy;
            co_await pause(5);
            if (outcome == 1)
                throw RequestError{RequestErrorKind::badStatus, std::nullopt,
                                   HttpResponse{409, Json{{"message", "Username taken"}}}};
            if (outcome == 2)
                throw SecureStoreError(QStringLiteral("locked"));
            if (outcome == 3)
                throw std::runtime_error("boom");
        });

        // The flag is up as soon as the call returns, although the action is still in its pause.
        QVERIFY(owner.busy);
        QTRY_VERIFY(!owner.busy);
        QVERIFY(sawBusyInside);
        // Exactly one raise and one lowering, whether the action returned or threw.
        QCOMPARE(owner.busyChanges, (QList<bool>{true, false}));
        if (notice.isEmpty()) {
            QCOMPARE(notices.size(), 0);
        } else {
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.first().first().toString(), notice);
        }
    }

    void anOwnerGoneWhileWaitingIsNotTouched() {
        auto *owner = new Owner;
        bool resumed = false;
        // The action outlasts its owner by design: the owner is deleted during the 20 ms pause,
        // and the exception thrown afterwards has no one left to report to. Neither the flag nor
        // the message may then reach the deleted object.
        startBusyAction(owner, &Owner::setBusy, [&]() -> QCoro::Task<void> {
            co_await pause(20);
            resumed = true;
            throw std::runtime_error("after the owner went");
        });
        QVERIFY(owner->busy);
        delete owner;
        QTRY_VERIFY(resumed);
    }

    void setIfChangedNotifiesOnlyRealChanges() {
        Owner owner;
        QSignalSpy changes(&owner, &Owner::nameChanged);
        owner.setName(QStringLiteral("Ann"));
        owner.setName(QStringLiteral("Ann"));
        QCOMPARE(owner.name, QString("Ann"));
        owner.setName(QString());
        owner.setName(QString());
        QCOMPARE(owner.name, QString());
        // Four calls but two changes: the empty name becomes "Ann", and "Ann" becomes empty again.
        // The repeated calls stay silent.
        QCOMPARE(changes.size(), 2);
    }

    void enterAndReturnActivateOncePerPress() {
        QmlScene scene;
        QVERIFY2(scene.load(R"(
            import QtQuick
            import Olvista.Core
            Window {
                width: 200; height: 100; visible: true
                property int activations: 0
                property alias target: target
                Item {
                    id: target
                    focus: true
                    EnterKey.onActivated: activations++
                }
            })"),
                 qPrintable(scene.errors()));
        auto *window = scene.window();
        auto *root = scene.root();
        auto *target = root->property("target").value<QQuickItem *>();
        target->forceActiveFocus();
        QTRY_VERIFY(target->hasActiveFocus());

        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(window, Qt::Key_Space);
        // A press without a release, so the key counts as held when the repeat below arrives.
        QTest::sendKeyEvent(QTest::KeyAction::Press, window, Qt::Key_Return, QString(),
                            Qt::NoModifier);
        // The last argument marks the event as an auto-repeat, as a held key produces.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(window, &repeat);
        // Return, keypad Enter and the held Return count once each; Space and the auto-repeat add
        // nothing, which makes 3.
        QCOMPARE(root->property("activations").toInt(), 3);
    }
};

QTEST_MAIN(ViewBlocksTest)
#include "test_view_blocks.moc"
