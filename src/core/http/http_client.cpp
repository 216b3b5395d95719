#include "core/http/http_client.h"

#include "core/detached_task.h"
#include "core/logging.h"
#include "core/storage/session_storage.h"
#include "core/waiter_queue.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <exception>

QUrl effectiveBaseUrl() {
    return QUrl(QStringLiteral(OLVISTA_BASE_URL));
}

// The outcome of one refresh call, shared by every request that waits for it.
struct HttpClient::RefreshFlight {
    QString refreshToken;
    Json answer;
    std::exception_ptr failure;
    bool finished = false;
    // Waiters resume from the event loop, after the refresh has let go of the slot.
    WaiterQueue waiters;
};

namespace {

enum class Phase { connecting, sending, receiving };

struct ReplyClock {
    Phase phase = Phase::connecting;
    // The phase a failure came in: a failing reply still reports progress as it ends.
    std::optional<Phase> failedIn;
    bool expired = false;
};

// Runs the connect time-out until the request starts going out and the receive time-out once it
// is written; there is no time-out while a body is being sent.
std::shared_ptr<ReplyClock> watch(QNetworkReply *reply, HttpTimeouts timeouts) {
    auto clock = std::make_shared<ReplyClock>();
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, clock] {
        clock->expired = true;
        reply->abort();
    });
    // Aborting an expired reply reports progress too; that must not change the phase it expired in.
    const auto receiving = [timer, clock, timeouts] {
        if (clock->expired)
            return;
        clock->phase = Phase::receiving;
        timer->start(timeouts.receive);
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer,
                     [timer, clock, receiving](qint64 sent, qint64 total) {
                         if (clock->expired || sent <= 0)
                             return;
                         // A fully written body means the request is out, even without requestSent.
                         if (sent == total) {
                             receiving();
                         } else if (clock->phase == Phase::connecting) {
                             clock->phase = Phase::sending;
                             timer->stop();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::errorOccurred, timer, [clock] {
        if (!clock->failedIn)
            clock->failedIn = clock->phase;
    });
    QObject::connect(reply, &QNetworkReply::requestSent, timer, receiving);
    // An answer arriving proves the request went out even where no requestSent was reported.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, receiving);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, receiving);
    timer->start(timeouts.connect);
    return clock;
}

RequestErrorKind kindOf(QNetworkReply::NetworkError error, Phase phase) {
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return RequestErrorKind::cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return RequestErrorKind::badCertificate;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return phase == Phase::receiving ? RequestErrorKind::receiveTimeout
                                         : RequestErrorKind::connectTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return RequestErrorKind::connectionError;
    default:
        return RequestErrorKind::other;
    }
}

// Failures of a request that had not started going out, whose connection was never made. A closed
// connection is not one: the server may have read the request before it closed.
bool neverSent(QNetworkReply::NetworkError error, Phase phase) {
    if (phase != Phase::connecting)
        return false;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    // What an unreachable network is reported as.
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

HttpResponse outcomeOf(QNetworkReply &reply, const ReplyClock &clock, HttpTimeouts timeouts) {
    if (clock.expired) {
        if (clock.phase == Phase::receiving) {
            throw RequestError{RequestErrorKind::receiveTimeout,
                               QCoreApplication::translate("HttpClient", "No answer within %1 ms")
                                   .arg(timeouts.receive.count()),
                               std::nullopt};
        }
        throw RequestError{RequestErrorKind::connectTimeout,
                           QCoreApplication::translate("HttpClient", "No connection within %1 ms")
                               .arg(timeouts.connect.count()),
                           std::nullopt, true};
    }
    const auto error = reply.error();
    const auto status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes below 100 are failures of the connection itself; the rest stand for a status.
    if (error != QNetworkReply::NoError && (error < 100 || !status.isValid()))
        throw RequestError{kindOf(error, clock.phase), reply.errorString(), std::nullopt,
                           neverSent(error, clock.failedIn.value_or(clock.phase))};
    if (!status.isValid()) {
        throw RequestError{
            RequestErrorKind::other,
            QCoreApplication::translate("HttpClient", "The answer carried no status"),
            std::nullopt};
    }
    const int code = status.toInt();
    const auto bytes = reply.readAll();
    const auto body = decodeBody(bytes);
    if (code < 200 || code > 299) {
        // A refusal that is not JSON (a proxy's page, say) keeps its text so callers can show it.
        const auto message =
            error != QNetworkReply::NoError
                ? reply.errorString()
                : QCoreApplication::translate("HttpClient", "The server answered with status %1")
                      .arg(code);
        throw RequestError{
            RequestErrorKind::badStatus, message,
            HttpResponse{code, body.value_or(Json(QString::fromUtf8(bytes).toStdString()))}};
    }
    if (!body) {
        throw RequestError{
            RequestErrorKind::other,
            QCoreApplication::translate("HttpClient", "The answer is not valid JSON"),
            std::nullopt};
    }
    return HttpResponse{code, *body};
}

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

QCoro::Task<HttpResponse> completion(QNetworkReply *reply, HttpTimeouts timeouts) {
    const std::unique_ptr<QNetworkReply, DeleteLater> owned(reply);
    const auto clock = watch(reply, timeouts);
    co_await reply;
    co_return outcomeOf(*reply, *clock, timeouts);
}

QUrl urlFor(const QUrl &baseUrl, const HttpRequest &request) {
    QUrl url = baseUrl;
    auto basePath = baseUrl.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + request.path, QUrl::TolerantMode);
    QStringList query;
    for (const auto &[name, value] : request.query) {
        query.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' +
                                         QUrl::toPercentEncoding(value)));
    }
    url.setQuery(query.isEmpty() ? QString() : query.join(QLatin1Char('&')), QUrl::TolerantMode);
    return url;
}

// Quotes and line breaks would end the header parameter early.
QString headerSafe(QString fileName) {
    return fileName.replace(QLatin1Char('"'), QLatin1String("%22"))
        .replace(QLatin1Char('\r'), QLatin1String("%0D"))
        .replace(QLatin1Char('\n'), QLatin1String("%0A"));
}

std::unique_ptr<QHttpMultiPart> formFor(const UploadFile &upload) {
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    auto *file = new QFile(upload.filePath, form.get());
    if (!file->open(QIODevice::ReadOnly))
        throw RequestError{RequestErrorKind::other, file->errorString(), std::nullopt};

    const auto fileName = QFileInfo(upload.filePath).fileName();
    const auto type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                       .arg(headerSafe(upload.fieldName), headerSafe(fileName)));
    part.setHeader(QNetworkRequest::ContentTypeHeader,
                   type.isDefault() ? QStringLiteral("application/octet-stream") : type.name());
    part.setBodyDevice(file);
    form->append(part);
    return form;
}

bool isUnauthorized(const RequestError &error) {
    return error.response && error.response->status == 401;
}

// The server's word that the refresh token is no good; anything else may pass.
bool refusesSession(const RequestError &error) {
    if (error.kind != RequestErrorKind::badStatus || !error.response)
        return false;
    const int status = error.response->status;
    return status == 400 || status == 401 || status == 403;
}

// Built outside the coroutine: g++ 12 mishandles braced lists inside coroutine bodies.
HttpRequest refreshRequest(const QString &refreshToken) {
    HttpRequest request{.method = QByteArrayLiteral("POST"),
                        .path = QStringLiteral("/api/v1/auth/refresh"),
                        .json = Json{{"refresh_token", toStd(refreshToken)}}};
    request.marks.insert(QLatin1String(markIsRefresh), true);
    return request;
}

} // namespace

HttpClient::HttpClient(SessionStorage &storage, QUrl baseUrl, HttpTimeouts timeouts,
                       QObject *parent)
    : QObject(parent), m_storage(storage), m_baseUrl(std::move(baseUrl)), m_timeouts(timeouts),
      m_network(new QNetworkAccessManager(this)) {}

// Requests still waiting finish as cancelled now rather than hang on a reply that is gone.
HttpClient::~HttpClient() {
    m_closing = true;
    m_heldRequests.close();
    const auto flight = m_refreshInFlight;
    for (auto *reply : m_network->findChildren<QNetworkReply *>())
        reply->abort();
    // The refresh's waiters would otherwise resume on a later turn that may never come.
    if (flight)
        flight->waiters.close();
}

void HttpClient::throwIfGone(const QPointer<HttpClient> &self) {
    // Read once: the optimiser cannot see that two reads of a QPointer agree.
    const HttpClient *client = self.data();
    if (!client || client->m_closing) {
        throw RequestError{RequestErrorKind::cancelled, tr("The HTTP client was closed"),
                           std::nullopt};
    }
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    std::optional<RequestError> failure;
    QString sentToken;
    try {
        co_return co_await sendWithToken(request, sentToken);
    } catch (const RequestError &error) {
        failure = error;
    }
    // The path only: the query may hold what the user searched for.
    qCDebug(logHttp).noquote() << request.method << request.path << "failed:" << logText(*failure);
    co_return co_await recover(std::move(request), std::move(*failure), std::move(sentToken));
}

void HttpClient::holdRequests() {
    m_held = true;
    m_heldCancelled = false;
}

void HttpClient::releaseRequests() {
    m_held = false;
    m_heldRequests.releaseAll();
}

void HttpClient::cancelHeldRequests() {
    if (!m_held)
        return;
    m_held = false;
    m_heldCancelled = true;
    m_heldRequests.releaseAll();
}

QCoro::Task<HttpResponse> HttpClient::sendWithToken(HttpRequest request, QString &sentToken) {
    QPointer self(this);
    if (m_held) {
        try {
            co_await m_heldRequests.wait();
        } catch (const WaitAbandoned &) {
            // The client closed while the request waited; throwIfGone says so.
        }
        throwIfGone(self);
        if (m_heldCancelled)
            throw RequestError{RequestErrorKind::cancelled,
                               tr("The request was made for a session that is not stored"),
                               std::nullopt};
    }
    const auto accessToken = co_await m_storage.accessToken();
    throwIfGone(self);
    sentToken = accessToken.value_or(QString());
    auto *reply = dispatch(request, sentToken);
    co_return co_await completion(reply, m_timeouts);
}

QCoro::Task<HttpResponse> HttpClient::recover(HttpRequest request, RequestError failure,
                                              QString sentToken) {
    if (!isUnauthorized(failure) || request.marked(markRetried) || request.marked(markIsRefresh))
        throw failure;

    QPointer self(this);
    std::optional<QString> renewed;
    std::optional<RequestError> refreshFailure;
    try {
        renewed = co_await renewAccessToken(sentToken);
    } catch (const RequestError &error) {
        refreshFailure = error;
    }
    throwIfGone(self);
    // A refused refresh has signed out: the caller learns it from the first 401. Any other
    // failure says why the session could not be renewed this time.
    if (refreshFailure)
        throw refusesSession(*refreshFailure) ? failure : *refreshFailure;
    if (!renewed)
        throw failure;

    request.marks.insert(QLatin1String(markRetried), true);
    std::optional<RequestError> repeatFailure;
    try {
        co_return co_await send(std::move(request));
    } catch (const RequestError &error) {
        qCDebug(logHttp) << "the repeated request failed:" << logText(error);
        repeatFailure = error;
    }
    throwIfGone(self);
    // A 404, a conflict or a time-out is the repeat's own answer; only a new token refused
    // again ends the session.
    if (!isUnauthorized(*repeatFailure))
        throw *repeatFailure;
    co_await signOut();
    throw failure;
}

QCoro::Task<std::optional<QString>> HttpClient::renewAccessToken(QString rejectedToken) {
    QPointer self(this);
    const auto session = co_await m_storage.load();
    throwIfGone(self);
    if (!session || session->refreshToken.isEmpty())
        co_return std::nullopt;
    // A pair renewed since the token was sent is simply used: refreshing again would spend the
    // new refresh token for nothing, or the old one a second time.
    if (session->accessToken != rejectedToken)
        co_return session->accessToken;

    std::optional<QString> renewed;
    std::optional<RequestError> refreshFailure;
    try {
        renewed = co_await renew(session->refreshToken);
    } catch (const RequestError &error) {
        qCDebug(logHttp) << "the token refresh failed:" << logText(error);
        refreshFailure = error;
    }
    throwIfGone(self);
    if (!refreshFailure)
        co_return renewed;
    if (refusesSession(*refreshFailure))
        co_await signOut();
    throw *refreshFailure;
}

QCoro::Task<std::optional<QString>> HttpClient::renew(QString refreshToken) {
    qCDebug(logHttp) << "refreshing the token pair";
    QPointer self(this);
    const Json answer = co_await sharedRefresh(refreshToken);
    throwIfGone(self);
    // A token that is not text counts as absent, like a missing one.
    const auto accessToken = stringMember(answer, "access_token");
    const auto newRefreshToken = stringMember(answer, "refresh_token");
    if (!accessToken || !newRefreshToken) {
        qCDebug(logHttp) << "the refresh answer lacks a token; nothing is stored";
        co_return std::nullopt;
    }
    const bool stored =
        co_await m_storage.saveRenewedTokens(refreshToken, *accessToken, *newRefreshToken);
    throwIfGone(self);
    if (!stored) {
        qCDebug(logHttp) << "the session ended while it was refreshed; nothing is stored";
        co_return std::nullopt;
    }
    co_return accessToken;
}

QCoro::Task<Json> HttpClient::sharedRefresh(QString refreshToken) {
    auto flight = m_refreshInFlight;
    // A refresh token is good for one call: a request that read it before the pair it bought
    // was stored takes that call's outcome.
    if (!flight && m_lastRefresh && m_lastRefresh->refreshToken == refreshToken)
        flight = m_lastRefresh;
    if (!flight) {
        flight = std::make_shared<RefreshFlight>();
        flight->refreshToken = refreshToken;
        m_refreshInFlight = flight;
        // Runs to its end even if the request that started it is abandoned.
        runDetached(this, runRefresh(flight), logHttp());
    }
    if (!flight->finished) {
        try {
            co_await flight->waiters.wait();
        } catch (const WaitAbandoned &) {
            // The client closed before the refresh ended; the caller finds it closed.
        }
    }
    if (flight->failure)
        std::rethrow_exception(flight->failure);
    // A copy for each waiter: the task library moves from any non-const value co_returned.
    co_return Json(flight->answer);
}

QCoro::Task<void> HttpClient::runRefresh(std::shared_ptr<RefreshFlight> flight) {
    QPointer self(this);
    try {
        const auto response = co_await send(refreshRequest(flight->refreshToken));
        flight->answer = response.body.is_null() ? Json::object() : response.body;
    } catch (...) {
        flight->failure = std::current_exception();
    }
    if (HttpClient *client = self.data(); client && client->m_refreshInFlight == flight) {
        client->m_refreshInFlight.reset();
        // A failed refresh is not handed on: the next request that needs one tries again.
        if (!flight->failure)
            client->m_lastRefresh = flight;
    }
    flight->finished = true;
    flight->waiters.releaseAll();
}

// Emits even when the store cannot be emptied: the user is signed out either way.
QCoro::Task<void> HttpClient::signOut() {
    std::exception_ptr storeFailure;
    try {
        co_await m_storage.clear();
    } catch (const SecureStoreError &error) {
        qCDebug(logHttp) << "the store could not be emptied at sign-out:" << error.what();
        storeFailure = std::current_exception();
    }
    qCDebug(logHttp) << "signing out: the server refused the session";
    QMetaObject::invokeMethod(this, &HttpClient::sessionRefused, Qt::QueuedConnection);
    if (storeFailure)
        std::rethrow_exception(storeFailure);
}

QNetworkReply *HttpClient::dispatch(const HttpRequest &request, const QString &accessToken) {
    QNetworkRequest out(urlFor(m_baseUrl, request));
    // Qt 6.4.2's HTTP/2 decodes header sizes that can overflow (CVE-2023-51714), and the
    // packaged build lacks the fix: HTTP/1.1 only.
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (!accessToken.isEmpty())
        out.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    if (request.upload) {
        auto form = formFor(*request.upload);
        auto *reply = m_network->sendCustomRequest(out, request.method, form.get());
        form.release()->setParent(reply);
        return reply;
    }
    // A body-less request goes without any body: an empty one would hide when it was sent.
    if (!request.json)
        return m_network->sendCustomRequest(out, request.method);
    out.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return m_network->sendCustomRequest(out, request.method,
                                        QByteArray::fromStdString(request.json->dump()));
}
