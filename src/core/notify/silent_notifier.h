#pragma once

#include "core/notify/desktop_notifier.h"

// For a platform without a notification service of its own yet: the window's alert is the nudge.
class SilentNotifier : public DesktopNotifier {
    Q_OBJECT

public:
    using DesktopNotifier::DesktopNotifier;

    void show(const DesktopNotice &) override {}
};
