/*
 * Checks how AuthNotifier starts, changes and reports the sign-in state, and what logging out does
 * to the stored session. Before each test init rebuilds the chain of store, session storage, HTTP
 * client and API client, so neither entries nor a simulated failure carry over. The tests seed or
 * break the MemoryStore directly, drive the notifier, then compare its state, its stateChanged
 * signal and the entries left.
 */
#include "core/http/api_client.h"
#include "core/http/http_client.h"
#include "core/session/auth_notifier.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "support/await.h"

#include <QSignalSpy>
#include <QTest>

class AuthStateTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_store = std::make_shared<MemoryStore>();
        m_storage = std::make_unique<SessionStorage>(m_store);
        // Nothing here talks to a server; the client only has to exist.
        m_http = std::make_unique<HttpClient>(*m_storage, QUrl("http://127.0.0.1:9"));
        m_api = std::make_unique<ApiClient>(*m_http);
    }

    void buildStartsFromTheGivenStatusOnly() {
        AuthNotifier notifier(*m_storage, *api(), {.status = AuthStatus::authenticated});
        const auto state = notifier.build();
        QCOMPARE(state, AuthState{.status = AuthStatus::authenticated});
        QCOMPARE(state.mode, AuthMode::login);
        QVERIFY(!state.email && !state.codeSentTo && !state.anonPhone && !state.username);
        QVERIFY(!state.isAdmin);
        QCOMPARE(AuthNotifier(*m_storage, *api()).build().status, AuthStatus::initial);
    }

    void copyWithTellsNotGivenFromNone() {
        const AuthState full{AuthStatus::codeRequested,
                             AuthMode::registration,
                             "a@b.c",
                             "a@b.c",
                             "+999",
                             "ada",
                             true};
        QCOMPARE(full.copyWith({}), full);
        // A field given as nullopt is cleared, while one left out, such as email, keeps its value.
        const auto cleared =
            full.copyWith({.codeSentTo = std::nullopt, .username = QString("bob")});
        QVERIFY(!cleared.codeSentTo);
        QCOMPARE(cleared.username, std::optional<QString>("bob"));
        QCOMPARE(cleared.email, full.email);
    }

    void logoutFromAnyStateSignsOutAndClearsEverything() {
        m_store->setEntry("access_token", "a");
        // A key the session code does not know must go too, so logout has to empty the whole
        // store.
        m_store->setEntry("unknown_key", "x");
        AuthNotifier notifier(*m_storage, *api(), {.status = AuthStatus::authenticated});
        notifier.build();
        QSignalSpy changes(&notifier, &AuthNotifier::stateChanged);
        await(notifier.logout());
        QCOMPARE(changes.size(), 1);
        // The signal carries the state before the change; the new one is read from state().
        QCOMPARE(changes[0][0].value<AuthState>().status, AuthStatus::authenticated);
        QCOMPARE(notifier.state(), AuthState::signedOut());
        QVERIFY(m_store->entries().isEmpty());
    }

    void logoutPassesStoreErrorsOn() {
        AuthNotifier notifier(*m_storage, *api(), {.status = AuthStatus::authenticated});
        notifier.build();
        // Switched on after build(), so that logout is the call that meets the failure.
        m_store->setFailing(true);
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, await(notifier.logout()));
        // The error leaves the user signed in, unlike logoutRefused below.
        QCOMPARE(notifier.state().status, AuthStatus::authenticated);
    }

    void refusedSessionSignsOutEvenWhenTheStoreFails_data() {
        QTest::addColumn<bool>("storeFails");
        QTest::newRow("store works") << false;
        QTest::newRow("store fails") << true;
    }
    void refusedSessionSignsOutEvenWhenTheStoreFails() {
        QFETCH(bool, storeFails);
        m_store->setEntry("access_token", "a");
        AuthNotifier notifier(*m_storage, *api(), {.status = AuthStatus::authenticated});
        notifier.build();
        m_store->setFailing(storeFails);
        QSignalSpy changes(&notifier, &AuthNotifier::stateChanged);
        await(notifier.logoutRefused());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(notifier.state(), AuthState::signedOut());
        m_store->setFailing(false);
        // With a failing store the token stays behind although the state is signed out: storeFails
        // true expects isEmpty() to be false.
        QCOMPARE(m_store->entries().isEmpty(), !storeFails);
    }

private:
    ApiClient *api() { return m_api.get(); }

    // Each object is built on the one before it, and members are destroyed in reverse, so users go
    // before what they use.
    std::shared_ptr<MemoryStore> m_store;
    std::unique_ptr<SessionStorage> m_storage;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<ApiClient> m_api;
};

QTEST_GUILESS_MAIN(AuthStateTest)
#include "test_auth_state.moc"
