#include "app/olvista_app.h"
#include "core/storage/keychain_store.h"
#include "core/storage/session_storage.h"

#include <QGuiApplication>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Olvista"));
    QGuiApplication::setOrganizationName(QStringLiteral("Olvista"));

    OlvistaApp olvista;
    auto storage = std::make_shared<SessionStorage>(std::make_shared<KeychainStore>());
    QCoro::connect(olvista.start(std::move(storage)), &olvista, [] {});
    return QGuiApplication::exec();
}
