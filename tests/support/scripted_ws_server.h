#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <optional>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// A WebSocket server for tests on 127.0.0.1 with a free port. It records the URL of every
// connection and every text frame received, sends frames to the open connections and can
// close each connection a set time after its handshake.
//
// The client takes the WebSocket's host and port from the HTTP base URL, so the server can
// share its port with an HTTP server: connections that do not ask for "/ws" are passed through
// to forwardTo's port byte for byte.
class ScriptedWsServer : public QObject {
    Q_OBJECT

public:
    explicit ScriptedWsServer(QObject *parent = nullptr);
    ~ScriptedWsServer() override;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>": the base URL for the client, HTTP included when forwarding.
    QUrl baseUrl() const;
    void forwardTo(quint16 httpPort) { m_forwardPort = httpPort; }

    // None keeps connections open.
    void setCloseAfterHandshake(std::optional<int> delayMs) { m_closeAfterMs = delayMs; }
    // Stops accepting and closes the open WebSocket connections; listenAgain() reuses the port.
    void stop();
    bool listenAgain();

    QList<QUrl> connectionUrls() const { return m_urls; }
    int connectionCount() const { return int(m_urls.size()); }
    int openConnectionCount() const { return int(m_open.size()); }
    QStringList frames() const { return m_frames; }

    void sendText(const QString &frame);
    void sendBinary(const QByteArray &frame);
    void closeConnections();

signals:
    void connectionOpened();
    void frameReceived(const QString &frame);

private:
    void route(QTcpSocket *socket);
    void accept();

    QTcpServer m_front;
    QWebSocketServer *m_server;
    quint16 m_port = 0;
    std::optional<quint16> m_forwardPort;
    std::optional<int> m_closeAfterMs;
    QList<QUrl> m_urls;
    QList<QWebSocket *> m_open;
    QStringList m_frames;
};
