#pragma once

#include <QLoggingCategory>

// The program's media category, of the module's own: off unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(logMedia)
