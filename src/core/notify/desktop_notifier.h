#pragma once

#include <QObject>
#include <QString>
#include <memory>

// One notice for the desktop: a title, a body that may be empty, and the conversation it leads to.
struct DesktopNotice {
    QString title;
    QString body;
    QString chatId;
};

// Shows notices through the platform's notification service. Showing never blocks and never
// fails loudly: without a service the notice is dropped.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void show(const DesktopNotice &notice) = 0;

signals:
    // The user opened a notice of the conversation `chatId`.
    void activated(const QString &chatId);
};

// The platform's notifier: the session bus's notification service where there is one, else a
// notifier that drops every notice.
std::unique_ptr<DesktopNotifier> makeDesktopNotifier();
