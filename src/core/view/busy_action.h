#pragma once

#include "core/detached_task.h"
#include "core/logging.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

// Raises a view model's busy flag for the life of the scope and lowers it on every way out,
// unless the view model is gone by then.
template <typename Owner> class BusyScope {
public:
    using Setter = void (Owner::*)(bool);

    BusyScope(Owner *owner, Setter setBusy) : m_owner(owner), m_setBusy(setBusy) {
        (owner->*setBusy)(true);
    }
    ~BusyScope() {
        if (m_owner)
            (m_owner.data()->*m_setBusy)(false);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    QPointer<Owner> m_owner;
    Setter m_setBusy;
};

// Awaits `task`; yields the text a view shows for a failure the task lets through, or an empty
// text when it ends well.
QCoro::Task<QString> failureOf(QCoro::Task<void> task);

template <typename Owner> void showFailure(const QPointer<Owner> &owner, const QString &failure) {
    if (owner && !failure.isEmpty())
        emit owner->messageShown(failure);
}

// Awaits `task` and shows a failure it lets through with the owner's `messageShown(text)`.
template <typename Owner> QCoro::Task<void> reportingFailure(Owner *owner, QCoro::Task<void> task) {
    QPointer<Owner> self(owner);
    auto outcome = failureOf(std::move(task));
    const QString failure = co_await std::move(outcome);
    showFailure(self, failure);
}

// One action of a view model that waits: `setBusy(true)` while `action()` (a callable returning
// QCoro::Task<void>) runs, `setBusy(false)` on every way out, and a failure that `action` lets
// through shown through the owner's `messageShown(text)` signal. `action` checks by itself,
// after each wait, that the owner still exists.
template <typename Owner, typename Action>
QCoro::Task<void> busyAction(Owner *owner, void (Owner::*setBusy)(bool), Action action) {
    QPointer<Owner> self(owner);
    QString failure;
    {
        BusyScope<Owner> busy(owner, setBusy);
        auto outcome = failureOf(action());
        failure = co_await std::move(outcome);
    }
    showFailure(self, failure);
}

// Starts busyAction without waiting for it; the view model may go before it ends.
template <typename Owner, typename Action>
void startBusyAction(Owner *owner, void (Owner::*setBusy)(bool), Action action) {
    runDetached(owner, busyAction(owner, setBusy, std::move(action)), logView());
}
