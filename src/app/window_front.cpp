/*
 * Restores, shows, raises and activates a window, ignoring null.
 */
#include "app/window_front.h"

#include <QWindow>

void bringToFront(QWindow *window) {
    if (!window)
        return;
    // Clearing just this flag keeps a maximised window maximised.
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}
