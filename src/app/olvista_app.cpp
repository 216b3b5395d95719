#include "app/olvista_app.h"

#include "app/frame_probe.h"
#include "app/platform_setup.h"
#include "app/routes.h"
#include "app/window_front.h"
#include "core/logging.h"
#include "core/router.h"
#include "core/storage/session_storage.h"
#include "features/chat/recording_file.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSettings>
#include <QWindow>
#include <stdexcept>

QCoro::Task<StartupSession> startupSession(SessionStorage &storage) {
    try {
        const auto session = co_await storage.load();
        if (session)
            co_return StartupSession{AuthStatus::authenticated, session->userId};
    } catch (const SecureStoreError &error) {
        qCDebug(logStorage) << "the stored session could not be read at start:" << error.what();
    }
    co_return StartupSession{};
}

namespace {
QUrl rootView() {
    return QUrl(QStringLiteral("qrc:/Olvista/Main.qml"));
}
} // namespace

OlvistaApp::OlvistaApp(QSettings *windowSettings, QObject *parent)
    : QObject(parent), m_windowSettings(windowSettings), m_placement(windowSettings) {}

// The views go before the services they watch.
OlvistaApp::~OlvistaApp() {
    m_precompiled.clear();
    m_engine.reset();
}

QCoro::Task<void> OlvistaApp::start(std::shared_ptr<SessionStorage> storage,
                                    Registry::Overrides overrides) {
    QPointer self(this);
    // The root view and the sign-in view compile on the engine's loader thread while the secure
    // store answers.
    auto reading = startupSession(*storage);
    prepareEngine();
    const auto session = co_await std::move(reading);
    if (!self)
        co_return;

    overrides.sessionStorage = std::move(storage);
    overrides.initialStatus = session.status;
    overrides.userId = session.userId;
    if (!overrides.settings)
        overrides.settings = m_windowSettings;
    m_registry = std::make_unique<Registry>(std::move(overrides));
    m_nudge = std::make_unique<MessageNudge>(*m_registry, [this] { return window(); });

    auto &router = m_registry->router();
    registerRoutes(router, *m_registry);
    m_panes = std::make_unique<PaneLayout>(router, m_windowSettings);
    // The window is created at its remembered place rather than moved there once shown.
    auto properties = m_placement.restoredProperties();
    properties.insert(QStringLiteral("router"), QVariant::fromValue(&router));
    properties.insert(QStringLiteral("panes"), QVariant::fromValue(m_panes.get()));
    m_engine->setInitialProperties(properties);
    m_engine->load(rootView());
    if (!window())
        throw std::runtime_error("the root view could not be loaded");
    m_placement.track(window());
    reportFirstFrameWhenAsked(qobject_cast<QQuickWindow *>(window()));
    // Navigating before control returns to the event loop puts the first view in place before
    // the first frame is drawn.
    router.start();
    m_precompiled.clear();
    if (session.status == AuthStatus::authenticated)
        prepareChatViewAfterFirstFrame();
    // One instance runs at a time, so every recording there is an earlier run's.
    RecordingFile::removeLeftovers();
    emit started();
}

void OlvistaApp::prepareEngine() {
    // Formats and icons must be in place before the first view is built.
    useFixedLocale();
    iconFontFamily();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // The conversations list is not compiled ahead: a signed-out start would keep it in memory
    // for nothing (about 0.9 MiB).
    for (const auto &view : {rootView(), loginView()})
        m_precompiled.push_back(
            std::make_unique<QQmlComponent>(m_engine.get(), view, QQmlComponent::Asynchronous));
}

// A signed-in user is likely to open a conversation: its view is compiled on the engine's loader
// thread once the list is on screen, so that opening one only builds it. It is kept for the run,
// as conversations open throughout it.
void OlvistaApp::prepareChatViewAfterFirstFrame() {
    auto *quickWindow = qobject_cast<QQuickWindow *>(window());
    if (!quickWindow)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The render thread's frames may queue several calls before the first one runs.
    *connection = connect(quickWindow, &QQuickWindow::frameSwapped, this, [this, connection] {
        if (!*connection)
            return;
        disconnect(std::exchange(*connection, {}));
        m_precompiled.push_back(std::make_unique<QQmlComponent>(m_engine.get(), chatView(),
                                                                QQmlComponent::Asynchronous));
    });
}

QWindow *OlvistaApp::window() const {
    return m_engine ? qobject_cast<QWindow *>(m_engine->rootObjects().value(0)) : nullptr;
}

void OlvistaApp::raiseWindow() {
    bringToFront(window());
}
