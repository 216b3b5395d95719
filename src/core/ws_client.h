#pragma once

#include "core/json.h"
#include "core/ws_event.h"

#include <QAbstractSocket>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QWebSocket;

struct WsTimings {
    std::chrono::milliseconds reconnectDelay = std::chrono::seconds(3);
    // While a connection is up it is pinged this often, and ended when no pong comes in time.
    std::chrono::milliseconds pingInterval = std::chrono::seconds(30);
    std::chrono::milliseconds pongTimeout = std::chrono::seconds(10);
};

// The live-event connection of one conversation. It reopens the connection a fixed delay after
// every drop or failed attempt for as long as it lives, and ends a connection that stops
// answering pings as if it had dropped.
class WsClient : public QObject {
    Q_OBJECT

public:
    // Yields the access token to use for the next attempt, or none to keep the current one.
    // `refused` is the token whose handshake the server refused, when it is to be renewed.
    using TokenSource =
        std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> refused)>;

    explicit WsClient(QUrl baseUrl, WsTimings timings = {}, QObject *parent = nullptr);
    ~WsClient() override;

    // "ws"/"wss" on the base URL's host and port (the scheme's default when it names none),
    // path "/ws", the token as the only query parameter.
    static QUrl connectionUrl(const QUrl &baseUrl, const QString &token);

    // Run after every completed handshake while the client is not disposed.
    void setOnConnected(std::function<void()> callback) { m_onConnected = std::move(callback); }
    // Asked before every reconnect attempt, so a token refreshed since the first attempt is
    // used; the first attempt uses the token given to connect(). A refused token is handed to
    // it until it yields a renewed one; a renewed token refused as well is not handed over again
    // until a handshake has succeeded.
    void setTokenSource(TokenSource source) { m_tokenSource = std::move(source); }

    // Opens the connection with this token. Meant to be called once; does nothing once disposed.
    void connect(QString token);
    // One JSON text frame on the current connection. Held while the handshake runs (and lost
    // if it fails); dropped when there is no connection.
    void send(const Json &object);
    // Closes the connection and stops every further attempt and event.
    void dispose();

    bool isDisposed() const { return m_disposed; }

signals:
    // Delivered after the step that decoded the frame, in the order received.
    void events(const WsEvent &event);
    // A connection whose handshake had completed has ended; a reconnect follows.
    void connectionLost();

private:
    void open();
    QCoro::Task<void> reopen();
    void onHandshakeDone();
    void onFrame(const QString &text);
    void onError(QAbstractSocket::SocketError error);
    void ping();
    void dropSilentConnection();
    void scheduleReconnect();
    void releaseChannel();

    QUrl m_baseUrl;
    QPointer<QWebSocket> m_channel;
    bool m_requestSent = false;
    bool m_handshakeDone = false;
    QList<QString> m_heldFrames;
    QTimer m_reconnectTimer;
    QTimer m_pingTimer;
    QTimer m_pongTimer;
    std::optional<QString> m_token;
    // The token the server refused at the last handshake, until the next attempt asks for one.
    std::optional<QString> m_refusedToken;
    bool m_renewedThisOutage = false;
    TokenSource m_tokenSource;
    std::function<void()> m_onConnected;
    bool m_disposed = false;
};
