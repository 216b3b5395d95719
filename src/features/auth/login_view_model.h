#pragma once

#include "core/session/auth_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AuthNotifier;
class Router;

// The login view's state: the chosen mode, the address and whether a code request runs.
class LoginViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the router for its location")
    // The "Register" segment is selected; otherwise "Log in".
    Q_PROPERTY(bool registering READ registering WRITE setRegistering NOTIFY registeringChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    // Shown under the address field; set only by sendCode().
    Q_PROPERTY(QString emailError READ emailError NOTIFY emailErrorChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    LoginViewModel(AuthNotifier &auth, Router &router, QObject *parent = nullptr);

    AuthMode mode() const { return m_mode; }
    bool registering() const { return m_mode == AuthMode::registration; }
    void setRegistering(bool registering);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString emailError() const { return m_emailError; }
    bool sending() const { return m_sending; }

    // Checks the address and asks for a code; on success the code view is pushed.
    Q_INVOKABLE void sendCode();

signals:
    void registeringChanged();
    void emailChanged();
    void emailErrorChanged();
    void sendingChanged();
    // A transient notice for the bottom of the view.
    void messageShown(const QString &text);

private:
    void setEmailError(const QString &error);
    void setSending(bool sending);

    QPointer<AuthNotifier> m_auth;
    QPointer<Router> m_router;
    AuthMode m_mode = AuthMode::login;
    QString m_email;
    QString m_emailError;
    bool m_sending = false;
};
