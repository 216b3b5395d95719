#include "tcp_relay.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <memory>
#include <utility>

namespace {
// Set on a relayed client connection once it has asked for a WebSocket upgrade.
constexpr auto kWebSocket = "relaysWebSocket";

// Enough of a body to have begun, too little for any answer the tests cut.
constexpr qsizetype kBodyBytesBeforeCut = 8;

// Passes the answer's headers and the start of its body, then closes the client's connection
// once they are written.
void passUntilCut(QTcpSocket *upstream, QTcpSocket *client, QByteArray &answer) {
    answer += upstream->readAll();
    const auto headersEnd = answer.indexOf("\r\n\r\n");
    if (headersEnd < 0)
        return;
    client->write(answer.left(headersEnd + 4 + kBodyBytesBeforeCut));
    QObject::disconnect(upstream, nullptr, client, nullptr);
    client->disconnectFromHost();
}
} // namespace

void relayTo(QTcpSocket *client, quint16 port, bool cutInBody) {
    auto *upstream = new QTcpSocket(client);
    const auto flush = [](QTcpSocket *from, QTcpSocket *to) {
        if (to->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray bytes = from->readAll();
        if (bytes.toLower().contains("upgrade: websocket"))
            from->setProperty(kWebSocket, true);
        to->write(bytes);
    };
    QObject::connect(upstream, &QTcpSocket::connected, client, [=] { flush(client, upstream); });
    QObject::connect(client, &QTcpSocket::readyRead, upstream, [=] { flush(client, upstream); });
    if (cutInBody) {
        auto answer = std::make_shared<QByteArray>();
        QObject::connect(upstream, &QTcpSocket::readyRead, client,
                         [=] { passUntilCut(upstream, client, *answer); });
        upstream->connectToHost(QHostAddress::LocalHost, port);
        return;
    }
    QObject::connect(upstream, &QTcpSocket::readyRead, client, [=] { flush(upstream, client); });
    QObject::connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    QObject::connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
    upstream->connectToHost(QHostAddress::LocalHost, port);
}

TcpRelay::TcpRelay(quint16 targetPort, QObject *parent) : QObject(parent), m_target(targetPort) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            client->setParent(this);
            if (m_refusing) {
                client->abort();
                client->deleteLater();
                continue;
            }
            ++m_accepted;
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            // A stalled connection stays open, read by nobody, until its client gives up.
            if (m_stalling)
                continue;
            if (m_holding)
                m_held.append(client);
            else
                relayTo(client, m_target, m_cuttingAnswers);
        }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
    m_port = m_server.serverPort();
}

bool TcpRelay::setListening(bool listening) {
    if (!listening) {
        m_server.close();
        return true;
    }
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, m_port);
}

// What a held client wrote meanwhile goes upstream as soon as the upstream connection is open.
void TcpRelay::setHolding(bool holding) {
    m_holding = holding;
    if (holding)
        return;
    for (const QPointer<QTcpSocket> &client : std::exchange(m_held, {})) {
        if (client)
            relayTo(client, m_target, m_cuttingAnswers);
    }
}

QUrl TcpRelay::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void TcpRelay::cutConnections() {
    for (QTcpSocket *client : findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly))
        client->abort();
}

void TcpRelay::silenceWebSockets() {
    for (QTcpSocket *client : findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly)) {
        if (!client->property(kWebSocket).toBool())
            continue;
        for (QTcpSocket *upstream :
             client->findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly)) {
            QObject::disconnect(client, nullptr, upstream, nullptr);
            QObject::disconnect(upstream, nullptr, client, nullptr);
        }
    }
}
