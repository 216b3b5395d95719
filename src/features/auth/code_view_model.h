#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class AuthNotifier;
class Router;

// The code view's state: the code typed so far, the resend countdown and whether a
// verification runs.
class CodeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the router for its location")
    // Where the code went: the server's echo of the address, else the address the login view
    // passed along.
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    // Seconds left before a new code may be asked for.
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(bool verifying READ verifying NOTIFY verifyingChanged)

public:
    static constexpr int countdownSeconds = 60;

    // `tick` is one step of the countdown; tests shorten it.
    CodeViewModel(AuthNotifier &auth, Router &router, QString email,
                  std::chrono::milliseconds tick = std::chrono::seconds(1),
                  QObject *parent = nullptr);

    QString address() const;
    QString code() const { return m_code; }
    int countdown() const { return m_countdown; }
    bool verifying() const { return m_verifying; }

    // The user's edit of the code field. Only digits are kept, at most six; the sixth one
    // starts the verification.
    Q_INVOKABLE void editCode(const QString &text);
    Q_INVOKABLE void resend();
    Q_INVOKABLE void back();

signals:
    void addressChanged();
    void codeChanged();
    void countdownChanged();
    void verifyingChanged();
    // A transient notice for the bottom of the view.
    void messageShown(const QString &text);

private:
    static constexpr int codeLength = 6;

    void startCountdown();
    void tick();
    void verify(const QString &code);
    QCoro::Task<void> requestNewCode();
    void setCode(const QString &code);
    void setVerifying(bool verifying);

    QPointer<AuthNotifier> m_auth;
    QPointer<Router> m_router;
    QString m_email;
    QString m_code;
    QTimer m_countdownTimer;
    int m_countdown = countdownSeconds;
    bool m_verifying = false;
};
