#include "db.h"

#include <QSqlError>
#include <QUuid>
#include <stdexcept>

namespace olvista::server {

namespace {

const char *const kSchema[] = {
    "PRAGMA foreign_keys = ON",
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS users ("
    " id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL DEFAULT '',"
    " phone TEXT NOT NULL DEFAULT '', anon_phone TEXT NOT NULL DEFAULT '',"
    " plan TEXT NOT NULL DEFAULT '', plan_until_ms INTEGER NOT NULL DEFAULT 0,"
    " created_ms INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS usernames ("
    " name_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " user_id TEXT NOT NULL REFERENCES users(id), is_primary INTEGER NOT NULL,"
    " seq INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS usernames_user ON usernames(user_id)",
    "CREATE TABLE IF NOT EXISTS login_codes ("
    " email TEXT NOT NULL, mode TEXT NOT NULL, code TEXT NOT NULL,"
    " expires_ms INTEGER NOT NULL, failures INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (email, mode))",
    "CREATE TABLE IF NOT EXISTS access_tokens ("
    " token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id),"
    " expires_ms INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS refresh_tokens ("
    " token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id),"
    " expires_ms INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS chats ("
    " id TEXT PRIMARY KEY, type TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',"
    " direct_key TEXT UNIQUE, created_ms INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS members ("
    " chat_id TEXT NOT NULL REFERENCES chats(id), user_id TEXT NOT NULL REFERENCES users(id),"
    " role TEXT NOT NULL, last_read_seq INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (chat_id, user_id))",
    "CREATE INDEX IF NOT EXISTS members_user ON members(user_id)",
    "CREATE TABLE IF NOT EXISTS messages ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE,"
    " chat_id TEXT NOT NULL REFERENCES chats(id), sender_id TEXT NOT NULL REFERENCES users(id),"
    " type TEXT NOT NULL, content TEXT NOT NULL, media_url TEXT, media_duration INTEGER,"
    " created_ms INTEGER NOT NULL, edited_ms INTEGER)",
    "CREATE INDEX IF NOT EXISTS messages_page ON messages(chat_id, created_ms, seq)",
    "CREATE TABLE IF NOT EXISTS media ("
    " name TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES users(id),"
    " content_type TEXT NOT NULL, data BLOB NOT NULL, created_ms INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS payments ("
    " id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id), plan TEXT NOT NULL,"
    " status TEXT NOT NULL, created_ms INTEGER NOT NULL)",
};

// The SQL error text ends up in what(); HttpFront prints it to stderr and gives the client a plain
// 500 without it.
[[noreturn]] void fail(const QString &what, const QSqlError &error) {
    throw std::runtime_error((what + QStringLiteral(": ") + error.text()).toStdString());
}

} // namespace

// Qt keeps connections in a process-wide registry keyed by name. A fresh UUID keeps two Db objects
// from replacing each other's connection.
Db::Db(const QString &path) : m_connectionName(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    if (!m_db.open())
        fail(QStringLiteral("cannot open database"), m_db.lastError());
    if (path != QLatin1String(":memory:")) {
        // A development server: losing the last commit on power loss is acceptable.
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    createSchema();
}

Db::~Db() {
    m_db.close();
    // The member must let go of the connection before removeDatabase(), or Qt warns that it is
    // still in use. For the same reason queries returned by exec() should be gone before the Db
    // is.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Values fill the placeholders in list order. The returned query stands before its first row, so a
// caller must call next() before reading a column.
QSqlQuery Db::exec(const QString &sql, const QVariantList &binds) {
    QSqlQuery query(m_db);
    if (!query.prepare(sql))
        fail(QStringLiteral("cannot prepare statement"), query.lastError());
    for (const QVariant &value : binds) {
        // A null QString would bind as SQL NULL; absent values are passed as QVariant().
        const bool nullText =
            value.metaType().id() == QMetaType::QString && value.toString().isNull();
        // A QString() meant for users.phone is stored as '' and so passes NOT NULL, while a
        // QVariant() has no QString type and stays NULL, as a nullable column such as edited_ms
        // needs.
        query.addBindValue(nullText ? QVariant(QStringLiteral("")) : value);
    }
    if (!query.exec())
        fail(QStringLiteral("statement failed"), query.lastError());
    return query;
}

// No row gives nullopt, but a row whose first column is NULL gives a filled optional holding a
// null QVariant. Callers that read nullable columns must tell the two apart.
std::optional<QVariant> Db::scalar(const QString &sql, const QVariantList &binds) {
    QSqlQuery query = exec(sql, binds);
    if (!query.next())
        return std::nullopt;
    return query.value(0);
}

// SQLite does not nest BEGIN, so starting a second transaction while one is open throws.
void Db::begin() {
    if (!m_db.transaction())
        fail(QStringLiteral("cannot begin transaction"), m_db.lastError());
}

void Db::commit() {
    if (!m_db.commit())
        fail(QStringLiteral("cannot commit"), m_db.lastError());
}

// The result is dropped because Transaction's destructor calls this, possibly while another
// exception unwinds the stack; a throw there would end the process.
void Db::rollback() {
    m_db.rollback();
}

void Db::createSchema() {
    for (const char *statement : kSchema)
        exec(QString::fromLatin1(statement));
}

} // namespace olvista::server
