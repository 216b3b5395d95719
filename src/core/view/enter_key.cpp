/*
 * Filters the key presses of the item it is attached to and turns Enter or Return into a signal.
 */
#include "core/view/enter_key.h"

#include "core/view/set_if_changed.h"

#include <QKeyEvent>

// The item is parent and filter target in one, so eventFilter can compare with parent() and the
// item's end deletes this object.
EnterKeyAttached::EnterKeyAttached(QObject *item) : QObject(item) {
    item->installEventFilter(this);
}

void EnterKeyAttached::setEnabled(bool enabled) {
    setIfChanged(this, m_enabled, enabled, &EnterKeyAttached::enabledChanged);
}

bool EnterKeyAttached::eventFilter(QObject *watched, QEvent *event) {
    if (!m_enabled || watched != parent() || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // A held key repeats; one press is one activation.
    if (!key->isAutoRepeat())
        emit activated();
    // Repeats are consumed too, so a held key never reaches the item.
    return true;
}

EnterKeyAttached *EnterKey::qmlAttachedProperties(QObject *item) {
    return new EnterKeyAttached(item);
}
