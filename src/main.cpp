#include "app/app_identity.h"
#include "app/olvista_app.h"
#include "app/single_instance.h"
#include "core/detached_task.h"
#include "core/logging.h"
#include "core/storage/keychain_store.h"
#include "core/storage/local_store.h"
#include "core/storage/session_storage.h"

#include <QGuiApplication>
#include <QSettings>

namespace {
// A second start hands over to the running client and ends. A start-up that cannot show its
// window ends the process instead of idling invisibly.
QCoro::Task<void> startOrExit(SingleInstance &instance, OlvistaApp &olvista) {
    QPointer owner(&olvista);
    const auto role = co_await instance.claim();
    if (!owner)
        co_return;
    if (role != SingleInstance::Role::primary) {
        QCoreApplication::exit(role == SingleInstance::Role::secondary ? 0 : 1);
        co_return;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &olvista,
                     &OlvistaApp::raiseWindow);
    try {
        co_await olvista.start(std::make_shared<SessionStorage>(std::make_shared<KeychainStore>()),
                               Registry::Overrides{.localStoreBase = LocalStore::defaultBase()});
    } catch (const std::exception &) {
        QCoreApplication::exit(1);
    }
}
} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    applyAppIdentity();

    SingleInstance instance(singleInstanceFolder(), appId());
    QSettings windowSettings;
    OlvistaApp olvista(&windowSettings);
    // Started from the event loop, so that an early exit is not lost before the loop runs.
    QMetaObject::invokeMethod(
        &olvista, [&] { runDetached(&olvista, startOrExit(instance, olvista), logView()); },
        Qt::QueuedConnection);
    return QGuiApplication::exec();
}
