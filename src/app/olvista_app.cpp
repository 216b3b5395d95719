#include "app/olvista_app.h"

#include "app/app_identity.h"
#include "app/first_view_fonts.h"
#include "app/frame_probe.h"
#include "app/platform_setup.h"
#include "app/routes.h"
#include "app/startup_session.h"
#include "app/window_front.h"
#include "core/detached_task.h"
#include "core/logging.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/storage/local_store.h"
#include "core/storage/session_storage.h"
#include "features/chat/recording_file.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>
#include <QWindow>
#include <stdexcept>

namespace {
constexpr int firstFrameWaitMs = 1000;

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
    const auto noted = readSessionNote(m_windowSettings);
    StartupSession session;
    if (noted) {
        session = *noted;
        // A signed-in start opens the user's local store before its first view: the store's
        // driver loads meanwhile.
        if (session.status == AuthStatus::authenticated && !overrides.localStoreBase.isEmpty())
            m_storeDriver = std::async(std::launch::async, &LocalStore::loadDriver);
        createEngine();
        // The first view compiles on the engine's loader thread while the root view loads.
        precompile({session.status == AuthStatus::authenticated ? chatsListView() : loginView()});
    } else {
        // The root view and the sign-in view compile on the engine's loader thread while the
        // secure store answers. The conversations list does not: a signed-out start would keep
        // it in memory for nothing (about 0.9 MiB).
        auto reading = startupSession(*storage);
        createEngine();
        precompile({rootView(), loginView()});
        session = co_await std::move(reading);
        if (!self)
            co_return;
    }

    overrides.sessionStorage = std::move(storage);
    overrides.initialStatus = session.status;
    overrides.userId = session.userId;
    overrides.sessionUnconfirmed = noted.has_value();
    if (!overrides.settings)
        overrides.settings = m_windowSettings;
    m_registry = std::make_unique<Registry>(std::move(overrides));
    keepSessionNote();
    if (!noted)
        writeSessionNote(m_windowSettings, session);

    auto &router = m_registry->router();
    registerRoutes(router, *m_registry);
    m_panes = std::make_unique<PaneLayout>(router, m_windowSettings);
    // The window is created at its remembered place rather than moved there once shown.
    auto properties = m_placement.restoredProperties();
    properties.insert(QStringLiteral("router"), QVariant::fromValue(&router));
    properties.insert(QStringLiteral("panes"), QVariant::fromValue(m_panes.get()));
    m_engine->setInitialProperties(properties);
    // While the views compile, this thread makes the first view's fonts.
    const auto firstView =
        session.status == AuthStatus::authenticated ? FirstView::conversations : FirstView::signIn;
    co_await prepareFonts(firstViewFonts(firstView));
    if (!self)
        co_return;
    co_await prepareFonts(firstViewIconFonts(firstView, m_iconFont.get()));
    if (!self)
        co_return;
    m_engine->load(rootView());
    if (!window())
        throw std::runtime_error("the root view could not be loaded");
    m_placement.track(window());
    reportFirstFrameWhenAsked(qobject_cast<QQuickWindow *>(window()));
    // Navigating before control returns to the event loop puts the first view in place before
    // the first frame is drawn.
    router.start();
    m_precompiled.clear();
    if (noted)
        confirmSessionAfterFirstFrame();
    // Decoding the icon's sizes and loading the image plugins it asks for would delay the first
    // frame; the window system takes the icon a moment later.
    afterFirstFrame([] { QGuiApplication::setWindowIcon(appIcon()); });
    // Connecting to the session bus would delay it too; nothing can arrive to announce before the
    // user opens a conversation.
    afterFirstFrame([this] {
        m_nudge = std::make_unique<MessageNudge>(*m_registry, [this] { return window(); });
    });
    if (session.status == AuthStatus::authenticated)
        prepareChatViewAfterFirstFrame();
    // One instance runs at a time, so every recording there is an earlier run's.
    RecordingFile::removeLeftovers();
    emit started();
}

void OlvistaApp::createEngine() {
    // Formats must be in place before the first view is built, and the icon font too (waited
    // for before the root view loads). The font database is safe to use from any thread: the
    // font loads while the services start. Made while the font loaded, the engine took 14 ms
    // instead of 8.
    useFixedLocale();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_iconFont = std::async(std::launch::async, &iconFontFamily);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
}

void OlvistaApp::precompile(const QList<QUrl> &views) {
    for (const auto &view : views)
        m_precompiled.push_back(
            std::make_unique<QQmlComponent>(m_engine.get(), view, QQmlComponent::Asynchronous));
}

// Every sign-in and sign-out is noted for the next start.
void OlvistaApp::keepSessionNote() {
    if (!m_windowSettings)
        return;
    auto &auth = m_registry->auth();
    connect(&auth, &AuthNotifier::signedIn, this, [this](const QString &userId) {
        writeSessionNote(m_windowSettings, {AuthStatus::authenticated, userId});
    });
    connect(&auth, &AuthNotifier::stateChanged, this,
            [this](const AuthState &previous, const AuthState &next) {
                if (previous.status == AuthStatus::authenticated &&
                    next.status != AuthStatus::authenticated)
                    writeSessionNote(m_windowSettings, {});
            });
}

// The secure store is read once the first frame is out, so that its work does not delay it.
void OlvistaApp::confirmSessionAfterFirstFrame() {
    afterFirstFrame([this] { runDetached(this, confirmSession(), logStorage()); });
}

QCoro::Task<void> OlvistaApp::confirmSession() {
    QPointer self(this);
    const auto stored = co_await startupSession(m_registry->sessionStorage());
    if (!self)
        co_return;
    m_registry->confirmStartupSession(stored);
}

// A signed-in user is likely to open a conversation: its view is compiled on the engine's loader
// thread once the list is on screen, so that opening one only builds it. It is kept for the run,
// as conversations open throughout it.
void OlvistaApp::prepareChatViewAfterFirstFrame() {
    afterFirstFrame([this] {
        m_precompiled.push_back(std::make_unique<QQmlComponent>(m_engine.get(), chatView(),
                                                                QQmlComponent::Asynchronous));
    });
}

// A window that is not shown (started minimised) draws no frame: the action then waits a second
// at most.
void OlvistaApp::afterFirstFrame(std::function<void()> action) {
    auto *quickWindow = qobject_cast<QQuickWindow *>(window());
    if (!quickWindow) {
        action();
        return;
    }
    auto pending = std::make_shared<std::function<void()>>(std::move(action));
    const auto runOnce = [pending] {
        if (*pending)
            std::exchange(*pending, {})();
    };
    // Queued: whatever else watches the first frame (the render loop's own work included) comes
    // first. Single-shot: the render thread's frames could otherwise queue several calls.
    connect(quickWindow, &QQuickWindow::frameSwapped, this, runOnce,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(firstFrameWaitMs, this, runOnce);
}

QWindow *OlvistaApp::window() const {
    return m_engine ? qobject_cast<QWindow *>(m_engine->rootObjects().value(0)) : nullptr;
}

void OlvistaApp::raiseWindow() {
    bringToFront(window());
}
