#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <optional>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// A WebSocket server for tests on 127.0.0.1 with a free port. It records the URL of every
// connection and every text frame received, sends frames to the open connections and can
// close each connection a set time after its handshake.
class ScriptedWsServer : public QObject {
    Q_OBJECT

public:
    explicit ScriptedWsServer(QObject *parent = nullptr);
    ~ScriptedWsServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>", a base URL whose WebSocket endpoint is this server.
    QUrl baseUrl() const;

    // Serves a connection accepted elsewhere (an HTTP server sharing its port).
    void takeConnection(QTcpSocket *socket);

    // None keeps connections open.
    void setCloseAfterHandshake(std::optional<int> delayMs) { m_closeAfterMs = delayMs; }
    // Stops accepting; open connections are closed. listenAgain() reuses the same port.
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
    void accept();

    QWebSocketServer *m_server;
    quint16 m_port = 0;
    std::optional<int> m_closeAfterMs;
    QList<QUrl> m_urls;
    QList<QWebSocket *> m_open;
    QStringList m_frames;
};
