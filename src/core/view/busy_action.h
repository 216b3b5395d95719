#pragma once

#include "core/detached_task.h"
#include "core/http/failure_text.h"
#include "core/http/request_error.h"
#include "core/logging.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <exception>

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
        try {
            co_await action();
        } catch (const RequestError &error) {
            failure = requestFailureText(error);
        } catch (const std::exception &error) {
            qCDebug(logView) << "view action failed:" << error.what();
            failure = failureText(error);
        }
    }
    if (self && !failure.isEmpty())
        emit self->messageShown(failure);
}

// Starts busyAction without waiting for it; the view model may go before it ends.
template <typename Owner, typename Action>
void startBusyAction(Owner *owner, void (Owner::*setBusy)(bool), Action action) {
    runDetached(owner, busyAction(owner, setBusy, std::move(action)), logView());
}
