/*
 * Collects the session tokens a run writes to its store and later searches captured output and a
 * folder tree for them. RecordingStore::write feeds the one shared ledger and addOutput supplies
 * the captured bytes. A sweep compares both with the tokens known at that moment, so it belongs
 * after the last write and the last output.
 */
#include "token_ledger.h"

#include <QDirIterator>
#include <QFile>

namespace {
// Larger files are no output of this run.
constexpr qint64 kLargestSweptFile = 64 * 1024 * 1024;
} // namespace

TokenLedger &TokenLedger::instance() {
    static TokenLedger ledger;
    return ledger;
}

void TokenLedger::addToken(const QString &token) {
    // QByteArray::contains is true for an empty argument, so one empty token would turn every
    // output and file into a find.
    if (!token.isEmpty())
        m_tokens.insert(token);
}

void TokenLedger::addOutput(const QString &source, const QByteArray &bytes) {
    m_outputs.append({source, bytes});
}

QStringList TokenLedger::sweep(const QString &folder) const {
    const auto holdsToken = [this](const QByteArray &bytes) {
        for (const QString &token : m_tokens) {
            if (bytes.contains(token.toUtf8()))
                return true;
        }
        return false;
    };
    QStringList found;
    for (const auto &[source, bytes] : m_outputs) {
        if (holdsToken(bytes) && !found.contains(source))
            found.append(source);
    }
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.size() > kLargestSweptFile || !file.open(QIODevice::ReadOnly))
            continue;
        if (holdsToken(file.readAll()))
            found.append(file.fileName());
    }
    return found;
}

QCoro::Task<void> RecordingStore::write(QString key, QString value) {
    if (key == QLatin1String("access_token") || key == QLatin1String("refresh_token"))
        TokenLedger::instance().addToken(value);
    co_await MemoryStore::write(std::move(key), std::move(value));
}
