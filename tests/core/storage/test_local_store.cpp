/*
 * Exercises LocalStore on real files in a temporary folder: what survives a reopen, what is
 * trimmed or deleted, and what happens when the file is bad, locked or impossible to create. init
 * gives each test an empty base folder, and openStore opens a store there for one fixed user and
 * checks the outcome. Several tests write inside an inner scope, rely on the store's destruction
 * to save what is pending, then open a second store and compare. RawFile reads or disturbs the
 * same SQLite file through a connection of its own.
 */
#include "core/storage/local_store.h"
#include "core/storage/store_schema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {

const QString kUser = QStringLiteral("user-1");

// A higher n is a newer message: messageAt(7) has the id "m007" and the time 7000. The padding
// makes ids sort like their numbers up to 999.
StoredMessage messageAt(int n) {
    const QString id = QStringLiteral("m%1").arg(n, 3, 10, QLatin1Char('0'));
    return {id, qint64(n) * 1000, Json{{"id", toStd(id)}, {"content", "text"}}};
}

// Keeps the order of the records, so comparing the result checks order as well as content.
QStringList idsOf(const QList<Json> &records) {
    QStringList ids;
    for (const Json &record : records)
        ids.append(textOr(record, "id"));
    return ids;
}

// Both ends are included and the oldest comes first: expectedIds(1, 2) gives m001 and m002.
QStringList expectedIds(int first, int last) {
    QStringList ids;
    for (int n = first; n <= last; ++n)
        ids.append(messageAt(n).id);
    return ids;
}

// A connection of the test's own to a store's file, removed with it.
class RawFile {
public:
    // Qt keeps connections in a process-wide table by name, so a random name keeps this one apart
    // from the store's and from other RawFile objects.
    explicit RawFile(const QString &path) : m_name(QUuid::createUuid().toString(QUuid::Id128)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawFile() {
        // Works on a temporary handle, so none is left when removeDatabase runs; Qt warns about a
        // connection still in use otherwise.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    // Gives the first column of the first row, or an invalid QVariant when the statement fails or
    // finds nothing. The query ends with the call, so it does not keep a read open on the file.
    QVariant value(const QString &sql) const {
        QSqlQuery query(db());
        if (!query.exec(sql) || !query.next())
            return {};
        return query.value(0);
    }
    bool exec(const QString &sql) const { return QSqlQuery(db()).exec(sql); }

private:
    QString m_name;
};

QStringList movedAside(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files, QDir::Name);
}

} // namespace

class LocalStoreTest : public QObject {
    Q_OBJECT

private:
    // Returns null when the outcome differs, and callers check that with QVERIFY. QCOMPARE cannot
    // be used here because it leaves the function with a plain return; the warning shows the
    // actual outcome instead.
    std::unique_ptr<LocalStore> openStore(LocalStore::OpenOutcome expected) {
        auto store = std::make_unique<LocalStore>(m_dir->path(), kUser);
        const auto outcome = store->open();
        if (outcome != expected)
            qWarning("open gave %d", int(outcome));
        return outcome == expected ? std::move(store) : nullptr;
    }
    QString databaseFile() const { return StoreLocation::of(m_dir->path(), kUser).databaseFile(); }
    QString userFolder() const { return StoreLocation::of(m_dir->path(), kUser).folder; }

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void listAndMessagesSurviveAReopen() {
        // The ids are out of alphabetical order on purpose of the comparison below: the list must
        // come back as given, not sorted.
        const QList<Json> chats{Json{{"id", "c"}}, Json{{"id", "a"}}, Json{{"id", "b"}}};
        {
            auto store = openStore(LocalStore::OpenOutcome::fresh);
            QVERIFY(store);
            // This first list has to vanish completely when the next one replaces it.
            store->replaceChats({Json{{"id", "old"}}});
            store->replaceChats(chats);
            // Newest first, as a history page arrives, then the rest.
            QList<StoredMessage> batch;
            for (int n = 250; n > 100; --n)
                batch.append(messageAt(n));
            store->upsertMessages("a", batch);
            batch.clear();
            // Older messages that arrive later must not push out the newer ones already stored.
            for (int n = 1; n <= 100; ++n)
                batch.append(messageAt(n));
            store->upsertMessages("a", batch);
            // Same id and time as before, so this must replace the record and keep its place.
            StoredMessage edited = messageAt(240);
            edited.record["content"] = "edited";
            store->upsertMessages("a", {edited});
            store->removeMessage("a", messageAt(245).id);
            store->upsertMessages("b", {messageAt(7)});
            // Read back before anything reached the file.
            QCOMPARE(idsOf(store->newestMessages("a", 3)),
                     (QStringList{messageAt(248).id, messageAt(249).id, messageAt(250).id}));
        }
        auto store = openStore(LocalStore::OpenOutcome::opened);
        QVERIFY(store);
        QCOMPARE(idsOf(store->chats()), (QStringList{"c", "a", "b"}));
        const QList<Json> kept = store->newestMessages("a");
        // 50 to 250 are 201 ids; without the removed 245 they are the 200 newest, and everything
        // up to 49 has been trimmed.
        QStringList wanted = expectedIds(50, 250);
        wanted.removeOne(messageAt(245).id);
        QCOMPARE(idsOf(kept), wanted);
        // The index taken from wanted is valid for kept because the line above found both lists
        // equal.
        QCOMPARE(textOr(kept[wanted.indexOf(messageAt(240).id)], "content"), "edited");
        QCOMPARE(idsOf(store->newestMessages("b")), QStringList{messageAt(7).id});
        QVERIFY(store->newestMessages("unknown").isEmpty());
    }

    // Live messages one at a time, across a reopen: the file never holds much more than what is
    // kept, and the newest are what it keeps.
    void theFileKeepsTheNewestWithinItsSlack() {
        constexpr int kept = LocalStore::messagesKept;
        constexpr int most = kept + LocalStore::trimSlack;
        // Opens a new connection for each count, so it sees what was committed to the file and not
        // what the store holds in memory.
        const auto rowsInFile = [this] {
            RawFile raw(databaseFile());
            return raw.value("SELECT COUNT(*) FROM messages WHERE chat_id = 'a'").toInt();
        };
        int written = 0;
        // These are totals, not amounts to add: written carries on from the first run to the
        // second. The first goes one message past the limit, which forces a trim, and the second
        // continues after a reopen.
        for (const int run : {most + 1, 2 * most}) {
            auto store = openStore(written == 0 ? LocalStore::OpenOutcome::fresh
                                                : LocalStore::OpenOutcome::opened);
            QVERIFY(store);
            for (; written < run; ++written) {
                store->upsertMessages("a", {messageAt(written + 1)});
                // Without this the message could still be waiting in memory and the count would
                // say nothing about it.
                store->flush();
                QVERIFY2(rowsInFile() <= most, qPrintable(QString::number(written)));
            }
            // Trimming must not cut below the number of messages to keep.
            QVERIFY(rowsInFile() >= kept);
        }
        auto store = openStore(LocalStore::OpenOutcome::opened);
        // The last kept numbers, both ends included: with 200 kept and 600 written, for instance,
        // they are 401 to 600.
        QCOMPARE(idsOf(store->newestMessages("a")), expectedIds(written - kept + 1, written));
    }

    void draftsAndOutboxSurviveAReopen() {
        QString voice;
        QString stray;
        // Position 2 but the earlier creation time, and stored first; the note below has position
        // 1. Reading back note before text therefore shows that position decides the order. The
        // final digit of the time would be lost if it were rounded to milliseconds.
        const StoredOutgoing text{.chatId = "a",
                                  .localId = "l1",
                                  .position = 2,
                                  .createdAtMicros = 1'700'000'000'000'001,
                                  .state = StoredOutgoing::State::failed,
                                  .text = "hello"};
        StoredOutgoing note{.chatId = "a",
                            .localId = "l2",
                            .position = 1,
                            .createdAtMicros = 1'700'000'000'000'002,
                            .durationMs = 1500};
        const StoredOutgoing other{.chatId = "c", .localId = "l3", .position = 1, .text = "x"};
        {
            auto store = openStore(LocalStore::OpenOutcome::fresh);
            QVERIFY(store);
            store->setDraft("a", "draft of a");
            store->setDraft("b", "soon cleared");
            // An empty text clears the draft.
            store->setDraft("b", "");
            voice = store->newVoiceFilePath();
            QVERIFY(!voice.isEmpty());
            // The store hands out only a path here; the test creates the file itself, as a
            // recorder would.
            QFile file(voice);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("voice");
            file.close();
            note.voicePath = voice;
            store->putOutgoing(text);
            store->putOutgoing(note);
            store->putOutgoing(other);
            note.mediaUrl = "/media/1.m4a";
            // Same chat and local id as before, so this updates the stored message and must not
            // add a second one.
            store->putOutgoing(note);
            // No outgoing message ever refers to this file, so it must be gone once the store has
            // been reopened.
            stray = store->newVoiceFilePath();
            QFile strayFile(stray);
            QVERIFY(strayFile.open(QIODevice::WriteOnly));
        }
        auto store = openStore(LocalStore::OpenOutcome::opened);
        QVERIFY(store);
        QCOMPARE(store->draft("a"), "draft of a");
        QCOMPARE(store->draft("b"), QString());
        QCOMPARE(store->outgoing("a"), (QList<StoredOutgoing>{note, text}));
        QCOMPARE(store->chatsWithOutgoing(), (QStringList{"a", "c"}));
        QVERIFY(QFile::exists(voice));
        QVERIFY2(!QFile::exists(stray), "a recording no message holds is left behind");

        store->removeOutgoing("a", "l2");
        store->removeOutgoing("c", "l3");
        // The recording is checked only after the flush, so its deletion may wait until the
        // removal is written.
        store->flush();
        QVERIFY(!QFile::exists(voice));
        store.reset();
        store = openStore(LocalStore::OpenOutcome::opened);
        QVERIFY(store);
        QCOMPARE(store->outgoing("a"), QList<StoredOutgoing>{text});
        // Chat c had a single waiting message and drops out of the list together with it.
        QCOMPARE(store->chatsWithOutgoing(), QStringList{"a"});
    }

    // Whether read this run or only in the file, a conversation gone from the list leaves its
    // messages behind; what the user wrote there, its draft and its outbox, stays.
    void aConversationGoneFromTheListTakesItsDataAlong() {
        const StoredOutgoing waiting{.chatId = "b", .localId = "l1", .position = 1, .text = "x"};
        {
            auto store = openStore(LocalStore::OpenOutcome::fresh);
            QVERIFY(store);
            store->replaceChats({Json{{"id", "a"}}, Json{{"id", "b"}}, Json{{"id", "c"}}});
            for (const char *chatId : {"a", "b", "c"}) {
                store->upsertMessages(chatId, {messageAt(1)});
                store->setDraft(chatId, "draft");
            }
            store->putOutgoing(waiting);
        }
        {
            auto store = openStore(LocalStore::OpenOutcome::opened);
            QVERIFY(store);
            // Reading c brings its messages into this run, while those of b stay unread in the
            // file; both must go.
            QCOMPARE(store->newestMessages("c").size(), 1);
            // The last two records have no usable text id: one holds a number, the other is an
            // array. They must neither stop the cleanup nor keep b or c alive.
            store->replaceChats({Json{{"id", "a"}}, Json{{"id", 7}}, Json::array()});
            QVERIFY(store->newestMessages("c").isEmpty());
            QCOMPARE(store->draft("b"), "draft");
        }
        auto store = openStore(LocalStore::OpenOutcome::opened);
        QVERIFY(store);
        QCOMPARE(idsOf(store->newestMessages("a")), QStringList{messageAt(1).id});
        QCOMPARE(store->draft("a"), "draft");
        for (const char *chatId : {"b", "c"}) {
            QVERIFY(store->newestMessages(chatId).isEmpty());
            QCOMPARE(store->draft(chatId), "draft");
        }
        QCOMPARE(store->outgoing("b"), QList<StoredOutgoing>{waiting});
    }

    void aRemovedMessageDeletesNoFileOutsideItsFolder() {
        const QString outside = m_dir->filePath("keep.txt");
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        auto store = openStore(LocalStore::OpenOutcome::fresh);
        QVERIFY(store);
        const QString voiceFolder = StoreLocation::of(m_dir->path(), kUser).voiceFolder();
        store->putOutgoing({.chatId = "a", .localId = "l1", .voicePath = outside});
        // This path starts with the voice folder but climbs two levels, from voice through the
        // user's folder to the base, and ends at the same keep.txt. Comparing only the start of
        // the path would accept it.
        store->putOutgoing(
            {.chatId = "a", .localId = "l2", .voicePath = voiceFolder + "/../../keep.txt"});
        store->removeOutgoing("a", "l1");
        store->removeOutgoing("a", "l2");
        store->flush();
        QVERIFY(QFile::exists(outside));
    }

    void fileIsOwnerOnlyAndWriteAhead() {
        auto store = openStore(LocalStore::OpenOutcome::fresh);
        QVERIFY(store);
        // The file has to be closed before its permissions are loosened, since the next open() is
        // what must tighten them again.
        store.reset();
        QVERIFY(QFile::setPermissions(databaseFile(), QFile::permissions(databaseFile()) |
                                                          QFile::ReadGroup | QFile::ReadOther));
        store = openStore(LocalStore::OpenOutcome::opened);
        QVERIFY(store);
        // A write after the reopen makes sure the -wal file exists for the checks below.
        store->setDraft("a", "x");
        store->flush();
        // Every group and other bit. Masking with it leaves the owner's bits out of the
        // comparison.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        for (const QString &path : {databaseFile(), databaseFile() + "-wal", userFolder()}) {
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());
        }
        RawFile raw(databaseFile());
        // Write-ahead mode is recorded in the database file, so a separate connection sees it too.
        QCOMPARE(raw.value("PRAGMA journal_mode").toString(), "wal");
    }

    void aBadFileIsMovedAsideAndAFreshOneWorks_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("newer version") << "newer";
        QTest::newRow("unreadable") << "unreadable";
    }
    void aBadFileIsMovedAsideAndAFreshOneWorks() {
        QFETCH(QString, kind);
        // No store has run yet in two of the cases, so the user's folder must be made by hand.
        QVERIFY(QDir().mkpath(userFolder()));
        if (kind == "garbage") {
            QFile file(databaseFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One repeated byte, which is not a valid SQLite header.
            file.write(QByteArray(4096, '\x5a'));
        } else if (kind == "newer") {
            RawFile raw(databaseFile());
            QVERIFY(raw.exec("CREATE TABLE later (x)"));
            // Far above the schema's own version, which the schema test below finds to be 1. The
            // table makes it a real database, so only the version is wrong.
            QVERIFY(raw.exec("PRAGMA user_version = 99"));
        } else {
            auto store = openStore(LocalStore::OpenOutcome::fresh);
            QVERIFY(store);
            store->setDraft("a", "before");
        }
        QFile original(databaseFile());
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Taken before the permissions are removed, to compare with the file moved aside.
        const QByteArray bytes = original.readAll();
        original.close();
        if (kind == "unreadable") {
            QVERIFY(QFile::setPermissions(databaseFile(), QFile::Permissions()));
            // A privileged user can open the file regardless of its permissions, and then the case
            // cannot be produced.
            if (original.open(QIODevice::ReadOnly))
                QSKIP("file permissions do not bind this user");
        }

        {
            // Made without openStore so that the spy is connected before open() runs and would
            // catch a failure reported there.
            auto store = std::make_unique<LocalStore>(m_dir->path(), kUser);
            QSignalSpy failed(store.get(), &LocalStore::failed);
            QCOMPARE(store->open(), LocalStore::OpenOutcome::fresh);
            QVERIFY(store->persists());
            QCOMPARE(failed.count(), 0);
            store->setDraft("a", "after");
        }
        const QStringList aside = movedAside(userFolder());
        QVERIFY2(!aside.isEmpty(), "the bad file is not kept");
        // Other files may have been moved aside as well; exactly one must be the database.
        const QStringList keptFile = aside.filter(QRegularExpression("^store\\.sqlite\\.corrupt-"));
        QCOMPARE(keptFile.size(), 1);
        QFile kept(QDir(userFolder()).filePath(keptFile.first()));
        // In the unreadable case the file has no permissions at all, so the owner needs read
        // access back before the comparison.
        QFile::setPermissions(kept.fileName(), QFile::ReadOwner);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);

        auto store = openStore(LocalStore::OpenOutcome::opened);
        QVERIFY(store);
        // The draft written after the move, not the "before" of the old file.
        QCOMPARE(store->draft("a"), "after");
    }

    void schemaStepsApplyOnceInOrderAndAllOrNothing() {
        auto store = openStore(LocalStore::OpenOutcome::fresh);
        QVERIFY(store);
        store->setDraft("a", "kept");
        store.reset();
        RawFile raw(databaseFile());
        // Declared after raw and so released before it, which leaves no handle when RawFile
        // removes the connection.
        QSqlDatabase db = raw.db();
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), 1);

        QList<SchemaStep> steps = localStoreSchema();
        // Adds a column and fills it, so the check below shows that both statements ran and that
        // the existing draft was kept.
        steps.append({2,
                      {"ALTER TABLE drafts ADD COLUMN edited INTEGER NOT NULL DEFAULT 0",
                       "UPDATE drafts SET edited = 1"}});
        QCOMPARE(migrate(db, steps), SchemaOutcome::ready);
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), 2);
        QCOMPARE(raw.value("SELECT edited FROM drafts WHERE text = 'kept'").toInt(), 1);
        // Applied again, a step would fail on its column.
        QCOMPARE(migrate(db, steps), SchemaOutcome::ready);

        // The first statement works and the second cannot, so the table has to be rolled back
        // together with the version.
        steps.append({3, {"CREATE TABLE half (x)", "NOT A STATEMENT"}});
        QCOMPARE(migrate(db, steps), SchemaOutcome::failed);
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), 2);
        // An invalid value means the query found no such table.
        QVERIFY2(!raw.value("SELECT name FROM sqlite_master WHERE name = 'half'").isValid(),
                 "a failed step left part of itself");

        // The file is at version 2 while the steps passed here end at 1, so it must be refused,
        // not changed.
        QCOMPARE(migrate(db, localStoreSchema()), SchemaOutcome::tooNew);
    }

    void eraseLeavesNothingOfTheUser_data() {
        QTest::addColumn<bool>("whileOpen");
        QTest::newRow("after the store") << false;
        QTest::newRow("through the open store") << true;
    }
    void eraseLeavesNothingOfTheUser() {
        QFETCH(bool, whileOpen);
        // A second user under the same base, whose files must outlive the erasing of the first.
        LocalStore other(m_dir->path(), "user-2");
        QCOMPARE(other.open(), LocalStore::OpenOutcome::fresh);
        auto store = openStore(LocalStore::OpenOutcome::fresh);
        QVERIFY(store);
        store->setDraft("a", "x");
        QFile voice(store->newVoiceFilePath());
        QVERIFY(voice.open(QIODevice::WriteOnly));
        voice.close();
        store->flush();
        // Shows that there is more than the main file to remove at this point.
        QVERIFY(QFile::exists(databaseFile() + "-wal"));
        if (whileOpen) {
            store->eraseFiles();
            QCOMPARE(store->draft("a"), QString());
            // A write after erasing must not bring the folder back, not even when the store is
            // destroyed on the next line.
            store->setDraft("a", "after");
            store.reset();
        } else {
            // The static erase works from the path alone, so this case closes the store first.
            store.reset();
            LocalStore::erase(m_dir->path(), kUser);
        }
        QVERIFY(!QFileInfo::exists(userFolder()));
        QVERIFY(QFile::exists(StoreLocation::of(m_dir->path(), "user-2").databaseFile()));
    }

    void aFailingWriteIsReportedOnceAndMemoryAnswers() {
        auto store = openStore(LocalStore::OpenOutcome::fresh);
        QVERIFY(store);
        QSignalSpy failed(store.get(), &LocalStore::failed);
        RawFile raw(databaseFile());
        // Takes SQLite's write lock and holds it until the rollback, so the store's own writes
        // cannot go through.
        QVERIFY(raw.exec("BEGIN IMMEDIATE"));
        QVERIFY(raw.exec("INSERT INTO drafts (chat_id, text) VALUES ('held', 'x')"));

        store->setDraft("a", "first");
        store->upsertMessages("a", {messageAt(1)});
        store->flush();
        // Two changes were pending, yet they give one report; from then on persists() is false.
        QCOMPARE(failed.count(), 1);
        QVERIFY(!store->persists());
        store->setDraft("b", "second");
        store->upsertMessages("a", {messageAt(2)});
        store->flush();
        // Later changes fail silently, still with that one report, and are answered from memory
        // together with the earlier ones.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(store->draft("a"), "first");
        QCOMPARE(store->draft("b"), "second");
        QCOMPARE(idsOf(store->newestMessages("a")), expectedIds(1, 2));
        raw.exec("ROLLBACK");
    }

    void aFolderThatCannotBeMadeLeavesAStoreInMemory() {
        // An ordinary file serves as the base, so no folder can be created beneath it.
        const QString notAFolder = m_dir->filePath("file");
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        LocalStore store(notAFolder, kUser);
        // Connected before open(), because the failure is reported during that call.
        QSignalSpy failed(&store, &LocalStore::failed);
        QCOMPARE(store.open(), LocalStore::OpenOutcome::memoryOnly);
        QCOMPARE(failed.count(), 1);
        store.replaceChats({Json{{"id", "a"}}});
        store.flush();
        QCOMPARE(idsOf(store.chats()), QStringList{"a"});
        // Changes and a flush without a file behind them must not report again.
        QCOMPARE(failed.count(), 1);
    }

    void anyUserIdStaysInsideTheBase_data() {
        QTest::addColumn<QString>("userId");
        QTest::newRow("parent") << "../x";
        QTest::newRow("dots") << "..";
        QTest::newRow("slash") << "/";
        QTest::newRow("backslash") << "\\";
        QTest::newRow("empty") << "";
        QTest::newRow("absolute") << "/tmp/elsewhere";
    }
    void anyUserIdStaysInsideTheBase() {
        QFETCH(QString, userId);
        const QString base = m_dir->filePath("base");
        LocalStore store(base, userId);
        QCOMPARE(store.open(), LocalStore::OpenOutcome::fresh);
        // Asked for before the listing below, so that a folder created for recordings would be
        // noticed as well.
        const QString voice = store.newVoiceFilePath();
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"base"});
        const QStringList folders = QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        // The folder name is 64 hex digits whatever the user id was, so "..", "/" and the empty id
        // all become one ordinary folder name.
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(folders.first()).hasMatch());
        const QString inside = QDir(base).filePath(folders.first()) + "/";
        QVERIFY(QFile::exists(inside + "store.sqlite"));
        // Recordings must lie under the same folder as the database, even for an id that looks
        // like an absolute path.
        QVERIFY(voice.startsWith(inside + "voice/"));
    }
};

QTEST_GUILESS_MAIN(LocalStoreTest)
#include "test_local_store.moc"
