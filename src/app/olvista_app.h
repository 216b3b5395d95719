#pragma once

#include "app/message_nudge.h"
#include "app/pane_layout.h"
#include "app/registry.h"
#include "app/window_placement.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <vector>

class QQmlApplicationEngine;
class QQmlComponent;
class QSettings;
class QWindow;

struct StartupSession {
    AuthStatus status = AuthStatus::initial;
    // The signed-in user's id; empty when signed out.
    QString userId;
};

// Signed in when a session with a non-empty access token is stored. A store that cannot be read
// starts signed out.
QCoro::Task<StartupSession> startupSession(SessionStorage &storage);

// The application root: reads the stored session before the first frame, builds the registry
// around it and shows the root view, which mirrors the router.
class OlvistaApp : public QObject {
    Q_OBJECT

public:
    // With `windowSettings`, the window's size and place, the list's width in a wide window and
    // the notification choices are remembered there between runs.
    explicit OlvistaApp(QSettings *windowSettings = nullptr, QObject *parent = nullptr);
    ~OlvistaApp() override;

    // `overrides` lets tests point the services at a local server; storage, status and user are
    // set here.
    // Throws std::runtime_error when the root view cannot be loaded.
    QCoro::Task<void> start(std::shared_ptr<SessionStorage> storage,
                            Registry::Overrides overrides = {});

    Registry *registry() const { return m_registry.get(); }
    QQmlApplicationEngine *engine() const { return m_engine.get(); }
    PaneLayout *panes() const { return m_panes.get(); }
    QWindow *window() const;

    // Brings the window to the front and gives it the focus (another start of the client
    // asked for it).
    void raiseWindow();

signals:
    void started();

private:
    void prepareEngine();
    void prepareChatViewAfterFirstFrame();

    QSettings *m_windowSettings;
    WindowPlacement m_placement;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<PaneLayout> m_panes;
    std::unique_ptr<MessageNudge> m_nudge;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::vector<std::unique_ptr<QQmlComponent>> m_precompiled;
};
