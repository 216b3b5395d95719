/*
 * Wires the server together. The constructor opens the database, builds the token, mail and limit
 * helpers, fills the route table and creates the HTTP front, which passes new WebSocket
 * connections to the hub. Services only refers to these members, so it is made after them, and the
 * route handlers share that one object. Nothing listens until listen() is called.
 */
#include "server.h"

#include "db.h"
#include "http_front.h"
#include "mailer.h"
#include "router.h"
#include "services.h"
#include "sign_in_limits.h"
#include "time_util.h"
#include "tokens.h"
#include "ws_hub.h"

#include <QHostAddress>
#include <QTimer>
#include <algorithm>

namespace olvista::server {

Server::Server(const Config &config, QObject *parent)
    : QObject(parent), m_config(config), m_db(std::make_unique<Db>(config.dbPath)),
      m_tokens(std::make_unique<TokenStore>(*m_db, config.accessTtlSeconds)),
      m_mailer(std::make_unique<DevMailer>(config.outboxDir, config.codeLifetimeSeconds * 1000)),
      m_signInLimits(std::make_unique<SignInLimits>(config.signInLimits)),
      m_router(std::make_unique<Router>()) {
    // Written on every start, so the current config decides whom isAdminUser accepts. That query
    // compares the value with users.email by plain equality, hence the trimming and lower-casing.
    m_db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) "
                              "VALUES ('owner_email', ?)"),
               {m_config.ownerEmail.trimmed().toLower()});
    m_hub = new WsHub(*m_db, *m_tokens, this);
    m_services = std::make_unique<Services>(
        Services{m_config, *m_db, *m_tokens, *m_mailer, *m_signInLimits, *m_hub, QString()});
    addAuthRoutes(*m_router, *m_services);
    addUserRoutes(*m_router, *m_services);
    addChatRoutes(*m_router, *m_services);
    addMessageRoutes(*m_router, *m_services);
    addMediaRoutes(*m_router, *m_services);
    addBillingRoutes(*m_router, *m_services);

    // Expired codes' mails go even while nobody signs in.
    auto *outboxSweep = new QTimer(this);
    // Sweeps once per code lifetime but at least once a minute: a lifetime of 600 s gives 60000
    // ms, one of 30 s gives 30000 ms.
    outboxSweep->setInterval(int(std::min<qint64>(config.codeLifetimeSeconds * 1000, 60000)));
    connect(outboxSweep, &QTimer::timeout, this, [this] { m_mailer->removeExpired(nowMs()); });
    outboxSweep->start();

    m_front = new HttpFront(*m_router, *m_tokens, this);
    connect(m_front, &HttpFront::newWebSocketConnection, this, [this] {
        // Drains the queue, so connections that became pending together are all accepted on one
        // signal.
        while (m_front->hasPendingWebSocketConnections())
            m_hub->accept(m_front->nextPendingWebSocketConnection());
    });
}

// The front and the hub go first: they use the database and the router.
Server::~Server() {
    // Left to the QObject base, these children would be deleted only after the unique_ptr members
    // they refer to were gone.
    delete m_front;
    delete m_hub;
}

quint16 Server::listen() {
    const quint16 port = m_front->listen(QHostAddress::LocalHost, m_config.port);
    // Uses the port returned, not the configured one, which may be 0 to let the system choose.
    if (port != 0)
        m_services->origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
    return port;
}

} // namespace olvista::server
