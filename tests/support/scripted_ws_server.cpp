/*
 * Serves WebSocket clients on a local port and can pass other connections on that port to another
 * one. A plain TCP listener takes each connection and looks at its request line: the WebSocket
 * path goes to a WebSocket server that does not listen itself, anything else is relayed or
 * aborted. Accepted sockets are kept in a list that the send and close methods work through, while
 * their URLs and text frames are recorded for the test.
 */
#include "scripted_ws_server.h"

#include "tcp_relay.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

ScriptedWsServer::ScriptedWsServer(QObject *parent)
    : QObject(parent), m_server(new QWebSocketServer(QStringLiteral("scripted"),
                                                     QWebSocketServer::NonSecureMode, this)) {
    connect(m_server, &QWebSocketServer::newConnection, this, &ScriptedWsServer::accept);
    connect(&m_front, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_front.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { route(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    m_front.listen(QHostAddress::LocalHost, 0);
    // Remembered because the listener forgets its port once closed, and listenAgain() needs the
    // same one.
    m_port = m_front.serverPort();
}

ScriptedWsServer::~ScriptedWsServer() {
    closeConnections();
}

QUrl ScriptedWsServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

// Decides by the request line, read without consuming it.
void ScriptedWsServer::route(QTcpSocket *socket) {
    // Part of a line decides nothing; the next readyRead tries again.
    if (!socket->canReadLine())
        return;
    // The choice is made once per connection; later data belongs to whoever takes the socket over.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const QByteArray line = socket->peek(socket->bytesAvailable());
    if (line.startsWith("GET /ws?") || line.startsWith("GET /ws ")) {
        // The WebSocket server takes ownership of the socket, so the deletion set up for plain
        // connections must not run as well.
        disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
        m_server->handleConnection(socket);
    } else if (m_forwardPort) {
        relayTo(socket, *m_forwardPort);
    } else {
        socket->abort();
    }
}

void ScriptedWsServer::stop() {
    // The listener closes first, so a client that reconnects at once is refused.
    m_front.close();
    closeConnections();
}

bool ScriptedWsServer::listenAgain() {
    // On the same port, so a client holding the old base URL can reconnect; false if the port
    // cannot be bound.
    return m_front.listen(QHostAddress::LocalHost, m_port);
}

void ScriptedWsServer::accept() {
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_urls.append(socket->requestUrl());
        m_open.append(socket);
        connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &frame) {
            m_frames.append(frame);
            emit frameReceived(frame);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_open.removeAll(socket);
            socket->deleteLater();
        });
        // Read as each connection is accepted, so a change does not affect those already open.
        if (m_closeAfterMs)
            QTimer::singleShot(*m_closeAfterMs, socket, [socket] { socket->close(); });
        emit connectionOpened();
    }
}

void ScriptedWsServer::sendText(const QString &frame) {
    for (QWebSocket *socket : std::as_const(m_open))
        socket->sendTextMessage(frame);
}

void ScriptedWsServer::sendBinary(const QByteArray &frame) {
    for (QWebSocket *socket : std::as_const(m_open))
        socket->sendBinaryMessage(frame);
}

void ScriptedWsServer::closeConnections() {
    // The list is emptied and the handlers are cut before closing, so the disconnected handler can
    // neither change the list during the loop nor schedule a second deletion.
    for (QWebSocket *socket : std::exchange(m_open, {})) {
        disconnect(socket, nullptr, this, nullptr);
        socket->close();
        socket->deleteLater();
    }
}
