#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QObject>

// Runs `task` with nobody waiting for it, for as long as `context` lives. A failure the task lets
// out has nobody left to hear it: it is logged at debug level under `category`, then dropped.
// The task checks by itself, after each wait, that what it works on still exists.
void runDetached(QObject *context, QCoro::Task<void> task, const QLoggingCategory &category);
