/*
 * Holds the login form's mode, address, error and busy flag, and turns a valid address into a code
 * request. Setters emit only on a real change. The request's outcome is either a message or a push
 * to the next route with the address.
 */
#include "login_screen.h"

#include "auth_provider.h"
#include "core/router.h"
#include "failure_text.h"

#include <QRegularExpression>

namespace {
bool isValidEmail(const QString &email) {
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return pattern.match(email).hasMatch();
}
} // namespace

LoginScreenState::LoginScreenState(AuthNotifier &auth, Router &router, QObject *parent)
    : QObject(parent), m_auth(&auth), m_router(&router) {}

void LoginScreenState::setRegistering(bool registering) {
    const auto mode = registering ? AuthMode::registration : AuthMode::login;
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit registeringChanged();
}

void LoginScreenState::setEmail(const QString &email) {
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged();
}

void LoginScreenState::sendCode() {
    const auto email = m_email.trimmed();
    if (!isValidEmail(email)) {
        setEmailError(QStringLiteral("Enter a valid email address"));
        return;
    }
    // Cleared before the busy check, so a corrected address loses its error even while a request
    // runs.
    setEmailError({});
    // The field's Enter key stays live while a request runs; one request at a time.
    if (m_sending || !m_auth)
        return;
    QCoro::connect(requestCode(email), this, [] {});
}

QCoro::Task<void> LoginScreenState::requestCode(QString email) {
    QPointer self(this);
    // A QCoro task runs at once up to its first suspension, so the flag is up before sendCode()
    // returns.
    setSending(true);
    // Empty after the call only if it threw; the failure text is then what gets shown.
    std::optional<AuthAction> action;
    QString failure;
    try {
        action = co_await m_auth->requestCode(email, m_mode);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self || !m_router)
        co_return;
    setSending(false);
    if (!action)
        emit messageShown(failure);
    else if (action->error)
        emit messageShown(*action->error);
    else
        m_router->push(*action->route, email);
}

void LoginScreenState::setEmailError(const QString &error) {
    if (error == m_emailError)
        return;
    m_emailError = error;
    emit emailErrorChanged();
}

void LoginScreenState::setSending(bool sending) {
    if (sending == m_sending)
        return;
    m_sending = sending;
    emit sendingChanged();
}
