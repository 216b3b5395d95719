#pragma once

#include "core/storage/memory_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

// Every token handed out during the run, and every place outside the secure store where one
// could end up: the client's log, what the server processes wrote, and the files of the run.
class TokenLedger {
public:
    static TokenLedger &instance();

    void addToken(const QString &token);
    void addOutput(const QString &source, const QByteArray &bytes);

    // Where a token was found: the output sources and the files under `folder` (a token itself
    // is never named). Empty when nothing leaked.
    QStringList sweep(const QString &folder) const;
    int tokenCount() const { return int(m_tokens.size()); }
    QString anyToken() const { return m_tokens.isEmpty() ? QString() : *m_tokens.cbegin(); }

private:
    QSet<QString> m_tokens;
    QList<std::pair<QString, QByteArray>> m_outputs;
};

// A memory store that tells the ledger about every token written into it.
class RecordingStore : public MemoryStore {
public:
    QCoro::Task<void> write(QString key, QString value) override;
};
