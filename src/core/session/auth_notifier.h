#pragma once

#include "core/session/auth_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

class SessionStorage;
class ApiClient;

// Owns the authentication state; replaces it whole and reports every replacement.
class AuthNotifier : public QObject {
    Q_OBJECT

public:
    // `initial` is the state `build` starts from.
    AuthNotifier(SessionStorage &storage, ApiClient &api, AuthState initial = {},
                 QObject *parent = nullptr);
    ~AuthNotifier() override;

    // The first state.
    AuthState build();
    const AuthState &state() const { return m_state; }

    // Clears the secure store, then sets the signed-out state. Store errors reach the caller.
    QCoro::Task<void> logout();
    // The server ended the session: signed out even when the store cannot be emptied, since
    // whoever heard the refusal has emptied it already.
    QCoro::Task<void> logoutRefused();

    // The secure store's answer when it differs from the session a start assumed before the store
    // answered. Neither writes to the store.
    // Signed in as the store's user. A sign-in step still waiting then ends abandoned, so that
    // its late answer neither replaces this session nor signs anyone out.
    void adoptStoredSession(const QString &userId);
    // Signed out: the store holds no session, or cannot be read.
    void dropUnconfirmedSession();

    // The sign-in steps. None navigates: each hands back the route to take, the message to show,
    // or neither when it was overtaken. Request failures become messages; errors of the secure
    // store reach the caller.
    QCoro::Task<AuthAction> requestCode(QString email, AuthMode mode);
    QCoro::Task<AuthAction> resend();
    QCoro::Task<AuthAction> verifyCode(QString code);
    // Completes even when the server refuses or cannot be reached: the choice is kept on the
    // device either way.
    QCoro::Task<void> completeProfile(int avatarIndex, QString displayName, QString username);
    // None on success, else the message.
    QCoro::Task<std::optional<QString>> addUsername(QString username);

signals:
    void stateChanged(const AuthState &previous, const AuthState &next);
    // A sign-in saved the session of this user; the signed-in state follows at once.
    void signedIn(const QString &userId);

private:
    // Whether the stored session was adopted since a step read `adoptionsAtStart`.
    bool overtaken(quint64 adoptionsAtStart) const;
    void replaceState(AuthState next);

    SessionStorage &m_storage;
    ApiClient &m_api;
    AuthState m_initial;
    AuthState m_state;
    quint64 m_adoptions = 0;
};
