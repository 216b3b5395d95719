#include "olvista_app.h"

#include "core/logging.h"
#include "core/router.h"
#include "core/storage/session_storage.h"
#include "platform_setup.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <stdexcept>

QCoro::Task<AuthStatus> startupStatus(SessionStorage &storage) {
    try {
        const auto session = co_await storage.load();
        co_return session ? AuthStatus::authenticated : AuthStatus::initial;
    } catch (const SecureStoreError &error) {
        qCDebug(logStorage) << "the stored session could not be read at start:" << error.what();
        co_return AuthStatus::initial;
    }
}

OlvistaApp::OlvistaApp(QObject *parent) : QObject(parent) {}

// The views go before the services they watch.
OlvistaApp::~OlvistaApp() {
    m_engine.reset();
}

QCoro::Task<void> OlvistaApp::start(std::shared_ptr<SessionStorage> storage,
                                    Registry::Overrides overrides) {
    QPointer self(this);
    const auto status = co_await startupStatus(*storage);
    if (!self)
        co_return;

    overrides.sessionStorage = std::move(storage);
    overrides.initialStatus = status;
    m_registry = std::make_unique<Registry>(std::move(overrides));

    // Formats and icons must be in place before the first view is built.
    useFixedLocale();
    iconFontFamily();

    // The style is fixed for the life of the process once any view is loaded.
    const auto style = QStringLiteral("Material");
    if (QQuickStyle::name() != style)
        QQuickStyle::setStyle(style);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    auto &router = m_registry->routerProvider();
    m_engine->setInitialProperties({{QStringLiteral("router"), QVariant::fromValue(&router)}});
    m_engine->load(QUrl(QStringLiteral("qrc:/Olvista/app/Main.qml")));
    if (m_engine->rootObjects().isEmpty())
        throw std::runtime_error("the root view could not be loaded");
    // Navigating before control returns to the event loop puts the first view in place before
    // the first frame is drawn.
    router.start();
    emit started();
}
