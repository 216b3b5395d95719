#pragma once

#include "core/http/request_error.h"
#include "core/json.h"
#include "core/waiter_queue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class SessionStorage;

// The base URL of this build: the OLVISTA_BASE_URL build setting, unchanged.
QUrl effectiveBaseUrl();

struct HttpTimeouts {
    // From the start of the request until it has been handed to a connection.
    std::chrono::milliseconds connect{10'000};
    // From the request being written until the answer is complete; restarted by every piece of
    // the answer that arrives, so a long answer that keeps flowing never expires.
    std::chrono::milliseconds receive{10'000};
};

// Marks travel with a request to the hooks and are never sent.
inline constexpr auto markIsRefresh = "is_refresh";
inline constexpr auto markRetried = "retried";

// A file sent as the only part of a multipart form.
struct UploadFile {
    QString fieldName;
    QString filePath;
};

struct HttpRequest {
    QByteArray method = QByteArrayLiteral("GET");
    // Percent-encoded path under the base URL, starting with "/".
    QString path;
    // Decoded names and values, encoded and sent in this order.
    QList<std::pair<QString, QString>> query;
    // Sent as "application/json" with its members in their stored order.
    std::optional<Json> json;
    // Replaces the JSON body with a multipart form when set.
    std::optional<UploadFile> upload;
    QVariantMap marks;

    bool marked(const char *mark) const { return marks.value(QLatin1String(mark)).toBool(); }
};

// The one client of the server's HTTP API. Every request carries the stored access token; a 401
// answer refreshes the token pair once for all requests failing meanwhile, stores it and repeats
// the request. Only the server's word ends the session: a refresh refused with 400, 401 or 403,
// or a repeat answered 401, empties the store and emits sessionRefused().
// Any other failure of the refresh or the repeat reaches the caller and keeps the session.
class HttpClient : public QObject {
    Q_OBJECT

public:
    HttpClient(SessionStorage &storage, QUrl baseUrl, HttpTimeouts timeouts = {},
               QObject *parent = nullptr);
    ~HttpClient() override;

    QUrl baseUrl() const { return m_baseUrl; }

    // Yields the answer of a status from 200 to 299; its body is null when the answer had none.
    // Throws RequestError for every failure of the request, and passes errors of the secure
    // store on unchanged. Requests still running when the client is destroyed fail as cancelled.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Requests wait from holdRequests() until releaseRequests(), before they read the session: a
    // start that has not yet confirmed the session it assumed sends nothing on its behalf. When
    // that session turns out not to be the stored one, cancelHeldRequests() ends them as
    // cancelled instead.
    void holdRequests();
    void releaseRequests();
    void cancelHeldRequests();

    // The access token to use in place of `rejectedToken`, which the server refused: the stored
    // one when it is newer, else a refreshed one, through the refresh the requests share and
    // under the same sign-out rules. None when there is no session to renew or the refresh
    // answer lacks a token. Throws the refresh's RequestError when it failed.
    QCoro::Task<std::optional<QString>> renewAccessToken(QString rejectedToken);

signals:
    // The server ended the session and the store is empty. Delivered later from the event loop,
    // once per sign-out, so a listener never runs in the middle of the step that signed out.
    void sessionRefused();

private:
    struct RefreshFlight;

    // Sets `sentToken` to the access token the request goes out with.
    QCoro::Task<HttpResponse> sendWithToken(HttpRequest request, QString &sentToken);
    QCoro::Task<HttpResponse> recover(HttpRequest request, RequestError failure, QString sentToken);
    // Refreshes the pair and stores it; none when the answer lacks a token or the session ended
    // meanwhile, else the new access token.
    QCoro::Task<std::optional<QString>> renew(QString refreshToken);
    QCoro::Task<Json> sharedRefresh(QString refreshToken);
    QCoro::Task<void> runRefresh(std::shared_ptr<RefreshFlight> flight);
    QCoro::Task<void> signOut();
    QNetworkReply *dispatch(const HttpRequest &request, const QString &accessToken);
    static void throwIfGone(const QPointer<HttpClient> &self);

    SessionStorage &m_storage;
    QUrl m_baseUrl;
    HttpTimeouts m_timeouts;
    QNetworkAccessManager *m_network;
    std::shared_ptr<RefreshFlight> m_refreshInFlight;
    // The last refresh that succeeded, with the refresh token it spent.
    std::shared_ptr<RefreshFlight> m_lastRefresh;
    bool m_closing = false;
    bool m_held = false;
    bool m_heldCancelled = false;
    WaiterQueue m_heldRequests;
};
