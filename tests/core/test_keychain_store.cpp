#include "core/storage/keychain_store.h"
#include "support/await.h"

#include <QTest>

// Runs against the real Secret Service of the session bus that the test script starts.
class KeychainStoreTest : public QObject {
    Q_OBJECT

private slots:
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
        auto first = store.write("a", "1");
        auto second = store.write("b", "2");
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(await(store.read("a")), std::optional<QString>("1"));
        QCOMPARE(await(store.read("b")), std::optional<QString>("2"));
        await(store.deleteAll());
    }
};

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "test_keychain_store.moc"
