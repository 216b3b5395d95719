/*
 * Loads the account and its billing status, and runs the profile view's actions: adding a
 * username, paying for a plan, opening links and signing out. Each load reads its answer into a
 * local first and touches members only after checking that the view model still exists. A dialog
 * is asked for by a signal, and its flow sleeps until the view calls the matching answer or close
 * method. Getters combine the loaded account with the authentication state, so either one changing
 * emits the same signal.
 */
#include "features/profile/profile_view_model.h"

#include "core/detached_task.h"
#include "core/http/api_client.h"
#include "core/http/failure_text.h"
#include "core/http/request_error.h"
#include "core/logging.h"
#include "core/notify/notification_settings.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/view/busy_action.h"
#include "core/view/set_if_changed.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace {
void putOnClipboard(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}
} // namespace

ProfileViewModel::ProfileViewModel(AuthNotifier &auth, ApiClient &api, Router &router,
                                   NotificationSettings &notifications, QObject *parent)
    : QObject(parent), m_auth(&auth), m_api(&api), m_router(&router),
      m_notifications(&notifications) {
    connect(&notifications, &NotificationSettings::showMessageTextChanged, this,
            &ProfileViewModel::showMessageTextChanged);
    // Every shown value may fall back on the authentication state.
    connect(&auth, &AuthNotifier::stateChanged, this, &ProfileViewModel::shownChanged);
    // Loading is already true from the member's initial value, so the view starts out as loading
    // and retry does nothing until this load has ended.
    runDetached(this, load(), logView());
}

ProfileViewModel::~ProfileViewModel() = default;

// Reads as true once the settings object is gone.
bool ProfileViewModel::showMessageText() const {
    return !m_notifications || m_notifications->showMessageText();
}

void ProfileViewModel::setShowMessageText(bool show) {
    if (m_notifications)
        m_notifications->setShowMessageText(show);
}

// The loaded name comes first, then the signed-in username, then "Me". An empty loaded name counts
// as missing.
QString ProfileViewModel::displayName() const {
    if (m_profile && m_profile->displayName && !m_profile->displayName->isEmpty())
        return *m_profile->displayName;
    const auto username = m_auth ? m_auth->state().username : std::nullopt;
    // A stored account without a username has it as empty text: no better name than "Me".
    return username && !username->isEmpty() ? *username : tr("Me");
}

QString ProfileViewModel::virtualNumber() const {
    if (m_profile && m_profile->anonPhone && !m_profile->anonPhone->isEmpty())
        return *m_profile->anonPhone;
    return m_auth ? m_auth->state().anonPhone.value_or(QString()) : QString();
}

QString ProfileViewModel::email() const {
    if (m_profile && m_profile->email && !m_profile->email->isEmpty())
        return *m_profile->email;
    return m_auth ? m_auth->state().email.value_or(QString()) : QString();
}

// A loaded false wins over a true in the authentication state; the state decides only when the
// account does not say.
bool ProfileViewModel::owner() const {
    if (m_profile && m_profile->isAdmin)
        return *m_profile->isAdmin;
    return m_auth && m_auth->state().isAdmin;
}

QVariantList ProfileViewModel::usernames() const {
    QVariantList list;
    if (!m_profile)
        return list;
    for (const auto &username : m_profile->usernames)
        list.append(QVariantMap{{QStringLiteral("name"), username.name},
                                {QStringLiteral("primary"), username.primary}});
    return list;
}

// Goes by the plan key alone, not by the active flag. No status yet, an empty plan and an unknown
// key all read as not activated.
QString ProfileViewModel::planLabel() const {
    const auto plan = m_billing ? m_billing->plan : QString();
    if (plan == QLatin1String("one_time"))
        return tr("Lifetime");
    if (plan == QLatin1String("monthly"))
        return tr("Monthly subscription");
    return tr("Not activated");
}

QCoro::Task<void> ProfileViewModel::load() {
    QPointer self(this);
    // The services go at quit while this view model still waits for its deferred deletion.
    if (!m_api)
        co_return;
    std::optional<ProfileAnswer> profile;
    QString failure;
    // The handlers fill only locals, because the view model may be gone by the time the request
    // fails.
    try {
        profile = readProfileAnswer(co_await m_api->me());
    } catch (const RequestError &error) {
        failure = describeError(error);
    } catch (const std::exception &error) {
        qCDebug(logView) << "profile load failed:" << error.what();
        failure = describeError(error);
    }
    if (!self)
        co_return;
    // A failed reload leaves the earlier account in place and only sets the error text.
    if (profile) {
        m_profile = std::move(profile);
        setErrorText({});
        emit shownChanged();
    } else {
        setErrorText(failure);
    }
    // Comes after the error text is set, so the body goes from loading straight to ready or
    // failed. The other way round, a failure would show as ready for a moment.
    setLoading(false);
    // Runs after a failed profile load too, as the billing status does not depend on it.
    co_await loadBilling();
}

QCoro::Task<void> ProfileViewModel::loadBilling() {
    QPointer self(this);
    if (!m_api)
        co_return;
    std::optional<BillingStatus> status;
    try {
        status = readBillingStatus(co_await m_api->billingStatus());
    } catch (const RequestError &error) {
        qCDebug(logView) << "billing status failed:" << toString(error.kind);
    } catch (const std::exception &error) {
        qCDebug(logView) << "billing status failed:" << error.what();
    }
    if (!self)
        co_return;
    if (status)
        m_billing = std::move(status);
    // Not set back to true by later loads, so a refresh keeps the old status on show. The signal
    // goes out after a failure as well, since the loading flag has changed.
    m_billingLoading = false;
    emit billingChanged();
}

QString ProfileViewModel::describeError(const RequestError &error) {
    const auto message = serverMessage(error).value_or(QString());
    // With status 500 and the message "busy" this ends in "(HTTP 500: busy)"; without a message,
    // in "(HTTP 500)".
    return tr("Could not load profile (HTTP %1%2)")
        .arg(statusText(error), message.isEmpty() ? QString() : QLatin1String(": ") + message);
}

QString ProfileViewModel::describeError(const std::exception &) {
    return tr("Could not load profile");
}

QString ProfileViewModel::paymentErrorText(const RequestError &error) {
    const auto message = serverMessage(error).value_or(QString());
    // Without a server message the status is left out too, unlike in the profile load's text.
    if (message.isEmpty())
        return tr("Payment failed");
    return tr("Payment failed (HTTP %1): %2").arg(statusText(error), message);
}

QString ProfileViewModel::paymentErrorText(const std::exception &) {
    return tr("Payment failed");
}

void ProfileViewModel::retry() {
    if (m_loading)
        return;
    // Set before the error is cleared, so the body goes from failed to loading without passing
    // through ready. It also makes a second retry return early.
    setLoading(true);
    setErrorText({});
    runDetached(this, load(), logView());
}

void ProfileViewModel::addUsername() {
    runDetached(this, addUsernameFlow(), logView());
}

QCoro::Task<void> ProfileViewModel::addUsernameFlow() {
    QPointer self(this);
    auto question = m_username.ask([this] { emit usernameDialogRequested(); });
    const auto typed = co_await question;
    // No value means the dialog was dismissed. The notifier is checked here, after the wait,
    // because it may go while the dialog is open.
    if (!self || !typed || !m_auth)
        co_return;
    const auto username = typed->trimmed();
    if (username.isEmpty())
        co_return;
    // Holds the reason when the name is turned down; no value means it was added.
    std::optional<QString> refusal;
    try {
        refusal = co_await m_auth->addUsername(username);
    } catch (const std::exception &error) {
        // A failure the sign-in actions leave unworded ends the action quietly.
        qCDebug(logView) << "adding a username failed:" << error.what();
        co_return;
    }
    if (!self)
        co_return;
    if (refusal) {
        emit messageShown(*refusal);
        co_return;
    }
    // Awaited before the notice, so the list has been refreshed by then, unless the reload failed.
    // The loading flag is not raised, and the profile stays on show meanwhile.
    co_await load();
    if (self)
        emit messageShown(tr("Username @%1 added").arg(username));
}

void ProfileViewModel::pay(const QString &plan) {
    // The paying plan is empty when nothing runs and so cannot equal a known key. A second press
    // for the same plan is dropped, while the other plan may still start.
    const bool known = plan == QLatin1String("one_time") || plan == QLatin1String("monthly");
    if (!known || plan == m_payingPlan)
        return;
    runDetached(this, payFor(plan), logView());
}

// The plan is taken by value: the coroutine keeps its own copy across the waits, when a caller's
// reference could have ended.
QCoro::Task<void> ProfileViewModel::payFor(QString plan) {
    QPointer self(this);
    if (!m_api)
        co_return;
    // Set before the request goes out, so pay already refuses the same plan while the answer is
    // awaited. Success and both failures release it through finishPayment.
    setPayingPlan(plan);
    PaymentOutcome outcome;
    try {
        outcome = readPaymentOutcome(co_await m_api->createPayment(plan));
    } catch (const RequestError &error) {
        if (self) {
            finishPayment(plan);
            emit messageShown(paymentErrorText(error));
        }
        co_return;
    } catch (const std::exception &error) {
        qCDebug(logView) << "payment failed:" << error.what();
        if (self) {
            finishPayment(plan);
            emit messageShown(paymentErrorText(error));
        }
        co_return;
    }
    if (!self)
        co_return;
    finishPayment(plan);
    // Confirmation is looked at first, so a link that comes along with it is not shown.
    if (outcome.confirmed) {
        emit messageShown(tr("Payment successful. Anon number is now active."));
        co_await loadBilling();
        if (self)
            co_await load();
    } else if (!outcome.link.isEmpty()) {
        // The outcome may be captured by reference because it lives in this coroutine's frame,
        // which lasts through the wait.
        auto closing =
            m_paymentDialog.ask([this, &outcome] { emit paymentDialogRequested(outcome.link); });
        co_await closing;
        // The payment may have been completed in the browser meanwhile.
        if (self)
            co_await loadBilling();
    } else {
        // Reached when the answer holds neither a confirmation nor a link, which includes one the
        // lenient reader could make nothing of.
        emit messageShown(tr("Payment failed. Try again."));
    }
}

void ProfileViewModel::finishPayment(const QString &plan) {
    // A payment for the other plan started meanwhile keeps its row busy.
    if (m_payingPlan == plan)
        setPayingPlan({});
}

void ProfileViewModel::copy(const QString &text) {
    putOnClipboard(text);
    emit messageShown(tr("Copied to clipboard"));
}

void ProfileViewModel::copyLink(const QString &link) {
    putOnClipboard(link);
}

void ProfileViewModel::openLink(const QString &link) {
    // The link comes from the server: only a web page may be opened, never a local file or
    // another program's scheme.
    const QUrl url(link, QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so a link typed with "HTTPS" passes the comparison. The
    // host test turns away forms such as "https:page", which name no server.
    const auto scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        emit messageShown(tr("This link cannot be opened"));
        return;
    }
    if (!QDesktopServices::openUrl(url))
        emit messageShown(tr("Could not open the browser"));
}

void ProfileViewModel::logout() {
    if (m_signingOut || !m_auth)
        return;
    // The sign-out watch of the signed-in views moves to the login view.
    startBusyAction(this, &ProfileViewModel::setSigningOut, [this] { return m_auth->logout(); });
}

void ProfileViewModel::back() {
    if (m_router)
        m_router->back();
}

// Passed on as typed; addUsernameFlow trims it and ends quietly when nothing is left.
void ProfileViewModel::answerUsername(const QString &text) {
    m_username.give(text);
}

// The missing value ends addUsernameFlow without a notice.
void ProfileViewModel::dismissUsername() {
    m_username.give(std::nullopt);
}

// Lets payFor go on to reload the billing status, whether or not the payment was made.
void ProfileViewModel::closePaymentDialog() {
    m_paymentDialog.give(std::nullopt);
}

// Loading hides an error text. Both setters below emit bodyChanged because the body is worked out
// from the two together.
LoadState ProfileViewModel::body() const {
    if (m_loading)
        return LoadState::Loading;
    return m_errorText.isEmpty() ? LoadState::Ready : LoadState::Failed;
}

void ProfileViewModel::setLoading(bool loading) {
    setIfChanged(this, m_loading, loading, &ProfileViewModel::bodyChanged);
}

void ProfileViewModel::setErrorText(const QString &text) {
    setIfChanged(this, m_errorText, text, &ProfileViewModel::bodyChanged);
}

void ProfileViewModel::setPayingPlan(const QString &plan) {
    setIfChanged(this, m_payingPlan, plan, &ProfileViewModel::payingPlanChanged);
}

void ProfileViewModel::setSigningOut(bool signingOut) {
    setIfChanged(this, m_signingOut, signingOut, &ProfileViewModel::signingOutChanged);
}
