/*
 * Checks a copyable message list against a plain QList that receives the same edits. The first
 * test drives both with a fixed random sequence, compares them as it goes and keeps copies whose
 * contents must survive later edits. The second test makes one change to a copy of a long list and
 * asks how much the two still share at each end. Sharing is judged by pointer, not by id or
 * content, so two messages with one id count as different.
 */
#include "features/chat/message_list.h"

#include <QTest>
#include <random>

namespace {

// Each call makes a new object, so two messages with the same number have equal ids but compare
// unequal as pointers.
ChatMessagePtr message(int number) {
    auto made = std::make_shared<ChatMessage>();
    made->id = QStringLiteral("m%1").arg(number);
    return made;
}

QList<ChatMessagePtr> contents(const MessageList &list) {
    return {list.begin(), list.end()};
}

qsizetype naivePrefix(const QList<ChatMessagePtr> &a, const QList<ChatMessagePtr> &b) {
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

// Counts backwards from both ends, so the lists may differ in length: for x,b,c against b,c it
// returns 2, the length of the shorter.
qsizetype naiveSuffix(const QList<ChatMessagePtr> &a, const QList<ChatMessagePtr> &b) {
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

} // namespace

class MessageListTest : public QObject {
    Q_OBJECT

private slots:
    // Random edits at the front, the back and inside, checked step by step against a plain list;
    // every earlier copy must still read as it did when it was taken.
    void behavesAsAPlainListAndCopiesNeverChange() {
        // A fixed seed makes the sequence of edits the same on each run, so a failing step can be
        // reproduced.
        std::mt19937 random(11);
        MessageList list;
        QList<ChatMessagePtr> expected;
        QList<std::pair<MessageList, QList<ChatMessagePtr>>> snapshots;
        int next = 0;
        for (int step = 0; step < 3000; ++step) {
            const auto size = expected.size();
            // An empty list can only take a new message; this also keeps inside() from computing a
            // remainder by zero.
            const int operation = size == 0 ? 0 : int(random() % 6);
            // Insertion may also land one past the last element, which is why the range here is
            // one wider than for inside().
            const auto anywhere = [&] { return qsizetype(random() % (size + 1)); };
            const auto inside = [&] { return qsizetype(random() % size); };
            switch (operation) {
            case 0: { // new message in front
                auto made = message(next++);
                list.prepend(made);
                expected.prepend(made);
                break;
            }
            case 1: { // older message at the back
                auto made = message(next++);
                list.append(made);
                expected.append(made);
                break;
            }
            case 2: { // inserted anywhere
                const auto at = anywhere();
                auto made = message(next++);
                list.insert(at, made);
                expected.insert(at, made);
                break;
            }
            case 3: { // replaced, keeping its id
                const auto at = inside();
                // The copy has the same id and content but another address, so a list that kept
                // the old pointer fails the comparison.
                auto made = std::make_shared<ChatMessage>(*expected[at]);
                list.replace(at, made);
                expected[at] = made;
                break;
            }
            case 4: { // one removed
                const auto at = inside();
                list.removeAt(at);
                expected.removeAt(at);
                break;
            }
            default: { // a run removed
                const auto at = inside();
                // The run may be empty and is cut off at the end: with 100 messages and at = 90,
                // at most 10 are removed.
                const auto count = std::min<qsizetype>(qsizetype(random() % 80), size - at);
                list.remove(at, count);
                expected.remove(at, count);
            }
            }
            QCOMPARE(list.size(), expected.size());
            // Full comparisons cost time in proportion to the list, so they run at steps 0, 50,
            // 100 and so on; the size and one random element are checked at each step.
            if (step % 50 == 0) {
                QCOMPARE(contents(list), expected);
                snapshots.append({list, expected});
            }
            if (!expected.isEmpty()) {
                const auto probe = qsizetype(random() % expected.size());
                QCOMPARE(list.at(probe), expected[probe]);
                // The lookup by id has a single right answer because next only grows and a
                // replacement keeps its id in the same place.
                QCOMPARE(list.indexOf(expected[probe]->id), probe);
            }
        }
        QCOMPARE(list.indexOf(QStringLiteral("never")), qsizetype(-1));
        // The copies are compared with the final list, so edits made after a copy was taken have
        // had their chance to disturb it.
        for (const auto &[copy, asTaken] : snapshots) {
            QCOMPARE(contents(copy), asTaken);
            QCOMPARE(copy.sharedPrefix(list), naivePrefix(asTaken, expected));
            QCOMPARE(copy.sharedSuffix(list), naiveSuffix(asTaken, expected));
        }
    }

    void sharedEndsOfALongListAfterOneChange_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<qsizetype>("prefix");
        QTest::addColumn<qsizetype>("suffix");

        QTest::newRow("new message in front") << 0 << qsizetype(0) << qsizetype(1000);
        // Positions 0 to 499 match from the front and 501 to 999 from the back, giving 500 and
        // 499; the replaced message itself belongs to neither.
        QTest::newRow("one replaced in the middle") << 1 << qsizetype(500) << qsizetype(499);
        // The shorter list has 999 messages, and 500 + 499 covers it completely: a removal leaves
        // no unmatched message on that side.
        QTest::newRow("one removed in the middle") << 2 << qsizetype(500) << qsizetype(499);
        QTest::newRow("older page at the back") << 3 << qsizetype(1000) << qsizetype(0);
    }
    void sharedEndsOfALongListAfterOneChange() {
        QFETCH(int, operation);
        QFETCH(qsizetype, prefix);
        QFETCH(qsizetype, suffix);

        MessageList before;
        for (int i = 0; i < 1000; ++i)
            before.append(message(i));
        MessageList after = before;
        if (operation == 0)
            after.prepend(message(-1));
        else if (operation == 1)
            after.replace(500, message(500));
        else if (operation == 2)
            after.removeAt(500);
        else
            after.append(message(1000));
        QCOMPARE(before.sharedPrefix(after), prefix);
        QCOMPARE(before.sharedSuffix(after), suffix);
        QCOMPARE(before.size(), qsizetype(1000));
        QCOMPARE(before.at(500)->id, QStringLiteral("m500"));
    }
};

QTEST_MAIN(MessageListTest)
#include "test_message_list.moc"
