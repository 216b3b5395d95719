#include "core/ws_client.h"

#include "core/detached_task.h"
#include "core/logging.h"

#include <QWebSocket>

WsClient::WsClient(QUrl baseUrl, WsTimings timings, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)) {
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(timings.reconnectDelay);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this,
                     [this] { runDetached(this, reopen(), logWs()); });
    m_pingTimer.setInterval(timings.pingInterval);
    QObject::connect(&m_pingTimer, &QTimer::timeout, this, &WsClient::ping);
    m_pongTimer.setSingleShot(true);
    m_pongTimer.setInterval(timings.pongTimeout);
    QObject::connect(&m_pongTimer, &QTimer::timeout, this, &WsClient::dropSilentConnection);
}

WsClient::~WsClient() {
    dispose();
}

QUrl WsClient::connectionUrl(const QUrl &baseUrl, const QString &token) {
    const bool secure = baseUrl.scheme() == QLatin1String("https");
    QUrl url;
    url.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(baseUrl.host());
    url.setPort(baseUrl.port(secure ? 443 : 80));
    url.setPath(QStringLiteral("/ws"));
    url.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)));
    return url;
}

void WsClient::connect(QString token) {
    m_token = std::move(token);
    if (!m_disposed)
        open();
}

void WsClient::open() {
    if (!m_token)
        return;
    auto *channel = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_channel = channel;
    m_requestSent = false;
    m_handshakeDone = false;
    m_heldFrames.clear();
    // Listeners go on before opening, so a frame sent right after the handshake is not missed.
    QObject::connect(channel, &QWebSocket::connected, this, &WsClient::onHandshakeDone);
    QObject::connect(channel, &QWebSocket::textMessageReceived, this, &WsClient::onFrame);
    QObject::connect(channel, &QWebSocket::bytesWritten, this, [this] { m_requestSent = true; });
    QObject::connect(channel, &QWebSocket::pong, this, [this] { m_pongTimer.stop(); });
    QObject::connect(channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     &WsClient::onError);
    QObject::connect(channel, &QWebSocket::disconnected, this, &WsClient::scheduleReconnect);
    qCDebug(logWs) << "connecting to" << m_baseUrl.host() << "port" << m_baseUrl.port();
    channel->open(connectionUrl(m_baseUrl, *m_token));
}

QCoro::Task<void> WsClient::reopen() {
    if (m_tokenSource) {
        QPointer self(this);
        auto refused = std::exchange(m_refusedToken, std::nullopt);
        if (m_renewedThisOutage)
            refused.reset();
        const bool renewing = refused.has_value();
        std::optional<QString> token;
        try {
            token = co_await m_tokenSource(std::move(refused));
        } catch (...) {
            // An unreadable store or a failed refresh leaves the token as it was; the attempt
            // goes ahead, and a refusal asks for a renewal again.
            qCDebug(logWs) << "the token for the reconnect could not be had";
        }
        if (!self || m_disposed)
            co_return;
        if (token && !token->isEmpty()) {
            m_token = std::move(token);
            if (renewing)
                m_renewedThisOutage = true;
        }
    }
    open();
}

// The socket's own error text can quote the URL, and with it the token: the code alone.
void WsClient::onError(QAbstractSocket::SocketError error) {
    qCDebug(logWs) << "connection failed:" << error;
    // The socket reports an answer other than the upgrade as a refused connection; only the
    // request having gone out tells it from a port that refused.
    if (!m_handshakeDone && m_requestSent && error == QAbstractSocket::ConnectionRefusedError) {
        qCDebug(logWs) << "the server refused the handshake";
        m_refusedToken = m_token;
    }
    scheduleReconnect();
}

void WsClient::onHandshakeDone() {
    qCDebug(logWs) << "connected";
    m_handshakeDone = true;
    m_renewedThisOutage = false;
    m_pingTimer.start();
    // A send can end the connection at once, which releases the channel.
    for (const QString &frame : std::exchange(m_heldFrames, {})) {
        if (!m_channel)
            break;
        m_channel->sendTextMessage(frame);
    }
    if (!m_disposed && m_channel && m_onConnected)
        m_onConnected();
}

void WsClient::onFrame(const QString &text) {
    auto event = decodeWsEvent(text);
    if (!event) {
        qCDebug(logWs) << "a frame that is not an event was dropped," << text.size()
                       << "characters";
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, event = std::move(*event)] {
            if (!m_disposed)
                emit events(event);
        },
        Qt::QueuedConnection);
}

void WsClient::send(const Json &object) {
    if (!m_channel)
        return;
    const QString frame = toQt(object.dump());
    if (m_handshakeDone)
        m_channel->sendTextMessage(frame);
    else
        m_heldFrames.append(frame);
}

void WsClient::ping() {
    if (!m_channel || !m_handshakeDone)
        return;
    m_channel->ping();
    // A pong still awaited keeps its deadline: a later ping must not push it back.
    if (!m_pongTimer.isActive())
        m_pongTimer.start();
}

// A connection that answers nothing (a suspended machine, a changed network, a peer gone
// without a word) may never report its end: it is ended here, as a drop would be.
void WsClient::dropSilentConnection() {
    qCDebug(logWs) << "no pong within" << m_pongTimer.interval() << "ms; the connection is dead";
    if (QWebSocket *channel = m_channel) {
        QObject::disconnect(channel, nullptr, this, nullptr);
        channel->abort();
    }
    scheduleReconnect();
}

void WsClient::scheduleReconnect() {
    // Only the first report of an ended connection counts; the socket is not closed again.
    const bool wasUp = m_handshakeDone;
    releaseChannel();
    if (m_disposed || !m_token)
        return;
    qCDebug(logWs) << "connection ended; reconnecting in" << m_reconnectTimer.interval() << "ms";
    m_reconnectTimer.start();
    if (wasUp)
        emit connectionLost();
}

void WsClient::releaseChannel() {
    if (QWebSocket *channel = m_channel) {
        QObject::disconnect(channel, nullptr, this, nullptr);
        channel->deleteLater();
    }
    m_channel = nullptr;
    m_requestSent = false;
    m_handshakeDone = false;
    m_heldFrames.clear();
    m_pingTimer.stop();
    m_pongTimer.stop();
}

void WsClient::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_reconnectTimer.stop();
    if (QWebSocket *channel = m_channel) {
        QObject::disconnect(channel, nullptr, this, nullptr);
        // A close frame needs an open connection; one still being made is dropped instead.
        if (channel->state() == QAbstractSocket::ConnectedState)
            channel->close();
        else
            channel->abort();
    }
    releaseChannel();
}
