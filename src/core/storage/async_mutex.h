#pragma once

#include "core/waiter_queue.h"

#include <memory>
#include <optional>
#include <utility>

// A first-come-first-served lock for coroutines on one event loop. A waiter is resumed from
// the event loop, never from inside unlock(), so a long queue cannot grow the stack. When the
// mutex is destroyed its waiters end at once with WaitAbandoned, and a guard still held lets go
// of nothing.
class AsyncMutex {
    struct State {
        WaiterQueue waiters;
        bool locked = false;
    };

public:
    class Guard {
    public:
        explicit Guard(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        Guard(Guard &&other) noexcept = default;
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        Guard &operator=(Guard &&) = delete;
        ~Guard() {
            if (m_state)
                unlock(*m_state);
        }

    private:
        std::shared_ptr<State> m_state;
    };

    struct LockAwaiter {
        std::shared_ptr<State> state;
        std::optional<WaiterQueue::Awaiter> parked;

        bool await_ready() {
            if (!state->locked && !state->waiters.isClosed()) {
                state->locked = true;
                return true;
            }
            parked.emplace(state->waiters.wait());
            return parked->await_ready();
        }
        void await_suspend(std::coroutine_handle<> handle) { parked->await_suspend(handle); }
        Guard await_resume() {
            if (parked)
                parked->await_resume();
            return Guard(state);
        }
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex &) = delete;
    AsyncMutex &operator=(const AsyncMutex &) = delete;
    ~AsyncMutex() { m_state->waiters.close(); }

    // co_await lock() yields a Guard that releases the lock when it goes out of scope.
    LockAwaiter lock() { return LockAwaiter{m_state, std::nullopt}; }
    bool isLocked() const { return m_state->locked; }

private:
    static void unlock(State &state) {
        // Ownership passes straight to the next waiter, so nobody can barge in between.
        if (state.waiters.hasParked())
            state.waiters.releaseFirst();
        else
            state.locked = false;
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
