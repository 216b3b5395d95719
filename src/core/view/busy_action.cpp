/*
 * Turns the end of a task into text: a RequestError gets its own wording, another standard
 * exception a general one, success an empty string.
 */
#include "core/view/busy_action.h"

#include "core/http/failure_text.h"
#include "core/http/request_error.h"

#include <exception>

QCoro::Task<QString> failureOf(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const RequestError &error) {
        co_return requestFailureText(error);
    } catch (const std::exception &error) {
        qCDebug(logView) << "view action failed:" << error.what();
        co_return failureText(error);
    }
    co_return QString();
}
