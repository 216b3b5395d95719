#pragma once

#include "support/app_fixture.h"

// Presses Tab until the control with that accessible name has the keyboard; false when Tab
// goes round without reaching it.
inline bool tabTo(const AppFixture &app, const QString &name) {
    for (int step = 0; step < 40; ++step) {
        if (app.focusedName() == name)
            return true;
        QTest::keyClick(app.window, Qt::Key_Tab);
    }
    return false;
}
