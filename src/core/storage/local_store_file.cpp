// The store's file: opening, reading it into memory, writing batches, moving a bad one aside.
#include "core/logging.h"
#include "core/storage/local_store.h"
#include "core/storage/store_schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <utility>

namespace {

// How long a statement waits for a lock another connection holds: short, a start never stalls.
constexpr int kBusyTimeoutMs = 250;
// How long queued writes gather before they go to the file together. queue() does not restart a
// running timer, so the first write sets the moment: writes at 0, 40 and 90 ms all go out at 100
// ms.
constexpr int kCoalesceMs = 100;

// The first entry adds nothing and stands for the database file itself; the others are SQLite's
// write-ahead log and its shared-memory index.
const QStringList companionSuffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

// An error built without a native code, such as the one for a newer version, does not count as
// busy.
bool isBusy(const QSqlError &error) {
    // SQLITE_BUSY and SQLITE_LOCKED: the file is fine, someone else holds it.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

// Runs sql and leaves the result in query for the caller to step through; an invalid error means
// success. Assigning a new query drops the previous statement, so load() can use one variable for
// its three reads.
QSqlError queryError(QSqlDatabase &db, const QString &sql, QSqlQuery &query) {
    query = QSqlQuery(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return query.lastError();
    return {};
}

Json recordOf(const QVariant &text) {
    return parseOutsideJson(text.toString().toUtf8());
}

// load() and messagesOf() skip a row that fails this test, so one bad record does not cost the
// others.
bool isRecord(const Json &record) {
    return !record.is_discarded() && record.is_object();
}

QSqlError readPragma(QSqlDatabase &db, const QString &sql, QString *value) {
    QSqlQuery query;
    if (const QSqlError error = queryError(db, sql, query); error.isValid())
        return error;
    if (query.next())
        *value = query.value(0).toString();
    return {};
}

} // namespace

QString LocalStore::defaultBase() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void LocalStore::loadDriver() {
    // The connection is never opened; the driver's plugin stays loaded once it was.
    const QString name = QStringLiteral("olvista-driver-load");
    // The returned handle is dropped at once: Qt warns when a connection is removed while a handle
    // to it remains.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    QSqlDatabase::removeDatabase(name);
}

LocalStore::LocalStore(const QString &base, const QString &userId, QObject *parent)
    : QObject(parent), m_userId(userId), m_location(StoreLocation::of(base, userId)) {
    // Until open() sets a connection name, persists() is false and queue() drops what it is given.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kCoalesceMs);
    QObject::connect(&m_flushTimer, &QTimer::timeout, this, &LocalStore::flush);
}

LocalStore::~LocalStore() {
    // Flushing needs the connection, so it comes before close().
    flush();
    close();
}

LocalStore::OpenOutcome LocalStore::open() {
    if (!makeOwnerOnlyFolder(m_location.folder)) {
        fail("its folder cannot be made");
        return OpenOutcome::memoryOnly;
    }
    // Asked before attemptOpen(), which creates the file when it is missing.
    const bool existed = QFile::exists(m_location.databaseFile());
    switch (attemptOpen()) {
    case Attempt::done:
        // Needs the outbox that load() has just read: without it, recordings still waiting to be
        // sent would count as strays. The memory-only returns therefore leave the voice folder
        // alone.
        removeStrayVoiceFiles();
        return existed ? OpenOutcome::opened : OpenOutcome::fresh;
    // In both cases attemptOpen() has already called fail(), and the file stays where it is.
    case Attempt::busy:
    case Attempt::cannotCreate:
        return OpenOutcome::memoryOnly;
    case Attempt::broken:
        break;
    }
    // The unusable file has to leave its path first, or the second attempt would open it again.
    moveAside();
    if (attemptOpen() != Attempt::done)
        return OpenOutcome::memoryOnly;
    removeStrayVoiceFiles();
    return OpenOutcome::fresh;
}

LocalStore::Attempt LocalStore::attemptOpen() {
    const QString path = m_location.databaseFile();
    if (!QFile::exists(path)) {
        // Made before the driver sees it, so the mode is set before anything is written.
        QFile file(path);
        // Opening for writing leaves an empty file, which SQLite takes for a new database.
        if (!file.open(QIODevice::WriteOnly)) {
            fail("its file cannot be made");
            return Attempt::cannotCreate;
        }
    }
    // SQLite gives its -wal and -shm files the database file's mode.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    // Qt keeps connections by name for the whole process, so a random part keeps two stores, or
    // two attempts, apart. From here on persists() is true, until close() clears the name.
    m_connection = QStringLiteral("olvista-store-") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlError error;
    {
        // The handle lives in this inner block so that it is gone before fail() or close() removes
        // the connection below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open())
            error = db.lastError();
        // The version first: a file of a newer version is moved aside as it was found.
        if (!error.isValid()) {
            const SchemaOutcome schema = migrate(db, localStoreSchema());
            if (schema != SchemaOutcome::ready)
                error = QSqlError(schema == SchemaOutcome::tooNew ? QStringLiteral("newer version")
                                                                  : QStringLiteral("no schema"),
                                  {}, QSqlError::UnknownError);
        }
        // Switching to the write-ahead log changes the file itself, so it waits until the version
        // has been accepted.
        QString journal;
        if (!error.isValid())
            error = readPragma(db, QStringLiteral("PRAGMA journal_mode=WAL"), &journal);
        // SQLite can decline the mode without an error and answer with the one still in force, so
        // the answer is compared as well.
        if (!error.isValid() && journal.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            error = QSqlError(QStringLiteral("no write-ahead log"), {}, QSqlError::UnknownError);
        QString ignored;
        // In this mode SQLite syncs the log at checkpoints, not at each commit: a power cut may
        // lose the latest batches but does not corrupt the file.
        if (!error.isValid())
            error = readPragma(db, QStringLiteral("PRAGMA synchronous=NORMAL"), &ignored);
        if (!error.isValid())
            error = load(db);
    }
    if (!error.isValid())
        return Attempt::done;
    // load() may have filled some of these before it failed. It appends chats and outbox messages,
    // so a second attempt would otherwise add to the leftovers.
    m_chats.clear();
    m_drafts.clear();
    m_outgoing.clear();
    if (isBusy(error)) {
        fail("its file is held by another connection", error);
        return Attempt::busy;
    }
    // Closed before open() calls moveAside(), since Windows refuses to rename a file that is still
    // open.
    close();
    qCWarning(logStorage, "local store file unusable, moved aside: %s (%s)",
              qPrintable(error.text()), qPrintable(error.nativeErrorCode()));
    return Attempt::broken;
}

// Fills the conversations list, the drafts and the outbox; messages wait for messagesOf(). A
// statement that cannot run ends the load with the earlier lists already filled, which
// attemptOpen() then clears.
QSqlError LocalStore::load(QSqlDatabase &db) {
    QSqlQuery query;
    if (QSqlError error =
            queryError(db, QStringLiteral("SELECT record FROM chats ORDER BY position"), query);
        error.isValid())
        return error;
    while (query.next()) {
        if (Json record = recordOf(query.value(0)); isRecord(record))
            m_chats.append(std::move(record));
    }
    if (QSqlError error = queryError(db, QStringLiteral("SELECT chat_id, text FROM drafts"), query);
        error.isValid())
        return error;
    while (query.next())
        m_drafts.insert(query.value(0).toString(), query.value(1).toString());
    if (QSqlError error = queryError(db,
                                     QStringLiteral("SELECT chat_id, local_id, position, "
                                                    "created_at, state, text, voice_path, "
                                                    "duration_ms, media_url FROM outbox "
                                                    "ORDER BY chat_id, position"),
                                     query);
        error.isValid())
        return error;
    // Rows come sorted by position within a conversation, so plain appending leaves each list in
    // queue order.
    while (query.next()) {
        // A state number other than failed reads as waiting. A NULL media URL means not uploaded,
        // which is kept apart from an empty text.
        StoredOutgoing message{
            .chatId = query.value(0).toString(),
            .localId = query.value(1).toString(),
            .position = query.value(2).toLongLong(),
            .createdAtMicros = query.value(3).toLongLong(),
            .state = query.value(4).toInt() == int(StoredOutgoing::State::failed)
                         ? StoredOutgoing::State::failed
                         : StoredOutgoing::State::waiting,
            .text = query.value(5).toString(),
            .voicePath = query.value(6).toString(),
            .durationMs = query.value(7).toLongLong(),
            .mediaUrl =
                query.isNull(8) ? std::nullopt : std::optional<QString>(query.value(8).toString()),
        };
        m_outgoing[message.chatId].append(std::move(message));
    }
    return {};
}

void LocalStore::moveAside() const {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzzZ"));
    // Its log goes with it: the latest commits of the kept copy may still be there.
    for (const QString &suffix : companionSuffixes) {
        // A log left behind would sit beside the fresh database under the name SQLite looks for.
        // All the files share one stamp, so a kept set can be recognised.
        const QString path = m_location.databaseFile() + suffix;
        if (QFile::exists(path))
            QFile::rename(path, path + QStringLiteral(".corrupt-") + stamp);
    }
}

// Harmless when repeated. Clearing the name is what turns persists() false, and with it sends the
// store to memory only.
void LocalStore::close() {
    if (m_connection.isEmpty())
        return;
    // Passing false keeps Qt from opening the connection just to close it. The temporary handle
    // ends with this statement, before the removal.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

void LocalStore::queue(Write write) {
    if (!persists())
        return;
    m_pending.append(std::move(write));
    // A running timer is left alone, so steady writing cannot keep putting the flush off.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void LocalStore::flush() {
    // Also reached from the destructor and from direct calls, where a timer still running would
    // fire again for nothing.
    m_flushTimer.stop();
    if (m_pending.isEmpty() && m_trimPending.isEmpty())
        return;
    const QSqlError error = writePending();
    const QStringList removed = std::exchange(m_voiceFilesPending, {});
    for (const QString &path : removed)
        removeVoiceFile(path);
    // Comes last because fail() emits a signal, and a slot may call back into the store at once.
    if (error.isValid())
        fail("a write failed", error);
}

// Runs the queued writes in order, then the trims, as one transaction: either all of it reaches
// the file or none. The lists are emptied first, and a failed batch is not put back.
QSqlError LocalStore::writePending() {
    const QList<Write> writes = std::exchange(m_pending, {});
    const QStringList trims = std::exchange(m_trimPending, {});
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        return db.lastError();
    QSqlError error;
    for (const Write &write : writes) {
        error = write(db);
        if (error.isValid())
            break;
    }
    for (qsizetype i = 0; !error.isValid() && i < trims.size(); ++i) {
        QSqlQuery query(db);
        // Everything older than the last one kept: a range of the time index.
        query.prepare(QStringLiteral(
            "DELETE FROM messages WHERE chat_id = ? AND (created_at, id) < (SELECT created_at, "
            "id FROM messages WHERE chat_id = ? ORDER BY created_at DESC, id DESC LIMIT 1 "
            "OFFSET ? - 1)"));
        // With 200 kept, the offset is 199 and the inner query finds the 200th newest row; rows
        // before it go. With fewer rows it finds nothing, the comparison is NULL and no row is
        // deleted.
        query.addBindValue(trims[i]);
        query.addBindValue(trims[i]);
        query.addBindValue(messagesKept);
        if (!query.exec())
            error = query.lastError();
    }
    if (!error.isValid() && db.commit())
        return {};
    // A failed commit lands here without an error yet. It is read before the rollback, which could
    // replace it.
    if (!error.isValid())
        error = db.lastError();
    db.rollback();
    return error;
}

// Dropping the connection and the queue happens on each call; only the log line and the signal are
// limited to the first. m_failed is set before the signal, so a slot that causes another failure
// does not repeat it.
void LocalStore::fail(const char *what, const QSqlError &error) {
    close();
    m_flushTimer.stop();
    m_pending.clear();
    m_trimPending.clear();
    if (m_failed)
        return;
    m_failed = true;
    qCWarning(logStorage, "local store works from memory only: %s: %s (%s)", what,
              qPrintable(error.text()), qPrintable(error.nativeErrorCode()));
    emit failed();
}

// Reads a conversation from the file on first use and from memory afterwards. The reference points
// into the hash, so don't hold it across a call for another conversation: an insertion may move
// the entries.
std::vector<StoredMessage> &LocalStore::messagesOf(const QString &chatId) {
    if (const auto found = m_messages.find(chatId); found != m_messages.end())
        return *found;
    std::vector<StoredMessage> messages;
    QSqlError error;
    // In memory-only mode a conversation not seen before starts empty.
    if (persists()) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT id, created_at, record FROM messages WHERE chat_id "
                                     "= ? ORDER BY created_at DESC, id DESC LIMIT ?"));
        query.addBindValue(chatId);
        query.addBindValue(messagesKept);
        if (!query.exec())
            error = query.lastError();
        while (query.next()) {
            Json record = recordOf(query.value(2));
            if (isRecord(record))
                messages.push_back(
                    {query.value(0).toString(), query.value(1).toLongLong(), std::move(record)});
        }
        // Read newest first so that LIMIT keeps the newest; memory holds them oldest first. As for
        // the row count, 120 messages read are recorded as 120, while 200 are recorded as 250.
        std::reverse(messages.begin(), messages.end());
        // A full conversation may have more rows than were read; the first new one trims them.
        m_rowsInFile.insert(chatId, messages.size() < size_t(messagesKept)
                                        ? int(messages.size())
                                        : messagesKept + trimSlack);
    }
    // Waits until the block has ended, because fail() removes the connection that db and query
    // were using.
    if (error.isValid())
        fail("a read failed", error);
    return *m_messages.insert(chatId, std::move(messages));
}

void LocalStore::removeStrayVoiceFiles() const {
    QSet<QString> kept;
    for (const QList<StoredOutgoing> &queue : m_outgoing) {
        // Both sides go through cleanPath(), so different spellings of one path still match.
        for (const StoredOutgoing &message : queue)
            kept.insert(QDir::cleanPath(message.voicePath));
    }
    const QDir folder(m_location.voiceFolder());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QString path = QDir::cleanPath(folder.filePath(name));
        if (!kept.contains(path))
            QFile::remove(path);
    }
}

void LocalStore::erase(const QString &base, const QString &userId) {
    QDir(StoreLocation::of(base, userId).folder).removeRecursively();
}

// The queue is emptied so that the destructor's flush finds nothing to write, and the connection
// is closed before the folder goes, since Windows does not delete an open file.
void LocalStore::eraseFiles() {
    m_flushTimer.stop();
    m_pending.clear();
    m_trimPending.clear();
    m_rowsInFile.clear();
    m_voiceFilesPending.clear();
    close();
    m_chats.clear();
    m_messages.clear();
    m_drafts.clear();
    m_outgoing.clear();
    QDir(m_location.folder).removeRecursively();
}
