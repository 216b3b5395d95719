/*
 * Moves the session to signed out, either on a direct call or when the shared logout controller
 * reports one. Both paths clear the storage first and then swap the state through replaceState(),
 * which emits the old and new values.
 */
#include "auth_provider.h"

#include "core/http/logout_controller.h"
#include "core/storage/session_storage.h"

#include <QPointer>

AuthNotifier::AuthNotifier(SessionStorage &storage, ApiClient &api, AuthStatus initial,
                           QObject *parent)
    : QObject(parent), m_storage(storage), m_api(api), m_initial(initial) {}

AuthNotifier::~AuthNotifier() {
    disconnect(m_logoutSubscription);
}

AuthState AuthNotifier::build() {
    // A repeated call must not subscribe twice, or one event would start two sign-outs.
    if (!m_logoutSubscription) {
        m_logoutSubscription = connect(&logoutController(), &LogoutController::loggedOut, this,
                                       [this] { QCoro::connect(logoutOnEvent(), this, [] {}); });
    }
    // Assigned directly, so no stateChanged is emitted here.
    m_state = AuthState{.status = m_initial};
    return m_state;
}

QCoro::Task<void> AuthNotifier::logout() {
    QPointer self(this);
    co_await m_storage.clear();
    // The notifier may be destroyed during the await, after which no member may be touched.
    if (!self)
        co_return;
    replaceState(AuthState::signedOut());
}

QCoro::Task<void> AuthNotifier::logoutOnEvent() {
    QPointer self(this);
    try {
        co_await m_storage.clear();
    } catch (const SecureStoreError &) {
        // Whoever emitted the event has already emptied the store; signing out must not wait on it.
    }
    if (self)
        replaceState(AuthState::signedOut());
}

void AuthNotifier::replaceState(AuthState next) {
    const auto previous = std::exchange(m_state, std::move(next));
    emit stateChanged(previous, m_state);
}
