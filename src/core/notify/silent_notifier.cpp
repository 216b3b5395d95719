/*
 * Supplies makeDesktopNotifier() with a notifier whose show() does nothing.
 */
#include "core/notify/silent_notifier.h"

std::unique_ptr<DesktopNotifier> makeDesktopNotifier() {
    return std::make_unique<SilentNotifier>();
}
