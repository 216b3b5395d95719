/*
 * Takes each HTTP request from Qt, decides whether it is a WebSocket upgrade or a routed call, and
 * writes the answer. A routed call passes route matching, the body limit and, for user routes, the
 * token check before its handler runs; exceptions from the last three become JSON errors. Upgrades
 * are accepted or turned down here, and those turned down continue in missingHandler(). Every
 * written answer goes through respond(), which also logs it.
 */
#include "http_front.h"

#include "api_error.h"
#include "json_util.h"
#include "router.h"
#include "tokens.h"

#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QUrlQuery>
#include <cstdio>

namespace olvista::server {

namespace {

bool isWebSocketUpgrade(const QHttpServerRequest &request) {
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

// splitPath() drops empty segments and the query, so "/ws", "/ws/" and "/ws?token=x" all count as
// the socket path.
bool isSocketPath(const QHttpServerRequest &request) {
    return Router::splitPath(request.url()) == QStringList{QStringLiteral("ws")};
}

// The scheme is compared without regard to case, and 7 is the length of "Bearer " with its space.
// Because the header is trimmed first, a bare "Bearer " shrinks to 6 characters and yields an
// empty token, just like a missing header.
QString bearerToken(const QHttpServerRequest &request) {
    const QByteArray header = request.value("authorization").trimmed();
    if (header.size() < 7 || qstrnicmp(header.constData(), "Bearer ", 7) != 0)
        return {};
    return QString::fromLatin1(header.mid(7).trimmed());
}

// The enum key is spelled like "Get", so it is upper-cased to "GET" for the log.
QByteArray methodName(QHttpServerRequest::Method method) {
    return QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method)))
        .toUpper();
}

} // namespace

HttpFront::HttpFront(const Router &router, TokenStore &tokens, QObject *parent)
    : QAbstractHttpServer(parent), m_router(router), m_tokens(tokens) {}

// Returning true tells Qt that the request is dealt with, either answered or cleared for an
// upgrade; returning false hands it to missingHandler().
bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    // Replies and events are small; waiting to coalesce them only adds latency.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (isWebSocketUpgrade(request)) {
        // Returning false sends the upgrade to missingHandler, which refuses it with a 401.
        if (!isSocketPath(request))
            return false;
        // The token travels in the query because browser WebSocket clients cannot set an
        // Authorization header. The user id is not kept: the call matters for its ApiError when
        // the token is refused.
        try {
            m_tokens.userForAccess(
                QUrlQuery(request.url())
                    .queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
        } catch (const ApiError &) {
            return false;
        }
        // An accepted upgrade does not pass through respond(), so it is logged here, as a fixed
        // text that leaves the token out.
        std::fprintf(stderr, "GET /ws 101\n");
        return true;
    }

    const QString path = request.url().path();
    // A request without the upgrade header gets 426 whatever its method, before the router is
    // asked.
    if (isSocketPath(request)) {
        respond(request, socket, 426, "application/json",
                errorBody(QStringLiteral("WebSocket upgrade required")), {}, path);
        return true;
    }

    const RouteMatch match = m_router.match(request.method(), Router::splitPath(request.url()));
    if (!match.route) {
        // pathKnown means that some route has this path under another method, which makes it a 405
        // and not a 404.
        const int status = match.pathKnown ? 405 : 404;
        const QString message =
            match.pathKnown ? QStringLiteral("Method not allowed") : QStringLiteral("Not found");
        respond(request, socket, status, "application/json", errorBody(message), {}, path);
        return true;
    }

    const Route &route = *match.route;
    // For a route with a secret path the log gets the pattern, with ":id" in place of the real
    // segment.
    const QString logPath = route.secretPath ? Router::patternOf(route) : path;
    Request context{request, match.params, {}};
    try {
        // The size check precedes authentication, so an oversized body gets 413 even without a
        // token. A body of exactly bodyLimit bytes passes.
        if (request.body().size() > route.bodyLimit)
            throw ApiError(413, QStringLiteral("Request body is too large"));
        if (route.access == Access::User) {
            const QString token = bearerToken(request);
            if (token.isEmpty())
                throw ApiError(401, QStringLiteral("Authorization required"));
            // Set for Access::User routes alone; in handlers of other routes userId stays empty.
            context.userId = m_tokens.userForAccess(token);
        }
        const Reply reply = route.handler(context);
        respond(request, socket, reply.status, reply.contentType, reply.body, reply.headers,
                logPath);
    } catch (const ApiError &error) {
        respond(request, socket, error.status(), "application/json", errorBody(error.message()), {},
                logPath);
    } catch (const nlohmann::json::exception &) {
        // The JSON library's exceptions derive from std::exception, so this clause must precede
        // the general one, or a handler tripping over a member's type would answer 500 instead of
        // 400.
        respond(request, socket, 400, "application/json",
                errorBody(QStringLiteral("Malformed request")), {}, logPath);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "internal error: %s\n", error.what());
        respond(request, socket, 500, "application/json",
                errorBody(QStringLiteral("Internal server error")), {}, logPath);
    }
    return true;
}

// Repeats the two upgrade tests to tell why handleRequest() returned false: on the socket path the
// token was refused, elsewhere there is nothing to upgrade to.
void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    const bool refusedUpgrade = isWebSocketUpgrade(request) && isSocketPath(request);
    respond(request, socket, refusedUpgrade ? 401 : 404, "application/json",
            errorBody(refusedUpgrade ? QStringLiteral("Invalid or expired access token")
                                     : QStringLiteral("Not found")),
            {}, request.url().path());
}

void HttpFront::respond(const QHttpServerRequest &request, QTcpSocket *socket, int status,
                        const QByteArray &contentType, const QByteArray &body,
                        const QList<QPair<QByteArray, QByteArray>> &headers,
                        const QString &logPath) {
    QHttpServerResponse response(contentType, body,
                                 static_cast<QHttpServerResponse::StatusCode>(status));
    // Makes browsers keep to the declared content type instead of guessing one from the body.
    response.addHeader("X-Content-Type-Options", "nosniff");
    for (const auto &[name, value] : headers)
        response.addHeader(name, value);
    response.write(makeResponder(request, socket));
    std::fprintf(stderr, "%s %s %d\n", methodName(request.method()).constData(),
                 logPath.toUtf8().constData(), status);
}

} // namespace olvista::server
