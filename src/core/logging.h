#pragma once

#include <QLoggingCategory>

// One category per layer. All are off unless QT_LOGGING_RULES turns them on, so the client prints
// nothing by default. Never log a token, a code or a message's text.
Q_DECLARE_LOGGING_CATEGORY(logHttp)
Q_DECLARE_LOGGING_CATEGORY(logWs)
Q_DECLARE_LOGGING_CATEGORY(logChat)
Q_DECLARE_LOGGING_CATEGORY(logStorage)
Q_DECLARE_LOGGING_CATEGORY(logMedia)
Q_DECLARE_LOGGING_CATEGORY(logView)
Q_DECLARE_LOGGING_CATEGORY(logNotify)
