#pragma once

#include "core/json.h"
#include "core/ws_event.h"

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

// The live-event connection of one conversation. It reopens the connection a fixed delay after
// every drop or failed attempt for as long as it lives; nothing is reported to the owner.
class WsClient : public QObject {
    Q_OBJECT

public:
    // Yields the access token to use for the next attempt, or none to keep the current one.
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit WsClient(QUrl baseUrl,
                      std::chrono::milliseconds reconnectDelay = std::chrono::seconds(3),
                      QObject *parent = nullptr);
    ~WsClient() override;

    // "ws"/"wss" on the base URL's host and port (the scheme's default when it names none),
    // path "/ws", the token as the only query parameter.
    static QUrl connectionUrl(const QUrl &baseUrl, const QString &token);

    // Run after every completed handshake while the client is not disposed.
    void setOnConnected(std::function<void()> callback) { m_onConnected = std::move(callback); }
    // Asked before every reconnect attempt, so a token refreshed since the first attempt is
    // used; the first attempt uses the token given to connect().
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
    void scheduleReconnect();
    void releaseChannel();

    QUrl m_baseUrl;
    QPointer<QWebSocket> m_channel;
    bool m_handshakeDone = false;
    QList<QString> m_heldFrames;
    QTimer m_reconnectTimer;
    std::optional<QString> m_token;
    TokenSource m_tokenSource;
    std::function<void()> m_onConnected;
    bool m_disposed = false;
};
