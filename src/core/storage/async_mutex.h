#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <deque>

// A first-come-first-served lock for coroutines on one event loop. A waiter is resumed from
// the event loop, never from inside unlock(), so a long queue cannot grow the stack.
class AsyncMutex {
public:
    class Guard {
    public:
        explicit Guard(AsyncMutex *mutex) : m_mutex(mutex) {}
        Guard(Guard &&other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        Guard &operator=(Guard &&) = delete;
        ~Guard() {
            if (m_mutex)
                m_mutex->unlock();
        }

    private:
        AsyncMutex *m_mutex;
    };

    struct LockAwaiter {
        AsyncMutex *mutex;
        bool await_ready() {
            if (mutex->m_locked)
                return false;
            mutex->m_locked = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { mutex->m_waiters.push_back(handle); }
        Guard await_resume() { return Guard(mutex); }
    };

    // co_await lock() yields a Guard that releases the lock when it goes out of scope.
    LockAwaiter lock() { return LockAwaiter{this}; }
    bool isLocked() const { return m_locked; }

private:
    void unlock() {
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        // Ownership passes straight to the next waiter, so nobody can barge in between.
        const auto next = m_waiters.front();
        m_waiters.pop_front();
        // Queued on an object of the mutex's own: a waiter is never resumed into a storage
        // that was destroyed meanwhile.
        QMetaObject::invokeMethod(
            &m_context, [next] { next.resume(); }, Qt::QueuedConnection);
    }

    QObject m_context;
    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
