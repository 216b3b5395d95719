/*
 * Builds an HttpRequest for each server operation and hands it to the shared HttpClient through
 * one of three senders, which differ in what they make of an empty answer. Paths that hold a chat
 * id come from chatRequest, which yields none for an id that cannot be sent; the sender turns that
 * into a RequestError. The public methods are plain functions that return the sender's task, so
 * the request is complete before any waiting starts. The client is held by reference and must
 * outlive this object.
 */
#include "core/http/api_client.h"

#include <QCoreApplication>

namespace {

using Query = QList<std::pair<QString, QString>>;

// A chat id is one path segment whatever it holds. QUrl turns "%2E" back into ".", so the ids
// that would read as the chat collection or its parent cannot be sent at all.
std::optional<HttpRequest> chatRequest(const char *method, const QString &chatId, const char *rest,
                                       Query query = {}, std::optional<Json> json = std::nullopt) {
    if (chatId.isEmpty() || chatId == QLatin1String(".") || chatId == QLatin1String(".."))
        return std::nullopt;
    // Percent-encoding keeps a slash in the id from starting a new segment: "a/b" with "/messages"
    // gives "/chats/a%2Fb/messages".
    return HttpRequest{.method = method,
                       .path = QLatin1String("/chats/") +
                               QString::fromLatin1(QUrl::toPercentEncoding(chatId)) +
                               QLatin1String(rest),
                       .query = std::move(query),
                       .json = std::move(json)};
}

// Called inside the sender coroutines, so the exception is stored in their task and reaches the
// caller at co_await, not out of the call that built the request.
void requireUsable(const std::optional<HttpRequest> &request) {
    if (!request) {
        throw RequestError{RequestErrorKind::other,
                           QCoreApplication::translate("ApiClient", "Not a usable chat id"),
                           std::nullopt};
    }
}

// Leaves the method at HttpRequest's own default, so a change to that default changes each request
// built here.
HttpRequest getRequest(const char *path, Query query = {}) {
    return HttpRequest{.path = QLatin1String(path), .query = std::move(query)};
}

// Starting from an explicit array makes an empty list go out as [], where a default-built Json
// would be null.
Json texts(const QStringList &values) {
    auto list = Json::array();
    for (const auto &value : values)
        list.push_back(toStd(value));
    return list;
}

} // namespace

ApiClient::ApiClient(HttpClient &client, QObject *parent) : QObject(parent), m_client(client) {}

QCoro::Task<Json> ApiClient::sendForObject(std::optional<HttpRequest> request) {
    requireUsable(request);
    const auto response = co_await m_client.send(std::move(*request));
    // Only null is replaced. A body of another type, an array say, is passed on as it came, so the
    // caller still has to check what it got.
    co_return response.body.is_null() ? Json::object() : response.body;
}

QCoro::Task<Json> ApiClient::sendForList(std::optional<HttpRequest> request) {
    requireUsable(request);
    const auto response = co_await m_client.send(std::move(*request));
    co_return response.body.is_null() ? Json::array() : response.body;
}

// Drops the answer, but a bad status or a body that is not valid JSON still fails the task,
// because HttpClient checks both before it returns.
QCoro::Task<void> ApiClient::sendForNothing(std::optional<HttpRequest> request) {
    requireUsable(request);
    co_await m_client.send(std::move(*request));
}

QCoro::Task<Json> ApiClient::post(QString path, Json body) {
    return sendForObject(HttpRequest{
        .method = QByteArrayLiteral("POST"), .path = std::move(path), .json = std::move(body)});
}

QCoro::Task<Json> ApiClient::requestCode(QString email, QString mode) {
    return post(QStringLiteral("/api/v1/auth/request-code"),
                Json{{"email", toStd(email)}, {"mode", toStd(mode)}});
}

QCoro::Task<Json> ApiClient::verifyCode(QString email, QString code) {
    return post(QStringLiteral("/api/v1/auth/verify-code"),
                Json{{"email", toStd(email)}, {"code", toStd(code)}});
}

QCoro::Task<Json> ApiClient::me() {
    return sendForObject(getRequest("/api/v1/users/me"));
}

QCoro::Task<Json> ApiClient::updateProfile(QString displayName, QString username) {
    return sendForObject(HttpRequest{
        .method = QByteArrayLiteral("PATCH"),
        .path = QStringLiteral("/api/v1/users/me"),
        .json = Json{{"display_name", toStd(displayName)}, {"username", toStd(username)}}});
}

QCoro::Task<Json> ApiClient::addUsername(QString username) {
    return post(QStringLiteral("/api/v1/users/usernames"), Json{{"username", toStd(username)}});
}

// The text goes in unencoded because HttpClient percent-encodes names and values: "a&b" is sent as
// q=a%26b. Encoding it here as well would encode it twice.
QCoro::Task<Json> ApiClient::searchUser(QString query) {
    return sendForObject(getRequest("/api/v1/users/search", {{QStringLiteral("q"), query}}));
}

QCoro::Task<Json> ApiClient::listChats() {
    return sendForList(getRequest("/chats"));
}

QCoro::Task<Json> ApiClient::getChat(QString chatId) {
    return sendForObject(chatRequest("GET", chatId, ""));
}

QCoro::Task<Json> ApiClient::createChat(QStringList memberIds, ChatKind kind,
                                        std::optional<QString> title) {
    Json body{{"type", toStd(wireName(kind))}, {"member_ids", texts(memberIds)}};
    // An empty title counts as none: the member is left out instead of being sent as "".
    if (title && !title->isEmpty())
        body["title"] = toStd(*title);
    return post(QStringLiteral("/chats"), std::move(body));
}

QCoro::Task<Json> ApiClient::listMessages(QString chatId, std::optional<QString> before) {
    Query query;
    // An empty id is treated like a missing one, leaving just limit=50; with "m7" the query
    // becomes before=m7&limit=50.
    if (before && !before->isEmpty())
        query.append({QStringLiteral("before"), *before});
    query.append({QStringLiteral("limit"), QStringLiteral("50")});
    return sendForList(chatRequest("GET", chatId, "/messages", std::move(query)));
}

QCoro::Task<Json> ApiClient::sendMessage(QString chatId, QString text) {
    return sendForObject(
        chatRequest("POST", chatId, "/messages", {}, Json{{"content", toStd(text)}}));
}

QCoro::Task<Json> ApiClient::sendVoiceMessage(QString chatId, qint64 durationMs, QString mediaUrl) {
    // The duration is sent as a JSON number in milliseconds, 1500 for a second and a half, and the
    // content as an empty text.
    return sendForObject(chatRequest("POST", chatId, "/messages", {},
                                     Json{{"content", ""},
                                          {"type", "voice"},
                                          {"media_url", toStd(mediaUrl)},
                                          {"media_duration", durationMs}}));
}

// Only the path is stored here. HttpClient opens the file when it dispatches the request, and
// again if it repeats it after a 401, so the file must stay readable until the task ends; one that
// cannot be opened fails the task with a RequestError.
QCoro::Task<Json> ApiClient::uploadMedia(QString filePath) {
    return sendForObject(HttpRequest{.method = QByteArrayLiteral("POST"),
                                     .path = QStringLiteral("/api/v1/media"),
                                     .upload = UploadFile{QStringLiteral("file"), filePath}});
}

QCoro::Task<void> ApiClient::markChatRead(QString chatId) {
    return sendForNothing(chatRequest("PUT", chatId, "/read"));
}

QCoro::Task<Json> ApiClient::billingStatus() {
    return sendForObject(getRequest("/api/v1/billing/status"));
}

QCoro::Task<Json> ApiClient::createPayment(QString plan) {
    return post(QStringLiteral("/api/v1/billing/payment"), Json{{"plan", toStd(plan)}});
}
