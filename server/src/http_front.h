#pragma once

#include <QAbstractHttpServer>

namespace olvista::server {

class Router;
class TokenStore;

// Turns HTTP requests into router calls: authentication, body limits, the JSON error body for
// every refusal and one log line per request. Upgrades on "/ws" are let through only with a live
// access token; the caller picks them up from newWebSocketConnection().
class HttpFront : public QAbstractHttpServer {
    Q_OBJECT

public:
    HttpFront(const Router &router, TokenStore &tokens, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void respond(const QHttpServerRequest &request, QTcpSocket *socket, int status,
                 const QByteArray &contentType, const QByteArray &body,
                 const QList<QPair<QByteArray, QByteArray>> &headers, const QString &logPath);

    const Router &m_router;
    TokenStore &m_tokens;
};

} // namespace olvista::server
