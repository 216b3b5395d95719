#pragma once

#include "json_util.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <memory>

class QWebSocket;

namespace olvista::server {

class Db;
class TokenStore;

// Live connections and their chat subscriptions. A connection is bound to the user of the
// token it opened with; it may subscribe only to chats that user is a member of.
class WsHub : public QObject {
    Q_OBJECT

public:
    WsHub(Db &db, TokenStore &tokens, QObject *parent = nullptr);
    ~WsHub() override;

    void accept(std::unique_ptr<QWebSocket> socket);
    // Sends {"type": type, "payload": payload} to every subscriber of the chat.
    void publish(const QString &chatId, const char *type, const Json &payload,
                 const QString &exceptUserId = {});

private:
    struct Connection {
        QString userId;
        QSet<QString> chats;
    };

    void onFrame(QWebSocket *socket, const QString &text);
    void subscribe(QWebSocket *socket, const QString &chatId);
    void relayTyping(QWebSocket *socket, const QString &chatId, bool isTyping);
    void drop(QWebSocket *socket);

    Db &m_db;
    TokenStore &m_tokens;
    QHash<QWebSocket *, Connection> m_connections;
    QHash<QString, QSet<QWebSocket *>> m_subscribers;
};

} // namespace olvista::server
