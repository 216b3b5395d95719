#include "app/registry.h"

#include "core/detached_task.h"
#include "core/http/api_client.h"
#include "core/logging.h"
#include "core/notify/desktop_notifier.h"
#include "core/notify/notification_settings.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/storage/keychain_store.h"
#include "core/storage/local_store.h"
#include "core/storage/session_storage.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_family.h"
#include "features/chat/chat_outbox.h"

#include <QCoreApplication>
#include <QSettings>

Registry::Registry(Overrides overrides, QObject *parent)
    : QObject(parent), m_overrides(std::move(overrides)),
      m_sessionUnconfirmed(m_overrides.sessionUnconfirmed) {}

// Views and controllers go first: they hold references into the services below them.
Registry::~Registry() {
    m_chats.reset();
    m_outboxes.clear();
    m_router.reset();
    // The view models the router released wait for a turn of the event loop that may never come
    // (the program ends), and a conversation's holds its controller, still waiting on the
    // services below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_localStore.reset();
    m_auth.reset();
    m_apiClient.reset();
    m_httpClient.reset();
}

SessionStorage &Registry::sessionStorage() {
    if (!m_sessionStorage) {
        m_sessionStorage =
            m_overrides.sessionStorage
                ? m_overrides.sessionStorage
                : std::make_shared<SessionStorage>(std::make_shared<KeychainStore>());
    }
    return *m_sessionStorage;
}

HttpClient &Registry::httpClient() {
    if (!m_httpClient) {
        m_httpClient = std::make_unique<HttpClient>(
            sessionStorage(), m_overrides.baseUrl.value_or(effectiveBaseUrl()),
            m_overrides.timeouts.value_or(HttpTimeouts{}));
        // A signed-in view asks at once; its session is the one the start assumed.
        if (m_sessionUnconfirmed &&
            m_overrides.initialStatus.value_or(AuthStatus::initial) == AuthStatus::authenticated)
            m_httpClient->holdRequests();
    }
    return *m_httpClient;
}

ApiClient &Registry::apiClient() {
    if (!m_apiClient)
        m_apiClient = std::make_unique<ApiClient>(httpClient());
    return *m_apiClient;
}

AuthNotifier &Registry::auth() {
    if (!m_auth) {
        m_auth = std::make_unique<AuthNotifier>(
            sessionStorage(), apiClient(),
            AuthState{.status = m_overrides.initialStatus.value_or(AuthStatus::initial)});
        m_auth->build();
        connect(&httpClient(), &HttpClient::sessionRefused, m_auth.get(),
                [auth = m_auth.get()] { runDetached(auth, auth->logoutRefused(), logView()); });
        connect(m_auth.get(), &AuthNotifier::signedIn, this, &Registry::openLocalStore);
        connect(m_auth.get(), &AuthNotifier::stateChanged, this,
                [this](const AuthState &previous, const AuthState &next) {
                    // Whatever changed the state since the start decided the session, and
                    // what was asked on behalf of the assumed one goes nowhere.
                    settleSession(false);
                    if (previous.status == AuthStatus::authenticated &&
                        next.status != AuthStatus::authenticated)
                        endSession();
                });
        if (m_auth->state().status == AuthStatus::authenticated)
            openLocalStore(m_overrides.userId);
    }
    return *m_auth;
}

// What the user left unsent, recordings included, and everything kept of the account go with
// the session, whoever ended it.
void Registry::endSession() {
    for (const auto &outbox : std::as_const(m_outboxes))
        outbox->clear();
    m_outboxes.clear();
    if (m_localStore) {
        m_localStore->eraseFiles();
        m_localStore.reset();
    }
}

void Registry::openLocalStore(const QString &userId) {
    if (m_overrides.localStoreBase.isEmpty() || userId.isEmpty())
        return;
    m_localStore = std::make_unique<LocalStore>(m_overrides.localStoreBase, userId);
    m_localStore->open();
    // Sent with a session the secure store may not hold, it would be refused.
    if (!m_sessionUnconfirmed)
        sendWhatWaited();
}

// What waited to be sent when the client last ended goes out now.
void Registry::sendWhatWaited() {
    if (!m_localStore)
        return;
    for (const auto &chatId : m_localStore->chatsWithOutgoing())
        outboxFor(chatId);
}

void Registry::settleSession(bool sendHeld) {
    m_sessionUnconfirmed = false;
    if (!m_httpClient)
        return;
    if (sendHeld)
        m_httpClient->releaseRequests();
    else
        m_httpClient->cancelHeldRequests();
}

void Registry::confirmStartupSession(const StartupSession &stored) {
    if (!m_sessionUnconfirmed)
        return;
    auto &notifier = auth();
    const bool assumedSignedIn = notifier.state().status == AuthStatus::authenticated;
    const bool confirmed = assumedSignedIn && stored.status == AuthStatus::authenticated &&
                           stored.userId == m_overrides.userId;
    // Requests made for another user must not go out with the stored user's token.
    settleSession(confirmed);
    if (confirmed) {
        sendWhatWaited();
        return;
    }
    if (assumedSignedIn) {
        // Outboxes keep what the store holds when they go.
        m_outboxes.clear();
        m_localStore.reset();
        // The signed-in views leave for the login view on their own.
        notifier.dropUnconfirmedSession();
    }
    if (stored.status == AuthStatus::authenticated) {
        notifier.adoptStoredSession(stored.userId);
        router().start();
    }
}

LocalStore *Registry::localStore() {
    // Created with the sign-in and sign-out watch that opens and erases the store.
    auth();
    return m_localStore.get();
}

Router &Registry::router() {
    if (!m_router) {
        // The rule reads the state when a navigation happens; it never subscribes to it.
        m_router = std::make_unique<Router>(
            [this] { return auth().state().status == AuthStatus::authenticated; });
    }
    return *m_router;
}

std::shared_ptr<ChatController> Registry::chatProvider(const QString &chatId) {
    if (!m_chats) {
        m_chats = std::make_unique<ChatFamily>([this](const QString &id) {
            auto *controller = new ChatController(apiClient(), id, sessionStorage(), {},
                                                  outboxFor(id), localStore());
            connect(controller, &ChatController::liveMessageFromOther, this,
                    &Registry::liveMessageFromOther);
            return controller;
        });
    }
    return m_chats->get(chatId);
}

std::shared_ptr<ChatOutbox> Registry::outboxFor(const QString &chatId) {
    // Created with the sign-out watch that empties the outboxes.
    auth();
    auto &outbox = m_outboxes[chatId];
    if (!outbox)
        outbox = std::make_shared<ChatOutbox>(apiClient(), chatId, ChatOutbox::Clock{},
                                              m_localStore.get());
    return outbox;
}

NotificationSettings &Registry::notificationSettings() {
    if (!m_notificationSettings)
        m_notificationSettings = std::make_unique<NotificationSettings>(m_overrides.settings);
    return *m_notificationSettings;
}

DesktopNotifier &Registry::desktopNotifier() {
    if (!m_desktopNotifier)
        m_desktopNotifier = makeDesktopNotifier();
    return *m_desktopNotifier;
}
