#pragma once

#include "app/message_nudge.h"
#include "app/pane_layout.h"
#include "app/registry.h"
#include "app/window_placement.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class QQmlApplicationEngine;
class QQmlComponent;
class QSettings;
class QWindow;

// The application root: builds the registry around the session and shows the root view, which
// mirrors the router. The session is the one the last run noted when the window's settings keep
// one, confirmed with the secure store once the first frame is drawn; otherwise the secure store
// is read before the first frame.
class OlvistaApp : public QObject {
    Q_OBJECT

public:
    // With `windowSettings`, the window's size and place, the list's width in a wide window, the
    // notification choices and a note of the session are remembered there between runs.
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
    void createEngine();
    void precompile(const QList<QUrl> &views);
    void keepSessionNote();
    void confirmSessionAfterFirstFrame();
    QCoro::Task<void> confirmSession();
    void prepareChatViewAfterFirstFrame();
    void afterFirstFrame(std::function<void()> action);

    QSettings *m_windowSettings;
    WindowPlacement m_placement;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<PaneLayout> m_panes;
    std::unique_ptr<MessageNudge> m_nudge;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::vector<std::unique_ptr<QQmlComponent>> m_precompiled;
    std::future<QString> m_iconFont;
    std::future<void> m_storeDriver;
};
