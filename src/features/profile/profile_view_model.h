#pragma once

#include "core/view/awaited_answer.h"
#include "core/view/load_state.h"
#include "features/profile/account_answers.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <optional>
#include <variant>

class ApiClient;
class AuthNotifier;
class NotificationSettings;
class Router;
struct RequestError;

// The profile view's state: the account as last loaded, the usernames, the virtual number's
// status and the payment being made for it. The shown values fall back on the authentication
// state wherever the account lacks them, and follow it as it changes.
class ProfileViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the router for its location")
    // Loading, failed with "Retry", or the profile; a profile is never empty.
    Q_PROPERTY(LoadStates::LoadState body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY bodyChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY shownChanged)
    Q_PROPERTY(QString virtualNumber READ virtualNumber NOTIFY shownChanged)
    Q_PROPERTY(QString email READ email NOTIFY shownChanged)
    Q_PROPERTY(bool owner READ owner NOTIFY shownChanged)
    // Maps with "name" (without "@", may be empty) and "primary".
    Q_PROPERTY(QVariantList usernames READ usernames NOTIFY shownChanged)
    Q_PROPERTY(bool billingLoading READ billingLoading NOTIFY billingChanged)
    Q_PROPERTY(bool numberActive READ numberActive NOTIFY billingChanged)
    Q_PROPERTY(QString activeNumber READ activeNumber NOTIFY billingChanged)
    Q_PROPERTY(QString planLabel READ planLabel NOTIFY billingChanged)
    // The key of the plan whose payment runs, or empty.
    Q_PROPERTY(QString payingPlan READ payingPlan NOTIFY payingPlanChanged)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)
    // Whether a desktop notice of a new message shows its text, or only who wrote.
    Q_PROPERTY(bool showMessageText READ showMessageText WRITE setShowMessageText NOTIFY
                   showMessageTextChanged)

public:
    // Starts loading the account at once.
    ProfileViewModel(AuthNotifier &auth, ApiClient &api, Router &router,
                     NotificationSettings &notifications, QObject *parent = nullptr);
    ~ProfileViewModel() override;

    bool loading() const { return m_loading; }
    LoadState body() const;
    QString errorText() const { return m_errorText; }
    QString displayName() const;
    QString virtualNumber() const;
    QString email() const;
    bool owner() const;
    QVariantList usernames() const;

    bool billingLoading() const { return m_billingLoading; }
    bool numberActive() const { return m_billing && m_billing->active; }
    QString activeNumber() const { return m_billing ? m_billing->number : QString(); }
    QString planLabel() const;
    QString payingPlan() const { return m_payingPlan; }
    bool signingOut() const { return m_signingOut; }
    bool showMessageText() const;
    void setShowMessageText(bool show);

    // The account, then the virtual number's status. Never fails.
    QCoro::Task<void> load();
    // The virtual number's status; a failure keeps the last one. Never fails.
    QCoro::Task<void> loadBilling();

    // The error body's text for a profile load that failed.
    static QString describeError(const RequestError &error);
    static QString describeError(const std::exception &error);
    // The notice for a payment request that failed.
    static QString paymentErrorText(const RequestError &error);
    static QString paymentErrorText(const std::exception &error);

    Q_INVOKABLE void retry();
    // Asks for a name through `usernameDialogRequested`, adds it and reloads the account.
    Q_INVOKABLE void addUsername();
    // Starts a payment for the plan "one_time" or "monthly".
    Q_INVOKABLE void pay(const QString &plan);
    // Puts the text on the clipboard, with a notice.
    Q_INVOKABLE void copy(const QString &text);
    // The payment link: on the clipboard without a notice, or into the browser.
    Q_INVOKABLE void copyLink(const QString &link);
    Q_INVOKABLE void openLink(const QString &link);
    Q_INVOKABLE void logout();
    // Back to the view below, the conversations list.
    Q_INVOKABLE void back();

    // The view's answers to the dialogs asked for below: the typed username, or the dialog
    // closed without one; the payment dialog closed, however.
    Q_INVOKABLE void answerUsername(const QString &text);
    Q_INVOKABLE void dismissUsername();
    Q_INVOKABLE void closePaymentDialog();

signals:
    void bodyChanged();
    void shownChanged();
    void billingChanged();
    void payingPlanChanged();
    void signingOutChanged();
    void showMessageTextChanged();
    // A transient notice for the bottom of the view.
    void messageShown(const QString &text);
    // Show the dialog for a new username, its field empty.
    void usernameDialogRequested();
    // Show the dialog with the payment link.
    void paymentDialogRequested(const QString &link);

private:
    QCoro::Task<void> addUsernameFlow();
    QCoro::Task<void> payFor(QString plan);
    void finishPayment(const QString &plan);
    void setLoading(bool loading);
    void setErrorText(const QString &text);
    void setPayingPlan(const QString &plan);
    void setSigningOut(bool signingOut);

    QPointer<AuthNotifier> m_auth;
    QPointer<ApiClient> m_api;
    QPointer<Router> m_router;
    QPointer<NotificationSettings> m_notifications;
    std::optional<ProfileAnswer> m_profile;
    bool m_loading = true;
    QString m_errorText;
    std::optional<BillingStatus> m_billing;
    bool m_billingLoading = true;
    QString m_payingPlan;
    bool m_signingOut = false;
    AwaitedAnswer<QString> m_username;
    // Only the payment dialog's closing is waited for.
    AwaitedAnswer<std::monostate> m_paymentDialog;
};
