#pragma once

#include "core/notify/desktop_notifier.h"

#include <QDBusConnection>
#include <QHash>

// Notices through org.freedesktop.Notifications on the session bus. Calls are asynchronous; a
// bus or service that is missing costs one debug line, then nothing.
class DbusNotifier : public DesktopNotifier {
    Q_OBJECT

public:
    explicit DbusNotifier(QDBusConnection bus, QObject *parent = nullptr);

    void show(const DesktopNotice &notice) override;

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void reportUnavailable(const QString &reason);

    QDBusConnection m_bus;
    // The conversation of each notice the service still shows.
    QHash<uint, QString> m_chatOfNotice;
    bool m_reportedUnavailable = false;
};
