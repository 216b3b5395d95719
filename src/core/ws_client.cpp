#include "ws_client.h"

#include "core/logging.h"

#include <QWebSocket>

WsClient::WsClient(QUrl baseUrl, std::chrono::milliseconds reconnectDelay, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)) {
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(reconnectDelay);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this,
                     [this] { QCoro::connect(reopen(), this, [] {}); });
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
    m_handshakeDone = false;
    m_heldFrames.clear();
    // Listeners go on before opening, so a frame sent right after the handshake is not missed.
    QObject::connect(channel, &QWebSocket::connected, this, &WsClient::onHandshakeDone);
    QObject::connect(channel, &QWebSocket::textMessageReceived, this, &WsClient::onFrame);
    // The socket's own error text can quote the URL, and with it the token: the code alone.
    QObject::connect(channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError error) {
                         qCDebug(logWs) << "connection failed:" << error;
                         scheduleReconnect();
                     });
    QObject::connect(channel, &QWebSocket::disconnected, this, &WsClient::scheduleReconnect);
    qCDebug(logWs) << "connecting to" << m_baseUrl.host() << "port" << m_baseUrl.port();
    channel->open(connectionUrl(m_baseUrl, *m_token));
}

QCoro::Task<void> WsClient::reopen() {
    if (m_tokenSource) {
        QPointer self(this);
        std::optional<QString> token;
        try {
            token = co_await m_tokenSource();
        } catch (...) {
            // An unreadable store leaves the token as it was; the attempt goes ahead.
            qCDebug(logWs) << "the token for the reconnect could not be read";
        }
        if (!self || m_disposed)
            co_return;
        if (token && !token->isEmpty())
            m_token = std::move(token);
    }
    open();
}

void WsClient::onHandshakeDone() {
    qCDebug(logWs) << "connected";
    m_handshakeDone = true;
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
    m_handshakeDone = false;
    m_heldFrames.clear();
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
