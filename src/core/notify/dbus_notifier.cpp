/*
 * Sends each notice as an asynchronous Notify call and remembers, under the id the service replies
 * with, which conversation it belongs to. A later ActionInvoked signal looks that id up and
 * becomes activated(); NotificationClosed drops it. Failures end in reportUnavailable() and never
 * reach the caller.
 */
#include "core/notify/dbus_notifier.h"

#include "core/logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString defaultAction = QStringLiteral("default");
} // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier() {
    return std::make_unique<DbusNotifier>(QDBusConnection::sessionBus());
}

DbusNotifier::DbusNotifier(QDBusConnection bus, QObject *parent)
    : DesktopNotifier(parent), m_bus(std::move(bus)) {
    if (!m_bus.isConnected())
        return;
    // Subscribed by the service's name, so a service that starts later is heard too.
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

void DbusNotifier::show(const DesktopNotice &notice) {
    if (!m_bus.isConnected()) {
        reportUnavailable(QStringLiteral("no session bus"));
        return;
    }
    auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Serves as both the icon name and the desktop-entry hint; when it is empty the hint is left
    // out.
    const QString desktopEntry = QGuiApplication::desktopFileName();
    QVariantMap hints;
    if (!desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    // The casts matter: the service expects an unsigned id and a signed timeout. Id 0 asks for a
    // new notice instead of replacing one, and -1 leaves the expiry to the service.
    call << QGuiApplication::applicationDisplayName() << uint(0) << desktopEntry << notice.title
         << notice.body << QStringList{defaultAction, tr("Open")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, chatId = notice.chatId](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    reportUnavailable(reply.error().name());
                    return;
                }
                m_chatOfNotice.insert(reply.value(), chatId);
            });
}

void DbusNotifier::onActionInvoked(uint id, const QString &actionKey) {
    // The service's signals can concern other programs' notices too, so an id that is not in the
    // table is ignored.
    const auto chatId = m_chatOfNotice.constFind(id);
    if (actionKey == defaultAction && chatId != m_chatOfNotice.cend())
        emit activated(*chatId);
}

void DbusNotifier::onNotificationClosed(uint id, uint) {
    m_chatOfNotice.remove(id);
}

void DbusNotifier::reportUnavailable(const QString &reason) {
    if (m_reportedUnavailable)
        return;
    // Never reset, so later failures stay silent even for another reason, while show() still tries
    // every notice.
    m_reportedUnavailable = true;
    qCDebug(logNotify) << "desktop notifications unavailable:" << reason;
}
