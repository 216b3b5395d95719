/*
 * Runs SessionStorage over an in-memory store to check how a session is split into text entries,
 * put back together and cleared. The tests seed the store directly, then look at which keys were
 * read or written and in how many round trips. Store operations can be made to take several turns
 * or to fail, which shows how overlapping calls wait for each other and what happens to them when
 * the storage or the store goes away.
 */
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "support/await.h"

#include <QTest>

namespace {
// Each text differs from the others, so two fields stored under each other's keys would be
// noticed.
SessionFields someFields() {
    return SessionFields{.accessToken = "access-1",
                         .anonPhone = "+999 100",
                         .displayName = "Ada",
                         .email = "ada@example.org",
                         .isAdmin = true,
                         .phone = "+1 555",
                         .refreshToken = "refresh-1",
                         .userId = "u1",
                         .username = "ada"};
}
} // namespace

class SessionStorageTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test and each data row, so entries and counters do not carry
    // over.
    void init() {
        m_store = std::make_shared<MemoryStore>();
        m_storage = std::make_unique<SessionStorage>(m_store);
    }

    void loadTreatsMissingOrEmptyTokenAsNoSession_data() {
        QTest::addColumn<bool>("storeToken");
        QTest::newRow("missing") << false;
        QTest::newRow("empty") << true;
    }
    void loadTreatsMissingOrEmptyTokenAsNoSession() {
        QFETCH(bool, storeToken);
        if (storeToken)
            m_store->setEntry("access_token", "");
        // A refresh token alone does not make a session.
        m_store->setEntry("refresh_token", "r");
        QVERIFY(!await(m_storage->load()).has_value());
        QCOMPARE(m_store->readRoundTrips(), 1);
    }

    void loadFillsMissingKeysWithDefaults() {
        m_store->setEntry("access_token", "a");
        const auto session = await(m_storage->load());
        QVERIFY(session.has_value());
        // Fields without an entry must equal the member defaults of StoredSession.
        QCOMPARE(*session, StoredSession{.accessToken = "a"});
    }

    // Booleans are stored as text, and only "true" in lower case counts. Both flags are checked
    // with the same text.
    void booleansAreTrueOnlyForExactText_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("True") << "True" << false;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void booleansAreTrueOnlyForExactText() {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        m_store->setEntry("access_token", "a");
        m_store->setEntry("is_admin", stored);
        m_store->setEntry("profile_setup_done", stored);
        const auto session = await(m_storage->load());
        QCOMPARE(session->isAdmin, expected);
        QCOMPARE(session->profileSetupDone, expected);
    }

    void saveSessionWritesKeysInOrderAndRoundTrips() {
        await(m_storage->saveSession(someFields()));
        // The order is part of the check. profile_setup_done is not among the keys, which is why
        // saving a session leaves a finished setup alone.
        QCOMPARE(m_store->writtenKeys(),
                 (QStringList{"access_token", "refresh_token", "user_id", "phone", "email",
                              "anon_phone", "username", "is_admin", "display_name"}));
        QCOMPARE(m_store->entries().value("is_admin"), QString("true"));
        // Drop the history so that the round trips counted below are those of the load.
        m_store->forgetHistory();
        const auto session = await(m_storage->load());
        // The whole session in one round trip to the store.
        QCOMPARE(m_store->readRoundTrips(), 1);
        // These values are positional and follow the member order of StoredSession, which is not
        // that of SessionFields.
        const StoredSession expected{"access-1", "refresh-1", "u1", "+1 555", "ada@example.org",
                                     "+999 100", "ada",       true, "Ada",    false};
        QCOMPARE(*session, expected);
    }

    void saveSessionKeepsFinishedProfileSetup() {
        await(m_storage->saveProfile(3, "Ada L", "ada_l"));
        QCOMPARE(m_store->writtenKeys(),
                 (QStringList{"display_name", "username", "avatar_index", "profile_setup_done"}));
        QCOMPARE(m_store->entries().value("avatar_index"), QString("3"));
        // Signing in again overwrites display_name and username, but not avatar_index or
        // profile_setup_done.
        await(m_storage->saveSession(someFields()));
        const auto session = await(m_storage->load());
        QVERIFY(session->profileSetupDone);
        QCOMPARE(m_store->entries().value("avatar_index"), QString("3"));
    }

    void clearRemovesEveryEntryIncludingUnknownKeys() {
        await(m_storage->saveSession(someFields()));
        await(m_storage->saveProfile(1, "A", "a"));
        // clear() cannot work from a list of known keys, since this one is on none.
        m_store->setEntry("written_by_a_later_version", "x");
        await(m_storage->clear());
        QVERIFY(m_store->entries().isEmpty());
        QVERIFY(!await(m_storage->load()).has_value());
    }

    void saveWaitsForARunningLoad() {
        // A slow load that starts first must not see the first keys of the old session and the
        // later keys of the new one.
        await(m_storage->saveSession(someFields()));
        // With several turns per read, the load is still suspended when the save is called.
        m_store->setTurnsPerRead(3);
        // The task runs up to its first suspension at once, so the load is ahead of the save.
        auto loading = m_storage->load();
        auto fields = someFields();
        fields.accessToken = "access-2";
        fields.refreshToken = "refresh-2";
        fields.username = "ada2";
        await(m_storage->saveSession(fields));
        const auto session = await(std::move(loading));
        QCOMPARE(session->accessToken, QString("access-1"));
        QCOMPARE(session->refreshToken, QString("refresh-1"));
        QCOMPARE(session->username, QString("ada"));
        // The save was only delayed, not dropped: a new load sees its tokens.
        QCOMPARE(await(m_storage->load())->refreshToken, QString("refresh-2"));
    }

    // What waits on the storage or on its store ends at once when that goes, with WaitAbandoned;
    // what holds the lock finishes against the store it began with.
    void destroyingTheStorageOrTheStoreEndsTheirWaiters() {
        await(m_storage->saveSession(someFields()));
        m_store->setTurnsPerRead(3);
        struct Outcome {
            std::optional<StoredSession> session;
            bool abandoned = false;
        };
        // Turns the end of a task into an Outcome: a session or the abandoned flag. The outcome is
        // held by reference and must outlive the task.
        const auto capture = [](QCoro::Task<std::optional<StoredSession>> task,
                                Outcome &outcome) -> QCoro::Task<void> {
            try {
                outcome.session = co_await std::move(task);
            } catch (const WaitAbandoned &) {
                outcome.abandoned = true;
            }
        };
        Outcome running;
        Outcome queued;
        // The first load takes the lock and suspends in its slow read; the second waits for the
        // lock.
        auto first = capture(m_storage->load(), running);
        auto second = capture(m_storage->load(), queued);
        m_storage.reset();
        // Checked without running the event loop: the waiter must have been ended within reset().
        // The running load still needs its turns, hence the wait on the next line.
        QVERIFY(queued.abandoned);
        QTRY_VERIFY(running.session.has_value());
        QCOMPARE(running.session->accessToken, QString("access-1"));

        bool storeAbandoned = false;
        // The closure is a temporary that is gone while the coroutine is still suspended. Captures
        // would dangle, so the store and the flag are passed as parameters.
        auto reading = [](MemoryStore &store, bool &abandoned) -> QCoro::Task<void> {
            try {
                co_await store.read(QStringLiteral("access_token"));
            } catch (const WaitAbandoned &) {
                abandoned = true;
            }
        }(*m_store, storeAbandoned);
        // The store is destroyed only with its last owner, so the storage had to go and the
        // running load had to end first.
        m_store.reset();
        QVERIFY(storeAbandoned);
    }

    void storeErrorsReachTheCaller() {
        m_store->setFailing(true);
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, await(m_storage->load()));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, await(m_storage->saveSession(someFields())));
        // A failed operation must not keep the storage locked.
        m_store->setFailing(false);
        // The failed save left no access token behind, so this load succeeds and finds no session.
        QVERIFY(!await(m_storage->load()).has_value());
    }

    void accessTokenReadsTheTokenAlone_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("missing") << std::optional<QString>() << std::optional<QString>();
        // An empty token counts as none, just as in load().
        QTest::newRow("empty") << std::optional<QString>("") << std::optional<QString>();
        QTest::newRow("stored") << std::optional<QString>("a") << std::optional<QString>("a");
    }
    void accessTokenReadsTheTokenAlone() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<QString>, expected);
        if (stored)
            m_store->setEntry("access_token", *stored);
        m_store->setEntry("refresh_token", "r");
        m_store->setEntry("user_id", "u1");
        QCOMPARE(await(m_storage->accessToken()), expected);
        // The other two entries exist but must not be read.
        QCOMPARE(m_store->readKeys(), QStringList{"access_token"});
    }

private:
    // init() builds both anew, so a test is free to reset them.
    std::shared_ptr<MemoryStore> m_store;
    std::unique_ptr<SessionStorage> m_storage;
};

QTEST_GUILESS_MAIN(SessionStorageTest)
#include "test_session_storage.moc"
