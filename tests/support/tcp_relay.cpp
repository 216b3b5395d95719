#include "tcp_relay.h"

#include <QHostAddress>
#include <QTcpSocket>

void relayTo(QTcpSocket *client, quint16 port) {
    auto *upstream = new QTcpSocket(client);
    const auto flush = [](QTcpSocket *from, QTcpSocket *to) {
        if (to->state() == QAbstractSocket::ConnectedState)
            to->write(from->readAll());
    };
    QObject::connect(upstream, &QTcpSocket::connected, client, [=] { flush(client, upstream); });
    QObject::connect(client, &QTcpSocket::readyRead, upstream, [=] { flush(client, upstream); });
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
            relayTo(client, m_target);
        }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl TcpRelay::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void TcpRelay::cutConnections() {
    for (QTcpSocket *client : findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly))
        client->abort();
}
