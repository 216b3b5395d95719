#pragma once

#include "app/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

class QQmlApplicationEngine;

// The start-up status: signed in when a session with a non-empty access token is stored.
// A store that cannot be read starts signed out.
QCoro::Task<AuthStatus> startupStatus(SessionStorage &storage);

// The application root: reads the stored session before the first frame, builds the registry
// around it and shows the root view, which mirrors the router.
class OlvistaApp : public QObject {
    Q_OBJECT

public:
    explicit OlvistaApp(QObject *parent = nullptr);
    ~OlvistaApp() override;

    // `overrides` lets tests point the services at a local server; storage and status are set here.
    // Throws std::runtime_error when the root view cannot be loaded.
    QCoro::Task<void> start(std::shared_ptr<SessionStorage> storage,
                            Registry::Overrides overrides = {});

    Registry *registry() const { return m_registry.get(); }
    QQmlApplicationEngine *engine() const { return m_engine.get(); }

signals:
    void started();

private:
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
