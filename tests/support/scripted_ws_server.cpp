#include "scripted_ws_server.h"

#include <QHostAddress>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

ScriptedWsServer::ScriptedWsServer(QObject *parent)
    : QObject(parent), m_server(new QWebSocketServer(QStringLiteral("scripted"),
                                                     QWebSocketServer::NonSecureMode, this)) {
    connect(m_server, &QWebSocketServer::newConnection, this, &ScriptedWsServer::accept);
    m_server->listen(QHostAddress::LocalHost, 0);
    m_port = m_server->serverPort();
}

ScriptedWsServer::~ScriptedWsServer() {
    closeConnections();
}

quint16 ScriptedWsServer::port() const {
    return m_port;
}

QUrl ScriptedWsServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void ScriptedWsServer::takeConnection(QTcpSocket *socket) {
    m_server->handleConnection(socket);
}

void ScriptedWsServer::stop() {
    m_server->close();
    closeConnections();
}

bool ScriptedWsServer::listenAgain() {
    return m_server->listen(QHostAddress::LocalHost, m_port);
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
        if (m_closeAfterMs) {
            QTimer::singleShot(*m_closeAfterMs, socket, [socket] { socket->close(); });
        }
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
    for (QWebSocket *socket : std::exchange(m_open, {})) {
        disconnect(socket, nullptr, this, nullptr);
        socket->close();
        socket->deleteLater();
    }
}
