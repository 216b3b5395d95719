/*
 * Exercises AwaitedAnswer, which lets a coroutine open a dialog and wait for its answer. Small
 * flows ask through a view model that owns the answer object and write what they saw into a shared
 * Outcome. The test plays the view: it gives answers, dismisses, asks again or destroys the view
 * model, then lets the event loop run so the flows can resume. A separate flow covers an opener
 * that throws.
 */
#include "core/view/awaited_answer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTest>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// A view model with one dialog to wait for.
class Asker : public QObject {
    Q_OBJECT

public:
    AwaitedAnswer<QString> answer;
    int opened = 0;
};

// What a waiting flow saw when it went on.
struct Outcome {
    bool ended = false;
    bool askerAlive = false;
    std::optional<QString> answer;
};

// After the co_await the asker may have been destroyed, so it is examined through the QPointer
// alone and never dereferenced. `ended` is set last because the test polls it and then reads the
// other fields.
QCoro::Task<void> waitForAnswer(Asker *asker, std::shared_ptr<Outcome> outcome) {
    QPointer self(asker);
    auto question = asker->answer.ask([asker] { ++asker->opened; });
    outcome->answer = co_await question;
    outcome->askerAlive = !self.isNull();
    outcome->ended = true;
}

QCoro::Task<void> waitForFailingOpen(Asker *asker, std::shared_ptr<QString> failure) {
    try {
        auto question =
            asker->answer.ask([] { throw std::runtime_error("the dialog could not be shown"); });
        co_await question;
    } catch (const std::runtime_error &error) {
        *failure = QString::fromUtf8(error.what());
    }
}

} // namespace

class AwaitedAnswerTest : public QObject {
    Q_OBJECT

private slots:
    // Each row runs its steps right after a first flow asked: "give:<text>" answers, "dismiss"
    // closes without an answer, "ask" starts a second flow, "drop" destroys the view model.
    // A null expected answer stands for none.
    void aFlowGetsTheAnswerMeantForIt_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<bool>("askerAlive");

        // An invalid QVariant means no answer, while QVariant("") holds an empty string and is not
        // null. That is how the "empty text" row differs from a dismissal.
        const QVariant none;
        QTest::newRow("answered") << QStringList{"give:@ann"} << QVariant("@ann") << none << true;
        QTest::newRow("empty text is an answer")
            << QStringList{"give:"} << QVariant("") << none << true;
        QTest::newRow("dismissed") << QStringList{"dismiss"} << none << none << true;
        QTest::newRow("only the first answer counts")
            << QStringList{"give:@ann", "give:@bob", "dismiss"} << QVariant("@ann") << none << true;
        QTest::newRow("an answer after dismissal is dropped")
            << QStringList{"dismiss", "give:@bob"} << none << none << true;
        QTest::newRow("a newer question replaces the older")
            << QStringList{"ask", "give:@bob"} << none << QVariant("@bob") << true;
        QTest::newRow("an answer dropped before the newer question")
            << QStringList{"give:@ann", "ask", "give:@bob"} << QVariant("@ann") << QVariant("@bob")
            << true;
        QTest::newRow("the view model goes") << QStringList{"drop"} << none << none << false;
        QTest::newRow("the view model goes after answering")
            << QStringList{"give:@ann", "drop"} << QVariant("@ann") << none << false;
    }
    void aFlowGetsTheAnswerMeantForIt() {
        QFETCH(QStringList, steps);
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(bool, askerAlive);

        auto asker = std::make_unique<Asker>();
        const auto firstOutcome = std::make_shared<Outcome>();
        const auto secondOutcome = std::make_shared<Outcome>();
        // A QCoro task starts running when it is called, so the flow has already asked its
        // question and is suspended by the time this returns.
        auto firstFlow = waitForAnswer(asker.get(), firstOutcome);
        QVERIFY(asker->answer.waiting());
        std::optional<QCoro::Task<void>> secondFlow;
        for (const auto &step : steps) {
            // "give:" is five characters long, so mid(5) is the text after it, and a bare "give:"
            // answers with an empty string.
            if (step.startsWith("give:"))
                asker->answer.give(step.mid(5));
            else if (step == "dismiss")
                asker->answer.give(std::nullopt);
            else if (step == "ask")
                secondFlow = waitForAnswer(asker.get(), secondOutcome);
            else if (step == "drop")
                asker.reset();
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        // Nothing resumes inside the call that answered: the view's handler finishes first.
        QVERIFY(!firstOutcome->ended);
        // The event loop has not run since the steps, so a flow that had ended by now must have
        // been resumed from inside give(), ask() or the destructor.
        QVERIFY(!secondOutcome->ended);

        QTRY_VERIFY(firstOutcome->ended);
        const auto expected = [](const QVariant &value) {
            return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
        };
        QCOMPARE(firstOutcome->answer, expected(first));
        QCOMPARE(firstOutcome->askerAlive, askerAlive);
        if (secondFlow) {
            QTRY_VERIFY(secondOutcome->ended);
            QCOMPARE(secondOutcome->answer, expected(second));
            // Each flow opened its dialog once. This line needs a living asker, so a row must not
            // combine "ask" with "drop".
            QCOMPARE(asker->opened, 2);
        }
        if (asker)
            QVERIFY(!asker->answer.waiting());
    }

    // A dialog that cannot be shown fails the flow at once and leaves nothing waiting.
    void aFailedOpeningEndsTheFlowWithItsError() {
        Asker asker;
        const auto failure = std::make_shared<QString>();
        auto flow = waitForFailingOpen(&asker, failure);
        // Checked without running the event loop: the opener throws inside ask(), and the flow
        // catches the error before the call returns.
        QCOMPARE(*failure, QString("the dialog could not be shown"));
        QVERIFY(!asker.answer.waiting());
    }
};

QTEST_GUILESS_MAIN(AwaitedAnswerTest)
#include "test_awaited_answer.moc"
