/*
 * Keeps the login form's state and sends the code request for it. Each setter goes through
 * setIfChanged() with its own notify signal. A request ends in a message or in a push of the
 * returned route, with the address passed along.
 */
#include "features/auth/login_view_model.h"

#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/view/busy_action.h"
#include "core/view/set_if_changed.h"

#include <QRegularExpression>

namespace {
bool isValidEmail(const QString &email) {
    // Without Unicode properties "\s" is ASCII white space only and lets a no-break space in.
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(email).hasMatch();
}
} // namespace

LoginViewModel::LoginViewModel(AuthNotifier &auth, Router &router, QObject *parent)
    : QObject(parent), m_auth(&auth), m_router(&router) {}

void LoginViewModel::setRegistering(bool registering) {
    setIfChanged(this, m_mode, registering ? AuthMode::registration : AuthMode::login,
                 &LoginViewModel::registeringChanged);
}

void LoginViewModel::setEmail(const QString &email) {
    setIfChanged(this, m_email, email, &LoginViewModel::emailChanged);
}

void LoginViewModel::sendCode() {
    // The trimmed copy is what gets checked, sent and passed on; the field keeps the text as
    // typed.
    const auto email = m_email.trimmed();
    if (!isValidEmail(email)) {
        setEmailError(tr("Enter a valid email address"));
        return;
    }
    setEmailError({});
    // The field's Enter key stays live while a request runs; one request at a time.
    if (m_sending || !m_auth)
        return;
    startBusyAction(this, &LoginViewModel::setSending, [this, email]() -> QCoro::Task<void> {
        // Taken before the await, because the model may be destroyed while the request is out. An
        // exception is not caught here and leaves the coroutine.
        QPointer self(this);
        const auto action = co_await m_auth->requestCode(email, m_mode);
        if (!self || !m_router)
            co_return;
        // An error wins over a route, so nothing is pushed when both are set.
        if (action.error)
            emit messageShown(*action.error);
        else if (action.route)
            m_router->push(*action.route, email);
    });
}

void LoginViewModel::setEmailError(const QString &error) {
    setIfChanged(this, m_emailError, error, &LoginViewModel::emailErrorChanged);
}

void LoginViewModel::setSending(bool sending) {
    setIfChanged(this, m_sending, sending, &LoginViewModel::sendingChanged);
}
