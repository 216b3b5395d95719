#pragma once

#include "core/storage/secure_store.h"
#include "core/waiter_queue.h"

#include <QMap>
#include <QStringList>

// A secure store held in memory, for tests. It can be told to fail, and it records the order
// of the writes it received.
class MemoryStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<QMap<QString, QString>> readMany(QStringList keys) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> deleteAll() override;

    // Lets a read take several turns of the event loop, so tests can interleave operations.
    void setTurnsPerRead(int turns) { m_turnsPerRead = turns; }
    // Every later operation raises SecureStoreError while this is set.
    void setFailing(bool failing) { m_failing = failing; }
    // Only writes and deletions raise SecureStoreError while this is set.
    void setFailingWrites(bool failing) { m_failingWrites = failing; }

    const QMap<QString, QString> &entries() const { return m_entries; }
    void setEntry(const QString &key, const QString &value) { m_entries.insert(key, value); }
    const QStringList &writtenKeys() const { return m_writtenKeys; }
    QStringList readKeys() const { return m_readKeys; }
    // Reads answered, one per read() or readMany(): what a real store pays a round trip for.
    int readRoundTrips() const { return m_readRoundTrips; }
    void forgetHistory() {
        m_writtenKeys.clear();
        m_readKeys.clear();
        m_readRoundTrips = 0;
    }

private:
    void failIfAsked(bool writing) const;
    QCoro::Task<void> answerRead(const QStringList &keys);
    QCoro::Task<void> nextTurn();

    // The operations waiting for their turn.
    WaiterQueue m_turns;

    QMap<QString, QString> m_entries;
    QStringList m_writtenKeys;
    QStringList m_readKeys;
    int m_readRoundTrips = 0;
    bool m_failing = false;
    bool m_failingWrites = false;
    int m_turnsPerRead = 1;
};
