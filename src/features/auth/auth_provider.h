#pragma once

#include "auth_state.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

class SessionStorage;
class ApiClient;

// Owns the authentication state; replaces it whole and reports every replacement.
class AuthNotifier : public QObject {
    Q_OBJECT

public:
    AuthNotifier(SessionStorage &storage, ApiClient &api, AuthStatus initial = AuthStatus::initial,
                 QObject *parent = nullptr);
    ~AuthNotifier() override;

    // The first state; on the first call it also starts listening for sign-out events.
    AuthState build();
    const AuthState &state() const { return m_state; }

    // Clears the secure store, then sets the signed-out state. Store errors reach the caller.
    QCoro::Task<void> logout();

signals:
    void stateChanged(const AuthState &previous, const AuthState &next);

private:
    QCoro::Task<void> logoutOnEvent();
    void replaceState(AuthState next);

    SessionStorage &m_storage;
    ApiClient &m_api;
    AuthStatus m_initial;
    AuthState m_state;
    QMetaObject::Connection m_logoutSubscription;
};
