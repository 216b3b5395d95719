#include "core/storage/memory_store.h"

// A real store answers from another process; answering on a later turn of the event loop keeps
// tests honest about interleaving. An operation still waiting when the store is destroyed ends
// at once with WaitAbandoned instead of resuming into it.
QCoro::Task<void> MemoryStore::nextTurn() {
    co_await m_turns.nextTurn();
}

void MemoryStore::failIfAsked(bool writing) const {
    if (m_failing || (writing && m_failingWrites))
        throw SecureStoreError(QStringLiteral("memory store set to fail"));
}

QCoro::Task<void> MemoryStore::answerRead(const QStringList &keys) {
    for (int turn = 0; turn < m_turnsPerRead; ++turn)
        co_await nextTurn();
    failIfAsked(false);
    m_readKeys.append(keys);
    ++m_readRoundTrips;
}

QCoro::Task<std::optional<QString>> MemoryStore::read(QString key) {
    co_await answerRead(QStringList(key));
    const auto found = m_entries.constFind(key);
    if (found == m_entries.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<QMap<QString, QString>> MemoryStore::readMany(QStringList keys) {
    co_await answerRead(keys);
    QMap<QString, QString> found;
    for (const QString &key : std::as_const(keys)) {
        if (m_entries.contains(key))
            found.insert(key, m_entries.value(key));
    }
    co_return found;
}

QCoro::Task<void> MemoryStore::write(QString key, QString value) {
    co_await nextTurn();
    failIfAsked(true);
    m_writtenKeys.append(key);
    m_entries.insert(key, value);
}

QCoro::Task<void> MemoryStore::deleteAll() {
    co_await nextTurn();
    failIfAsked(true);
    m_entries.clear();
}
