#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>

class AuthNotifier;
class Router;

// The avatar colours, in index order; the chosen index is what the device stores.
const std::array<QColor, 6> &avatarPalette();

// The profile setup view's state: the chosen avatar, the two texts, their messages and
// whether the profile is being saved.
class ProfileSetupViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the router for its location")
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
    Q_PROPERTY(int avatarIndex READ avatarIndex WRITE setAvatarIndex NOTIFY avatarIndexChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY nameErrorChanged)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY usernameErrorChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    // The username starts as the signed-in account's, when it has one.
    ProfileSetupViewModel(AuthNotifier &auth, Router &router, QObject *parent = nullptr);

    static QVariantList palette();
    int avatarIndex() const { return m_avatarIndex; }
    void setAvatarIndex(int index);
    QString displayName() const { return m_displayName; }
    // Typing into a field takes its message away.
    void setDisplayName(const QString &name);
    QString username() const { return m_username; }
    void setUsername(const QString &username);
    QString nameError() const { return m_nameError; }
    QString usernameError() const { return m_usernameError; }
    bool saving() const { return m_saving; }

    // Checks both fields, saves the profile and moves on to the conversations list.
    Q_INVOKABLE void save();

signals:
    void avatarIndexChanged();
    void displayNameChanged();
    void usernameChanged();
    void nameErrorChanged();
    void usernameErrorChanged();
    void savingChanged();
    // A transient notice for the bottom of the view.
    void messageShown(const QString &text);

private:
    void setNameError(const QString &error);
    void setUsernameError(const QString &error);
    void setSaving(bool saving);

    QPointer<AuthNotifier> m_auth;
    QPointer<Router> m_router;
    int m_avatarIndex = 0;
    QString m_displayName;
    QString m_username;
    QString m_nameError;
    QString m_usernameError;
    bool m_saving = false;
};
