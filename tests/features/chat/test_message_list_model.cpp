/*
 * Applies one message list after another to a MessageListModel and checks that the difference
 * reaches views as row inserts, removals and data changes, not as a reset. The step helper derives
 * the second list from the first, sharing the pointers of untouched messages, so the model can be
 * held to exact row counts. A mirror attached to the model supplies the ids and contents that are
 * compared with the applied list. A separate test covers the URLs a voice note's row gives out,
 * which depend on the media base URL set on the model.
 */
#include "features/chat/message_list_model.h"
#include "message_rows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

ChatMessagePtr message(const QString &id, const QString &content = {}) {
    auto made = std::make_shared<ChatMessage>();
    made->id = id;
    // Content falls back to the id, so a row that shows the wrong message is noticed in the
    // contents as well.
    made->content = content.isEmpty() ? id : content;
    return made;
}

// Builds the next list from the current one: "id" keeps that message, "id*" is a new copy of
// it (same id, new content), anything else is a new message.
MessageList step(const MessageList &current, const QStringList &items) {
    MessageList next;
    for (const QString &item : items) {
        const bool copy = item.endsWith(QLatin1Char('*'));
        const QString id = copy ? item.chopped(1) : item;
        auto kept = std::find_if(current.cbegin(), current.cend(),
                                 [&](const ChatMessagePtr &m) { return m->id == id; });
        // Keeping the same pointer is what marks a message as unchanged; a starred item gets a new
        // object even though its id was found.
        if (kept != current.cend() && !copy)
            next.append(*kept);
        else
            next.append(message(id, copy ? id + QStringLiteral(" edited") : id));
    }
    return next;
}

} // namespace

class TestMessageListModel : public QObject {
    Q_OBJECT

private slots:
    void changesArriveAsRowOperations_data();
    void changesArriveAsRowOperations();
    void aNotePlaysFromTheServerOrFromNowhere();
};

void TestMessageListModel::changesArriveAsRowOperations_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("changed"); // rows covered by dataChanged

    const QStringList five{"e", "d", "c", "b", "a"};
    QTest::newRow("first page") << QStringList() << five << 5 << 0 << 0;
    QTest::newRow("new message in front")
        << five << QStringList{"f", "e", "d", "c", "b", "a"} << 1 << 0 << 0;
    QTest::newRow("older page appended")
        << five << QStringList{"e", "d", "c", "b", "a", "z", "y"} << 2 << 0 << 0;
    QTest::newRow("edit in place") << five << QStringList{"e", "d", "c*", "b", "a"} << 0 << 0 << 1;
    // The expected count is 3 although two messages differ: the range from d to b also covers the
    // untouched c between them.
    QTest::newRow("read marks spread out")
        << five << QStringList{"e", "d*", "c", "b*", "a"} << 0 << 0 << 3;
    QTest::newRow("deletion") << five << QStringList{"e", "d", "b", "a"} << 0 << 1 << 0;
    QTest::newRow("nothing changed") << five << five << 0 << 0 << 0;
    QTest::newRow("retry empties") << five << QStringList() << 0 << 5 << 0;
    // The ids differ, so this is one row removed and one inserted, not a data change in place.
    QTest::newRow("placeholder replaced by the server copy")
        << QStringList{"local-1", "e", "d"} << QStringList{"s1", "e", "d"} << 1 << 1 << 0;
    // Both kinds of change meet in one step: local-1 loses its row, while s1 keeps its row and
    // gets new content.
    QTest::newRow("placeholder gone, echo replaced by the answer")
        << QStringList{"s1", "local-1", "e"} << QStringList{"s1*", "e"} << 0 << 1 << 1;
    // Only c changes its place relative to the others, so one removal and one insertion suffice
    // while a and b keep their rows.
    QTest::newRow("moved ids") << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"} << 1 << 1
                               << 0;
}

void TestMessageListModel::changesArriveAsRowOperations() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, inserted);
    QFETCH(int, removed);
    QFETCH(int, changed);

    MessageListModel model;
    // The tester follows the model's signals and reports a breach of the item model contract as a
    // test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The mirror is attached before the first list is applied, so the check for zero resets
    // further down includes that first fill.
    const MessageRowMirror mirror(model);
    const MessageList first = step({}, before);
    model.apply(first);

    // The counters are connected after the first list went in, so they hold the rows of the second
    // step alone. Ranges are inclusive, hence the + 1: from 1 to 3 is three rows.
    int insertedRows = 0;
    int removedRows = 0;
    int changedRows = 0;
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &, int from, int to) { insertedRows += to - from + 1; });
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex &, int from, int to) { removedRows += to - from + 1; });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &to) {
                changedRows += to.row() - from.row() + 1;
            });

    // Built from first, not from scratch: otherwise the unstarred messages would be new objects
    // and count as changed.
    const MessageList next = step(first, after);
    model.apply(next);

    QCOMPARE(mirror.resets(), 0);
    QCOMPARE(insertedRows, inserted);
    QCOMPARE(removedRows, removed);
    QCOMPARE(changedRows, changed);
    // Right totals could still hide rows in the wrong place, so the order and contents are
    // compared too.
    QStringList expectedIds;
    QStringList expectedContents;
    for (const auto &item : next) {
        expectedIds.append(item->id);
        expectedContents.append(item->content);
    }
    QCOMPARE(mirror.ids(), expectedIds);
    QCOMPARE(mirror.contents(), expectedContents);
}

// The row hands the view the place to play from, never the server's address to resolve it with.
void TestMessageListModel::aNotePlaysFromTheServerOrFromNowhere() {
    MessageListModel model;
    const MessageRowMirror mirror(model);
    const auto note = [](const QString &id, std::optional<QString> url) {
        auto made = std::make_shared<ChatMessage>();
        made->id = id;
        made->kind = MessageKind::voice;
        made->mediaUrl = std::move(url);
        return ChatMessagePtr(made);
    };
    // One note has a path relative to the server, one an address on another host, and one no URL
    // yet.
    model.apply({note("relative", "/media/a b.m4a"), note("elsewhere", "http://127.0.0.2:9/x.m4a"),
                 note("uploading", std::nullopt)});
    const auto sourceAt = [&model](int row) {
        return model.index(row).data(MessageListModel::MediaSourceRole).toUrl();
    };
    // The rows exist before the base URL is set, so setting it has to announce the changed
    // sources; one signal is expected for the three rows.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setMediaBaseUrl(QUrl("http://127.0.0.1:8080/api"));
    QCOMPARE(changed.size(), 1);
    // The leading slash makes the path replace /api instead of extending it, and the space is sent
    // as %20.
    QCOMPARE(sourceAt(0).toString(QUrl::FullyEncoded),
             QString("http://127.0.0.1:8080/media/a%20b.m4a"));
    QCOMPARE(sourceAt(1), QUrl());
    QCOMPARE(sourceAt(2), QUrl());
    // The note from the other host keeps its URL in the data although its playback source is
    // empty, so a view can tell it from a note that has none.
    QVERIFY(model.index(1).data(MessageListModel::MediaUrlRole).isValid());
    QVERIFY(!model.index(2).data(MessageListModel::MediaUrlRole).isValid());
}

// No window system is needed here; a core application is enough for the model and its signals.
QTEST_GUILESS_MAIN(TestMessageListModel)
#include "test_message_list_model.moc"
