/*
 * Checks that the chat list model turns each newly applied list into row changes instead of a
 * reset. A mirror follows the model's signals and rebuilds the rows from them, so its copy matches
 * only if the signals describe the change correctly. Rows are written as short names, which
 * `rowsOf` expands into chat rows and `rowName` turns back into text for comparison.
 */
#include "features/chats/chats_list_model.h"
#include "support/row_mirror.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QTest>

namespace {

// Rows named "<id>" or "<id>:<preview>".
QList<ChatRow> rowsOf(const QStringList &names) {
    QList<ChatRow> rows;
    for (const auto &name : names) {
        const auto parts = name.split(QLatin1Char(':'));
        rows.append(ChatRow{.id = parts[0],
                            .title = parts[0],
                            .avatarLetter = parts[0].left(1).toUpper(),
                            .preview = parts.value(1)});
    }
    return rows;
}

// A row as the mirror keeps it: "<id>" or "<id>:<preview>", as `rowsOf` names them.
QString rowName(const QModelIndex &index) {
    const auto preview = index.data(ChatsListModel::PreviewRole).toString();
    const auto id = index.data(ChatsListModel::ChatIdRole).toString();
    return preview.isEmpty() ? id : id + QLatin1Char(':') + preview;
}

} // namespace

class ChatsListModelTest : public QObject {
    Q_OBJECT

private slots:
    void reloadsBecomeRowOperations_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");

        QTest::newRow("first load") << QStringList{} << QStringList{"a", "b", "c"};
        QTest::newRow("unchanged") << QStringList{"a", "b"} << QStringList{"a", "b"};
        QTest::newRow("new chat on top") << QStringList{"a", "b"} << QStringList{"n", "a", "b"};
        QTest::newRow("news lifts a chat to the top")
            << QStringList{"a", "b", "c", "d"} << QStringList{"c:new", "a", "b", "d"};
        QTest::newRow("one left") << QStringList{"a", "b", "c"} << QStringList{"a", "c"};
        QTest::newRow("reversed") << QStringList{"a", "b", "c", "d"}
                                  << QStringList{"d", "c", "b", "a"};
        QTest::newRow("all replaced") << QStringList{"a", "b"} << QStringList{"x", "y", "z"};
        QTest::newRow("emptied") << QStringList{"a", "b"} << QStringList{};
        QTest::newRow("preview changed in place")
            << QStringList{"a:hi", "b"} << QStringList{"a:bye", "b"};
        // Ids may repeat, so an id alone does not identify a row: two rows have to become four
        // here, with "b" and "a" each present twice and the previews kept apart.
        QTest::newRow("an id sent twice")
            << QStringList{"a", "b"} << QStringList{"b", "a", "b:2", "a"};
        // The reverse case, where four rows shrink to two and the surplus copies must go.
        QTest::newRow("a doubled id sent once again")
            << QStringList{"a", "b", "a", "b"} << QStringList{"b", "a"};
        // Rows with an empty id share that id, yet each has to survive with its own preview and
        // place.
        QTest::newRow("records without an id")
            << QStringList{":x", "a"} << QStringList{"a", ":y", ":x"};
    }
    void reloadsBecomeRowOperations() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);

        ChatsListModel model;
        // Watches the model during both calls and reports broken model rules as test failures.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.apply(rowsOf(before));
        // Attached after the first list is in place, so it sees only the signals of the reload
        // under test.
        RowMirror<QString> mirror(model, rowName);
        model.apply(rowsOf(after));
        QCOMPARE(mirror.rows(), after);
        // A reset could also end with the right rows, but views would lose their selection and
        // scroll position.
        QCOMPARE(mirror.resets(), 0);
        QCOMPARE(model.rows(), rowsOf(after));
    }

    // The row the user had selected is still selected after a reload that moved it.
    void aSelectedRowFollowsItsChat() {
        ChatsListModel model;
        model.apply(rowsOf({"a", "b", "c", "d"}));
        // A persistent index is updated by the model's row signals. Here "b" goes, "x" comes in
        // and "d" moves up, so "c" ends at row 3 instead of 2.
        const QPersistentModelIndex selected = model.index(2);
        model.apply(rowsOf({"d:news", "x", "a", "c"}));
        QVERIFY(selected.isValid());
        QCOMPARE(selected.data(ChatsListModel::ChatIdRole).toString(), QString("c"));
        QCOMPARE(selected.row(), 3);
    }
};

QTEST_APPLESS_MAIN(ChatsListModelTest)
#include "test_chats_list_model.moc"
