#pragma once

#include <QObject>

class QSettings;

// The user's choices about desktop notices, kept between runs. Without a settings store they
// last for the run.
class NotificationSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showMessageText READ showMessageText WRITE setShowMessageText NOTIFY
                   showMessageTextChanged)

public:
    explicit NotificationSettings(QSettings *store = nullptr, QObject *parent = nullptr);

    bool showMessageText() const { return m_showMessageText; }
    void setShowMessageText(bool show);

signals:
    void showMessageTextChanged();

private:
    QSettings *m_store;
    bool m_showMessageText;
};
