#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <exception>
#include <optional>

// Runs the event loop until `task` finishes (at most `timeoutMs`) and returns its value, or
// rethrows what it threw. A task still running at the time-out fails the calling test.
template <typename T> T await(QCoro::Task<T> task, int timeoutMs = 15000) {
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (!done)
        throw std::runtime_error("task did not finish in time");
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void await(QCoro::Task<void> task, int timeoutMs = 15000) {
    auto wrapped = [](QCoro::Task<void> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    (void)await(wrapped(std::move(task)), timeoutMs);
}
