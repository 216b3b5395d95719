#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>

namespace olvista::server {

// The one SQLite connection of the server. Every statement goes through exec() with bound
// values; nothing is ever spliced into SQL text.
class Db {
public:
    explicit Db(const QString &path);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    // The first column of the first row, or nothing when there is no row.
    std::optional<QVariant> scalar(const QString &sql, const QVariantList &binds = {});

    void begin();
    void commit();
    void rollback();

private:
    void createSchema();

    QString m_connectionName;
    QSqlDatabase m_db;
};

// Commits on commit(), rolls back when left any other way (an exception from a handler).
class Transaction {
public:
    explicit Transaction(Db &db) : m_db(db) { m_db.begin(); }
    ~Transaction() {
        if (!m_done)
            m_db.rollback();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit() {
        m_db.commit();
        m_done = true;
    }

private:
    Db &m_db;
    bool m_done = false;
};

} // namespace olvista::server
