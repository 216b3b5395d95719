#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// Connects `client` to 127.0.0.1:port and passes bytes both ways until either side ends. The
// upstream socket is a child of `client`. With `cutInBody` the first answer is passed on up to
// its headers and a few bytes of its body, and then the client's connection is closed.
void relayTo(QTcpSocket *client, quint16 port, bool cutInBody = false);

// A relay on 127.0.0.1 with a free port in front of a local server. Cutting it ends every
// relayed connection while the server stays up, so a client loses its connections on demand;
// while it refuses, new connections are closed on arrival; while it stalls, new connections are
// accepted and never answered; while it holds, new connections are accepted and wait until it
// stops holding, then are relayed; while it cuts answers, each new connection's answer ends in
// the middle of its body. Silencing its WebSocket connections leaves them half-open: nothing
// passes either way any more and neither side is told. While it does not listen, the system
// refuses connections to its port, as for a host with no server running.
class TcpRelay : public QObject {
    Q_OBJECT

public:
    explicit TcpRelay(quint16 targetPort, QObject *parent = nullptr);

    // "http://127.0.0.1:<port>".
    QUrl url() const;
    void setRefusing(bool refusing) { m_refusing = refusing; }
    void setStalling(bool stalling) { m_stalling = stalling; }
    void setHolding(bool holding);
    // Connections made meanwhile stay as they are. False when it cannot listen again on its port.
    bool setListening(bool listening);
    int heldCount() const { return int(m_held.size()); }
    void setCuttingAnswers(bool cutting) { m_cuttingAnswers = cutting; }
    void cutConnections();
    void silenceWebSockets();
    int acceptedCount() const { return m_accepted; }

private:
    QTcpServer m_server;
    quint16 m_target;
    quint16 m_port = 0;
    bool m_refusing = false;
    bool m_stalling = false;
    bool m_holding = false;
    QList<QPointer<QTcpSocket>> m_held;
    bool m_cuttingAnswers = false;
    int m_accepted = 0;
};
