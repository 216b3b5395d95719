/*
 * Hooks a window's frameSwapped signal to print a single timestamp, and connects nothing when the
 * window is null or the variable is unset or empty.
 */
#include "app/frame_probe.h"

#include <QQuickWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

void reportFirstFrameWhenAsked(QQuickWindow *window) {
    if (!window || qEnvironmentVariableIsEmpty("OLVISTA_FRAME_PROBE"))
        return;
    // Swaps are reported on the render thread; the clock is read there, as the frame ends.
    auto reported = std::make_shared<std::atomic_bool>(false);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [reported] {
            // The connection outlives the first frame. exchange returns the old value: false for
            // the first swap, which prints, and true for later ones, which return here.
            if (reported->exchange(true))
                return;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(stderr, "first-frame-ns %lld\n",
                         static_cast<long long>(
                             std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stderr);
        },
        Qt::DirectConnection);
}
