#pragma once

class QQuickWindow;

// Start-up timing for the desktop benchmarks. With OLVISTA_FRAME_PROBE set in the environment,
// the moment the window's first frame has been swapped is written to standard error as
// "first-frame-ns N" (N on the monotonic clock), so a launcher that noted the clock before
// starting the process knows the time to the first finished frame. Without it: nothing.
void reportFirstFrameWhenAsked(QQuickWindow *window);
