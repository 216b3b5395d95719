/*
 * Defines each category with critical as its lowest enabled level, so debug, info and warning
 * messages need a logging rule to appear.
 */
#include "core/logging.h"

Q_LOGGING_CATEGORY(logHttp, "olvista.http", QtCriticalMsg)
Q_LOGGING_CATEGORY(logWs, "olvista.ws", QtCriticalMsg)
Q_LOGGING_CATEGORY(logChat, "olvista.chat", QtCriticalMsg)
Q_LOGGING_CATEGORY(logStorage, "olvista.storage", QtCriticalMsg)
Q_LOGGING_CATEGORY(logMedia, "olvista.media", QtCriticalMsg)
Q_LOGGING_CATEGORY(logView, "olvista.view", QtCriticalMsg)
Q_LOGGING_CATEGORY(logNotify, "olvista.notify", QtCriticalMsg)
