#include "app/olvista_app.h"
#include "core/storage/keychain_store.h"
#include "core/storage/session_storage.h"

#include <QGuiApplication>

namespace {
// A start-up that cannot show its window ends the process instead of idling invisibly.
QCoro::Task<void> startOrExit(OlvistaApp &olvista) {
    try {
        co_await olvista.start(std::make_shared<SessionStorage>(std::make_shared<KeychainStore>()));
    } catch (const std::exception &) {
        QCoreApplication::exit(1);
    }
}
} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Olvista"));
    QGuiApplication::setOrganizationName(QStringLiteral("Olvista"));

    OlvistaApp olvista;
    QCoro::connect(startOrExit(olvista), &olvista, [] {});
    return QGuiApplication::exec();
}
