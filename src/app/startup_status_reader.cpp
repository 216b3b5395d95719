#include "startup_status_reader.h"

#include "app/olvista_app.h"
#include "core/storage/session_storage.h"

#include <QCoroSignal>

namespace {
QCoro::Task<AuthStatus> readWith(std::shared_ptr<SessionStorage> storage) {
    co_return co_await startupStatus(*storage);
}
} // namespace

StartupStatusReader::StartupStatusReader(StoreFactory makeStore, QObject *parent)
    : QObject(parent) {
    m_thread.setObjectName(QStringLiteral("startup status"));
    auto *context = new QObject;
    context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, context, &QObject::deleteLater);
    m_thread.start();
    // This reader outlives the thread (its destructor waits for it), so the answer can always be
    // posted to it; a posted answer it never took is dropped with it.
    QMetaObject::invokeMethod(context, [this, context, makeStore = std::move(makeStore)] {
        auto reading = readWith(std::make_shared<SessionStorage>(makeStore()));
        QCoro::connect(std::move(reading), context, [this](AuthStatus status) {
            QMetaObject::invokeMethod(this, [this, status] {
                m_status = status;
                m_thread.quit();
                emit answered();
            });
        });
    });
}

// A read still running is abandoned: its answer would come to no one.
StartupStatusReader::~StartupStatusReader() {
    m_thread.quit();
    m_thread.wait();
}

QCoro::Task<AuthStatus> StartupStatusReader::status() {
    if (!m_status)
        co_await qCoro(this, &StartupStatusReader::answered);
    co_return *m_status;
}
