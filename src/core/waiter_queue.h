#pragma once

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <coroutine>
#include <deque>
#include <stdexcept>
#include <vector>

// Raised in a coroutine whose wait ended because the object it waited on was closed.
class WaitAbandoned : public std::runtime_error {
public:
    WaitAbandoned() : std::runtime_error("the awaited object was closed") {}
};

// Coroutines parked until their owner lets them go, resumed from the event loop so a long queue
// cannot grow the stack. Closing (at the latest when the queue is destroyed) resumes at once,
// with WaitAbandoned, every waiter still parked or about to be let go: a suspended frame that
// nobody resumes would leak, and a late resume would run into the destroyed owner.
class WaiterQueue {
public:
    class Awaiter {
    public:
        explicit Awaiter(WaiterQueue *queue, bool releaseNextTurn)
            : m_queue(queue), m_releaseNextTurn(releaseNextTurn) {}

        bool await_ready() noexcept {
            m_abandoned = m_queue->m_closed;
            return m_abandoned;
        }
        void await_suspend(std::coroutine_handle<> handle) {
            m_handle = handle;
            if (m_releaseNextTurn)
                m_queue->releaseLater(this);
            else
                m_queue->m_parked.push_back(this);
        }
        void await_resume() const {
            if (m_abandoned)
                throw WaitAbandoned();
        }

    private:
        friend class WaiterQueue;
        WaiterQueue *m_queue;
        bool m_releaseNextTurn;
        bool m_abandoned = false;
        std::coroutine_handle<> m_handle;
    };

    WaiterQueue() = default;
    WaiterQueue(const WaiterQueue &) = delete;
    WaiterQueue &operator=(const WaiterQueue &) = delete;
    ~WaiterQueue() { close(); }

    // Parks the caller until released.
    Awaiter wait() { return Awaiter(this, false); }
    // Parks the caller until the next turn of the event loop.
    Awaiter nextTurn() { return Awaiter(this, true); }

    bool hasParked() const { return !m_parked.empty(); }
    bool isClosed() const { return m_closed; }

    // The longest parked waiter goes on at the next turn of the event loop.
    void releaseFirst() {
        if (m_parked.empty())
            return;
        auto *first = m_parked.front();
        m_parked.pop_front();
        releaseLater(first);
    }
    void releaseAll() {
        while (!m_parked.empty())
            releaseFirst();
    }

    // Every later wait ends at once with WaitAbandoned.
    void close() {
        m_closed = true;
        // A resumed waiter may release or park others: take one at a time.
        while (!m_releasing.empty() || !m_parked.empty()) {
            auto &from = m_releasing.empty() ? m_parked : m_releasing;
            auto *waiter = from.front();
            from.pop_front();
            waiter->m_abandoned = true;
            waiter->m_handle.resume();
        }
    }

private:
    void releaseLater(Awaiter *waiter) {
        m_releasing.push_back(waiter);
        // Queued on an object of the queue's own, so the call goes with the queue.
        QMetaObject::invokeMethod(
            &m_context,
            [this, waiter] {
                const auto found = std::find(m_releasing.begin(), m_releasing.end(), waiter);
                if (found == m_releasing.end())
                    return;
                m_releasing.erase(found);
                waiter->m_handle.resume();
            },
            Qt::QueuedConnection);
    }

    QObject m_context;
    bool m_closed = false;
    std::deque<Awaiter *> m_parked;
    std::deque<Awaiter *> m_releasing;
};
