#pragma once

#include "test_server.h"

#include <QObject>
#include <QQueue>
#include <QWebSocket>
#include <optional>

namespace olvista::test {

// One WebSocket client of the server that keeps every frame it receives, in order.
class WsProbe : public QObject {
    Q_OBJECT

public:
    // Connects to /ws with the token; connected() tells whether the handshake succeeded.
    WsProbe(const TestServer &server, const QString &token);

    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool closed() const { return m_closed; }
    void send(const Json &frame);
    void sendRaw(const QString &frame);
    // Subscribes and waits for the acknowledgement.
    bool subscribe(const QString &chatId);
    // The next frame, within the time limit; frames of other types before it are consumed too.
    std::optional<Json> next(const QString &type);
    // Frames received so far and not yet consumed.
    QList<Json> pending() const { return m_frames; }

private:
    QWebSocket m_socket;
    QList<Json> m_frames;
    bool m_closed = false;
};

} // namespace olvista::test
