#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// One step of the schema: the statements that bring a database from the version before to
// `version`. Steps are applied in order, each in its own transaction with its version.
struct SchemaStep {
    int version = 0;
    QStringList statements;
};

// The local store's schema, from version 1 on. A new version appends a step; none is ever edited.
const QList<SchemaStep> &localStoreSchema();

enum class SchemaOutcome { ready, tooNew, failed };

// Brings the database to the last step's version, kept in PRAGMA user_version. A database of a
// later version than the last step is left as it is.
SchemaOutcome migrate(QSqlDatabase &db, const QList<SchemaStep> &steps);
