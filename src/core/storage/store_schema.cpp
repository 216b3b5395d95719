/*
 * Brings a SQLite database up to date by running, in list order, the steps whose version is above
 * the one stored in it. A step and its version number commit together, so a failure leaves the
 * database at the last finished step and the next run goes on from there.
 */
#include "core/storage/store_schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <optional>

const QList<SchemaStep> &localStoreSchema() {
    // Rows keep the server's records as JSON text, so a change of the client's models needs no
    // new version.
    static const QList<SchemaStep> steps{
        {1,
         {QStringLiteral("CREATE TABLE chats (position INTEGER PRIMARY KEY, record TEXT NOT NULL)"),
          QStringLiteral("CREATE TABLE messages (chat_id TEXT NOT NULL, id TEXT NOT NULL, "
                         "created_at INTEGER NOT NULL, record TEXT NOT NULL, "
                         "PRIMARY KEY (chat_id, id)) WITHOUT ROWID"),
          QStringLiteral("CREATE INDEX messages_by_time ON messages (chat_id, created_at, id)"),
          QStringLiteral("CREATE TABLE drafts (chat_id TEXT PRIMARY KEY, text TEXT NOT NULL)"),
          QStringLiteral("CREATE TABLE outbox (chat_id TEXT NOT NULL, local_id TEXT NOT NULL, "
                         "position INTEGER NOT NULL, created_at INTEGER NOT NULL, "
                         "state INTEGER NOT NULL, text TEXT NOT NULL, voice_path TEXT NOT NULL, "
                         "duration_ms INTEGER NOT NULL, media_url TEXT, "
                         "PRIMARY KEY (chat_id, local_id))")}},
    };
    return steps;
}

namespace {

// A new database answers 0, so step 1 runs on it. None means the query itself failed, which must
// not be taken for 0.
std::optional<int> userVersion(QSqlDatabase &db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

bool apply(QSqlDatabase &db, const SchemaStep &step) {
    if (!db.transaction())
        return false;
    QSqlQuery query(db);
    bool done = true;
    // After the first failure `&&` skips the statements that are left.
    for (const QString &statement : step.statements)
        done = done && query.exec(statement);
    done = done && query.exec(QStringLiteral("PRAGMA user_version = %1").arg(step.version));
    if (done && db.commit())
        return true;
    // Reached after a failed commit as well as a failed statement.
    db.rollback();
    return false;
}

} // namespace

SchemaOutcome migrate(QSqlDatabase &db, const QList<SchemaStep> &steps) {
    const auto current = userVersion(db);
    if (!current)
        return SchemaOutcome::failed;
    // With steps up to 1, a stored 2 ends here, before anything is written.
    if (!steps.isEmpty() && *current > steps.last().version)
        return SchemaOutcome::tooNew;
    for (const SchemaStep &step : steps) {
        if (step.version > *current && !apply(db, step))
            return SchemaOutcome::failed;
    }
    return SchemaOutcome::ready;
}
