/*
 * Keeps open WebSocket connections and delivers chat events to the ones subscribed. accept()
 * checks the token and registers the socket, onFrame() handles what the client sends, publish()
 * fans an event out, and drop() cleans up on disconnect. Subscriptions are held twice, as the
 * chats of each connection and as the sockets of each chat, and subscribe() and drop() must keep
 * the two in step. Signals of an accepted socket arrive on the hub, which is also its parent.
 */
#include "ws_hub.h"

#include "api_error.h"
#include "chat_store.h"
#include "tokens.h"

#include <QUrlQuery>
#include <QWebSocket>

namespace olvista::server {

namespace {

// Applies to single frames and to whole messages, so splitting a message into frames does not get
// past it.
constexpr qint64 kMaxFrame = 64 * 1024;

QString frame(const char *type, const Json &payload) {
    return qs(Json{{"type", type}, {"payload", payload}}.dump());
}

QString errorFrame(const QString &message) {
    return frame("error", Json{{"message", ss(message)}});
}

} // namespace

WsHub::WsHub(Db &db, TokenStore &tokens, QObject *parent)
    : QObject(parent), m_db(db), m_tokens(tokens) {}

WsHub::~WsHub() {
    // The sockets are children of this object; forget them before they go.
    const QList<QWebSocket *> sockets = m_connections.keys();
    // Otherwise a socket closing while the QObject base deletes its children could still reach
    // drop(), after the two maps have been destroyed.
    for (QWebSocket *socket : sockets)
        socket->disconnect(this);
}

void WsHub::accept(std::unique_ptr<QWebSocket> owned) {
    // From here the hub owns the socket as its QObject parent, so each way out must end in
    // deleteLater() or leave it to the hub's destructor.
    QWebSocket *socket = owned.release();
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(kMaxFrame);
    socket->setMaxAllowedIncomingMessageSize(kMaxFrame);
    QString userId;
    // The token comes in the URL's query. A refused socket is never added to the maps and has no
    // handlers connected yet, so closing it does not run drop().
    try {
        userId = m_tokens.userForAccess(
            QUrlQuery(socket->requestUrl())
                .queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
    } catch (const ApiError &) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid token"));
        socket->deleteLater();
        return;
    }
    // Registered before the signals are connected, so a handler finds the connection's user.
    m_connections.insert(socket, Connection{userId, {}});
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { onFrame(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [socket](const QByteArray &) {
        socket->sendTextMessage(errorFrame(QStringLiteral("Frames must be JSON text")));
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
}

void WsHub::publish(const QString &chatId, const char *type, const Json &payload,
                    const QString &exceptUserId) {
    const auto subscribers = m_subscribers.constFind(chatId);
    // Returns before the JSON is built when nobody listens to the chat.
    if (subscribers == m_subscribers.constEnd())
        return;
    const QString text = frame(type, payload);
    // A copy: a send may end a connection, and its removal must not disturb this loop.
    const QSet<QWebSocket *> targets = *subscribers;
    for (QWebSocket *socket : targets) {
        // An empty exceptUserId excludes nobody. A socket dropped during the loop yields a default
        // Connection here, and its pointer stays valid because drop() frees it with deleteLater().
        if (exceptUserId.isEmpty() || m_connections.value(socket).userId != exceptUserId)
            socket->sendTextMessage(text);
    }
}

void WsHub::onFrame(QWebSocket *socket, const QString &text) {
    // With exceptions turned off, malformed text gives a discarded value, which the next check
    // catches.
    const Json message = Json::parse(text.toStdString(), nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        socket->sendTextMessage(errorFrame(QStringLiteral("Frames must be JSON objects")));
        return;
    }
    try {
        const QString type = requireString(message, "type");
        const QString chatId = requireString(message, "chat_id");
        if (type == QLatin1String("subscribe")) {
            subscribe(socket, chatId);
        } else if (type == QLatin1String("typing")) {
            const auto payload = message.find("payload");
            if (payload != message.end() && !payload->is_object() && !payload->is_null())
                throw ApiError(400, QStringLiteral("\"payload\" must be an object"));
            // A missing or null payload, or one without is_typing, counts as not typing.
            const bool isTyping = payload == message.end() || payload->is_null()
                                      ? false
                                      : optionalBool(*payload, "is_typing").value_or(false);
            relayTyping(socket, chatId, isTyping);
        } else {
            throw ApiError(400, QStringLiteral("Unknown frame type"));
        }
    } catch (const ApiError &error) {
        // Errors are answered with a frame and the connection stays open. Nothing derived from
        // std::exception may leave this slot, as Qt does not support exceptions passing through
        // its signal handling.
        socket->sendTextMessage(errorFrame(error.message()));
    } catch (const std::exception &) {
        socket->sendTextMessage(errorFrame(QStringLiteral("Internal server error")));
    }
}

void WsHub::subscribe(QWebSocket *socket, const QString &chatId) {
    Connection &connection = m_connections[socket];
    // Throws for someone who is not a member, so it must come before either map changes.
    requireMember(m_db, chatId, connection.userId);
    connection.chats.insert(chatId);
    // Both containers are sets, so subscribing twice adds nothing and is simply confirmed again.
    m_subscribers[chatId].insert(socket);
    socket->sendTextMessage(frame("subscribed", Json{{"chat_id", ss(chatId)}}));
}

void WsHub::relayTyping(QWebSocket *socket, const QString &chatId, bool isTyping) {
    const Connection &connection = m_connections[socket];
    if (!connection.chats.contains(chatId))
        throw ApiError(403, QStringLiteral("Subscribe to the chat first"));
    // Leaves out the sender by user and not by socket, so their other devices do not get the event
    // either.
    publish(
        chatId, "typing",
        Json{{"chat_id", ss(chatId)}, {"user_id", ss(connection.userId)}, {"is_typing", isTyping}},
        connection.userId);
}

void WsHub::drop(QWebSocket *socket) {
    // Takes the entry out of the map and keeps a copy, whose chats name exactly the subscriber
    // sets to clean.
    const Connection connection = m_connections.take(socket);
    for (const QString &chatId : connection.chats) {
        auto subscribers = m_subscribers.find(chatId);
        if (subscribers == m_subscribers.end())
            continue;
        subscribers->remove(socket);
        // Empty sets are erased, so the map holds only chats with at least one subscriber.
        if (subscribers->isEmpty())
            m_subscribers.erase(subscribers);
    }
    socket->deleteLater();
}

} // namespace olvista::server
