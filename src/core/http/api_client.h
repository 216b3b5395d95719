#pragma once

#include "core/chat_kind.h"
#include "core/http/http_client.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <optional>

// One operation per server endpoint. Each yields the decoded answer (an empty object or list
// for an empty body) or throws RequestError; nothing is interpreted here.
class ApiClient : public QObject {
    Q_OBJECT

public:
    explicit ApiClient(HttpClient &client, QObject *parent = nullptr);

    QCoro::Task<Json> requestCode(QString email, QString mode);
    QCoro::Task<Json> verifyCode(QString email, QString code);
    QCoro::Task<Json> me();
    QCoro::Task<Json> updateProfile(QString displayName, QString username);
    QCoro::Task<Json> addUsername(QString username);
    QCoro::Task<Json> searchUser(QString query);
    QCoro::Task<Json> listChats();
    QCoro::Task<Json> getChat(QString chatId);
    QCoro::Task<Json> createChat(QStringList memberIds, ChatKind kind,
                                 std::optional<QString> title = std::nullopt);
    QCoro::Task<Json> listMessages(QString chatId, std::optional<QString> before = std::nullopt);
    QCoro::Task<Json> sendMessage(QString chatId, QString text);
    QCoro::Task<Json> sendVoiceMessage(QString chatId, qint64 durationMs, QString mediaUrl);
    QCoro::Task<Json> uploadMedia(QString filePath);
    QCoro::Task<void> markChatRead(QString chatId);
    QCoro::Task<Json> billingStatus();
    QCoro::Task<Json> createPayment(QString plan);

    HttpClient &httpClient() const { return m_client; }

private:
    // None stands for a request that cannot be made; the task then fails as any request would.
    QCoro::Task<Json> sendForObject(std::optional<HttpRequest> request);
    QCoro::Task<Json> sendForList(std::optional<HttpRequest> request);
    QCoro::Task<void> sendForNothing(std::optional<HttpRequest> request);
    QCoro::Task<Json> post(QString path, Json body);

    HttpClient &m_client;
};
