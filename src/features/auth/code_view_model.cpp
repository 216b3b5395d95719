/*
 * Drives code entry: edits are reduced to digits, a full code is verified, and a countdown holds
 * back requests for another one. Verification and resending are coroutines that wait on the auth
 * notifier, then either navigate, restart the countdown or emit a message. The notifier and router
 * are held weakly and checked before use, since either may go away first.
 */
#include "features/auth/code_view_model.h"

#include "core/detached_task.h"
#include "core/http/failure_text.h"
#include "core/logging.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/view/busy_action.h"
#include "core/view/set_if_changed.h"

#include <QScopeGuard>

CodeViewModel::CodeViewModel(AuthNotifier &auth, Router &router, QString email,
                             std::chrono::milliseconds tick, QObject *parent)
    : QObject(parent), m_auth(&auth), m_router(&router), m_email(std::move(email)) {
    connect(&auth, &AuthNotifier::stateChanged, this, &CodeViewModel::addressChanged);
    m_countdownTimer.setInterval(tick);
    connect(&m_countdownTimer, &QTimer::timeout, this, &CodeViewModel::tick);
    startCountdown();
}

QString CodeViewModel::address() const {
    if (m_auth) {
        const auto &sentTo = m_auth->state().codeSentTo;
        // An empty echo counts as none and falls back to the address given at construction.
        if (sentTo && !sentTo->isEmpty())
            return *sentTo;
    }
    return m_email;
}

void CodeViewModel::editCode(const QString &text) {
    QString digits;
    // Input "12a3 4567" becomes "123456": the letter and space are skipped and the seventh digit
    // is dropped.
    for (const auto character : text) {
        if (character >= QLatin1Char('0') && character <= QLatin1Char('9') &&
            digits.size() < codeLength)
            digits.append(character);
    }
    setCode(digits);
    // Another edit that still holds six digits gets here again; verify() turns it away while a
    // check is running.
    if (digits.size() == codeLength)
        verify(digits);
}

void CodeViewModel::resend() {
    if (m_countdown > 0)
        return;
    runDetached(this, requestNewCode(), logView());
}

void CodeViewModel::back() {
    if (m_router)
        m_router->back();
}

void CodeViewModel::startCountdown() {
    m_countdownTimer.stop();
    m_countdown = countdownSeconds;
    emit countdownChanged();
    m_countdownTimer.start();
}

void CodeViewModel::tick() {
    // Starting at 60, the sixtieth tick reaches 0, stops the timer and lets resend() through.
    m_countdown = std::max(0, m_countdown - 1);
    emit countdownChanged();
    if (m_countdown == 0)
        m_countdownTimer.stop();
}

void CodeViewModel::verify(const QString &code) {
    if (code.size() != codeLength || m_verifying || !m_auth)
        return;
    startBusyAction(this, &CodeViewModel::setVerifying, [this, code]() -> QCoro::Task<void> {
        QPointer self(this);
        // A refused code, or a check that failed, leaves the field empty for the next one.
        auto clearCode = qScopeGuard([self] {
            if (self)
                self->setCode({});
        });
        const auto action = co_await m_auth->verifyCode(code);
        if (!self || !m_router)
            co_return;
        if (action.route) {
            // On success the code stays in the field while the router moves on.
            clearCode.dismiss();
            m_router->go(*action.route);
            co_return;
        }
        if (action.error)
            emit messageShown(*action.error);
    });
}

QCoro::Task<void> CodeViewModel::requestNewCode() {
    if (!m_auth)
        co_return;
    QPointer self(this);
    // Stays empty only if resend() threw, in which case the failure text is shown instead of the
    // action's error.
    std::optional<AuthAction> action;
    QString failure;
    try {
        action = co_await m_auth->resend();
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    // The countdown restarts only on success, so after a failure it stays at 0 and the user can
    // ask again at once.
    if (action && action->route) {
        startCountdown();
        emit messageShown(tr("Code sent"));
        co_return;
    }
    if (!action || action->error)
        emit messageShown(action ? *action->error : failure);
}

void CodeViewModel::setCode(const QString &code) {
    setIfChanged(this, m_code, code, &CodeViewModel::codeChanged);
}

void CodeViewModel::setVerifying(bool verifying) {
    setIfChanged(this, m_verifying, verifying, &CodeViewModel::verifyingChanged);
}
