/*
 * Wraps a task so that what it throws ends in the log, then ties the wrapper to the context
 * object.
 */
#include "core/detached_task.h"

#include <exception>

namespace {
// The category is kept by reference while the task waits, so it must outlive it.
QCoro::Task<void> loggingFailure(QCoro::Task<void> task, const QLoggingCategory &category) {
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCDebug(category) << "a detached step failed:" << error.what();
    } catch (...) {
        qCDebug(category) << "a detached step failed";
    }
}
} // namespace

void runDetached(QObject *context, QCoro::Task<void> task, const QLoggingCategory &category) {
    QCoro::connect(loggingFailure(std::move(task), category), context, [] {});
}
