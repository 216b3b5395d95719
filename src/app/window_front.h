#pragma once

class QWindow;

// Brings the window to the front, out of the task bar if it was minimised, and gives it the focus.
void bringToFront(QWindow *window);
