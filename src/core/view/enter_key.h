#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// What an item does when it has the focus and Enter or Return is pressed (the main keyboard's
// key and the keypad's are one key to a user): `EnterKey.onActivated: ...`.
class EnterKeyAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    explicit EnterKeyAttached(QObject *item);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    void activated();
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_enabled = true;
};

class EnterKey : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Only as an attached property")
    QML_ATTACHED(EnterKeyAttached)

public:
    static EnterKeyAttached *qmlAttachedProperties(QObject *item);
};
