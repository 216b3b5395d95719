/*
 * Reads the choice once at construction, defaulting to true, and writes each change through to the
 * store.
 */
#include "core/notify/notification_settings.h"

#include <QSettings>

namespace {
const QString showMessageTextKey = QStringLiteral("notifications/showMessageText");
} // namespace

NotificationSettings::NotificationSettings(QSettings *store, QObject *parent)
    : QObject(parent), m_store(store),
      m_showMessageText(!store || store->value(showMessageTextKey, true).toBool()) {}

void NotificationSettings::setShowMessageText(bool show) {
    if (show == m_showMessageText)
        return;
    // The member changes before the signal goes out, so a listener that reads it back gets the new
    // value.
    m_showMessageText = show;
    if (m_store)
        m_store->setValue(showMessageTextKey, show);
    emit showMessageTextChanged();
}
