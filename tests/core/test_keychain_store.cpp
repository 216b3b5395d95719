/*
 * Exercises KeychainStore against a running keychain service: writing, reading, deleting,
 * overlapping writes, reading several keys at once and taking over an item kept under an old key.
 * Each test works under service names of its own and begins with deleteAll(), so what an aborted
 * run left behind cannot change its result. The three raw helpers talk to QtKeychain directly,
 * which lets the tests on old sessions plant an item and look at it without the code under test.
 * The store's operations are coroutines, and the test slots run them to their end with await().
 */
#include "core/storage/keychain_store.h"
#include "support/await.h"

#include <QCoroSignal>
#include <QTest>
#include <qt6keychain/keychain.h>

namespace {

// The keychain item itself, by service and key, past the store.
QCoro::Task<std::optional<QByteArray>> readRaw(QString service, QString key) {
    QKeychain::ReadPasswordJob job(service);
    // The job is a local of the coroutine frame, so it must not delete itself when finished, as
    // QtKeychain jobs do by default. The other two helpers turn this off for the same reason.
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // A missing item and a failed read both give nullopt; callers cannot tell them apart.
    if (job.error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job.binaryData();
}

QCoro::Task<void> writeRaw(QString service, QString key, QByteArray data) {
    QKeychain::WritePasswordJob job(service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setBinaryData(data);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // A failed write throws, so a test cannot go on without the item it wanted to plant.
    if (job.error() != QKeychain::NoError)
        throw SecureStoreError(job.errorString());
}

QCoro::Task<void> deleteRaw(QString service, QString key) {
    QKeychain::DeletePasswordJob job(service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    // The job's error is ignored: the item may already be gone, as it is after the store has moved
    // it.
    co_await qCoro(&job, &QKeychain::Job::finished);
}

} // namespace

// Runs against the real Secret Service of the session bus that the test script starts.
class KeychainStoreTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this first and skips all tests if it fails.
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QFAIL("needs a D-Bus session with an unlocked keyring: run it through scripts/test.sh");
    }

    void writesReadsAndDeletesOnlyItsOwnEntries() {
        KeychainStore ours(QStringLiteral("olvista.test.ours"));
        KeychainStore other(QStringLiteral("olvista.test.other"));
        await(ours.deleteAll());
        await(other.deleteAll());

        QVERIFY(!await(ours.read("access_token")).has_value());
        await(ours.write("access_token", "token-1"));
        await(ours.write("later_version_key", "x"));
        // Replaces token-1, while the key written in between must survive.
        await(ours.write("access_token", "token-2"));
        await(other.write("access_token", "theirs"));
        QCOMPARE(await(ours.read("access_token")), std::optional<QString>("token-2"));
        QCOMPARE(await(ours.read("later_version_key")), std::optional<QString>("x"));

        await(ours.deleteAll());
        QVERIFY(!await(ours.read("access_token")).has_value());
        QVERIFY(!await(ours.read("later_version_key")).has_value());
        QCOMPARE(await(other.read("access_token")), std::optional<QString>("theirs"));
        await(ours.deleteAll()); // deleting an empty store is no error
        await(other.deleteAll());
    }

    void concurrentWritesKeepEveryKey() {
        // Each write rewrites the one keychain item; overlapping writes must not lose keys.
        KeychainStore store(QStringLiteral("olvista.test.concurrent"));
        await(store.deleteAll());
        // A QCoro task starts running when it is called, so both writes are under way before the
        // first await.
        auto first = store.write("a", "1");
        auto second = store.write("b", "2");
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(await(store.read("a")), std::optional<QString>("1"));
        QCOMPARE(await(store.read("b")), std::optional<QString>("2"));
        await(store.deleteAll());
    }

    void readManyAnswersFromOneItem() {
        KeychainStore store(QStringLiteral("olvista.test.many"));
        await(store.deleteAll());
        await(store.write("a", "1"));
        await(store.write("b", "2"));
        // A key that is not stored is left out of the map rather than given an empty value.
        const auto found = await(store.readMany({"a", "b", "missing"}));
        QCOMPARE(found, (QMap<QString, QString>{{"a", "1"}, {"b", "2"}}));
        await(store.deleteAll());
    }

    // Earlier versions kept the item under a key shared with any program using that name.
    void aSessionUnderTheOldNameIsMovedOnce_data() {
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<bool>("ours");
        QTest::newRow("our session")
            << QByteArray(R"({"access_token":"old","user_id":"u1"})") << true;
        QTest::newRow("another program's text") << QByteArray("hunter2") << false;
        // Having an access_token is not enough: this object also carries a numeric "expires" and
        // counts as foreign.
        QTest::newRow("another program's object")
            << QByteArray(R"({"access_token":"x","expires":3600})") << false;
        QTest::newRow("no access token") << QByteArray(R"({"user_id":"u1"})") << false;
    }
    void aSessionUnderTheOldNameIsMovedOnce() {
        QFETCH(QByteArray, legacy);
        QFETCH(bool, ours);
        const QString service = QStringLiteral("olvista.test.legacy");
        const QString oldKey = KeychainStore::legacyItemKey();
        // Empty the store before planting the item: deleteAll() also ends an old session, so the
        // reverse order could remove what is to be moved.
        await(KeychainStore(service).deleteAll());
        await(writeRaw(service, oldKey, legacy));

        KeychainStore store(service);
        QCOMPARE(await(store.read("access_token")),
                 ours ? std::optional<QString>("old") : std::optional<QString>());
        // Ours is moved and the old item removed; anything else stays where it is, untouched.
        QCOMPARE(await(readRaw(service, oldKey)),
                 ours ? std::optional<QByteArray>() : std::optional<QByteArray>(legacy));
        // The old item is gone by now, so a new store object can find user_id only where the first
        // one moved it.
        if (ours) {
            KeychainStore later(service);
            QCOMPARE(await(later.read("user_id")), std::optional<QString>("u1"));
        }
        await(store.deleteAll());
        await(deleteRaw(service, oldKey));
    }

    void signingOutBeforeAnyReadAlsoEndsTheOldSession() {
        const QString service = QStringLiteral("olvista.test.legacy-clear");
        await(KeychainStore(service).deleteAll());
        await(writeRaw(service, KeychainStore::legacyItemKey(), R"({"access_token":"old"})"));
        // This store has read nothing, so the session still sits under the old key. If deleteAll()
        // missed it there, the read below would bring back "old".
        await(KeychainStore(service).deleteAll());
        QVERIFY(!await(KeychainStore(service).read("access_token")).has_value());
    }
};

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "test_keychain_store.moc"
