#pragma once

#include "features/auth/auth_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

class SecureStore;

// Reads at start whether a session is stored, on a thread of its own. The secure store's first
// use loads its library and opens its session with the store's service, which then overlaps
// building the window instead of coming before it.
class StartupStatusReader : public QObject {
    Q_OBJECT

public:
    using StoreFactory = std::function<std::shared_ptr<SecureStore>()>;

    // `makeStore` runs on the reading thread, which alone uses the store it makes.
    explicit StartupStatusReader(StoreFactory makeStore, QObject *parent = nullptr);
    ~StartupStatusReader() override;

    // The status as startupStatus() tells it; resumes on the thread that owns this reader.
    QCoro::Task<AuthStatus> status();

signals:
    void answered();

private:
    QThread m_thread;
    std::optional<AuthStatus> m_status;
};
