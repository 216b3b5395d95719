#pragma once

#include "json_util.h"

#include <QByteArray>
#include <QHttpServerRequest>
#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <vector>

namespace olvista::server {

using Method = QHttpServerRequest::Method;

struct Request {
    const QHttpServerRequest &http;
    QStringList params; // path parameters, percent-decoded, in pattern order
    QString userId;     // the signed-in user on authenticated routes

    Json jsonBody() const { return parseObjectBody(http.body()); }
};

struct Reply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static Reply json(const Json &value, int status = 200);
    static Reply html(const QString &page, int status = 200);
};

using Handler = std::function<Reply(Request &)>;

enum class Access { Public, User };

constexpr qint64 kJsonBodyLimit = 1024 * 1024;

struct Route {
    Method method;
    QStringList segments; // literal segments, or "{}" for a parameter
    Access access;
    Handler handler;
    qint64 bodyLimit;
    bool secretPath; // the path carries a capability: log the pattern, not the path
};

struct RouteMatch {
    const Route *route = nullptr;
    QStringList params;
    bool pathKnown = false; // some route has this path, perhaps with another method
};

class Router {
public:
    void add(Method method, const QString &pattern, Access access, Handler handler,
             qint64 bodyLimit = kJsonBodyLimit, bool secretPath = false);
    RouteMatch match(Method method, const QStringList &segments) const;

    // Path segments as sent, each percent-decoded on its own so that an encoded "/" stays
    // inside its segment.
    static QStringList splitPath(const QUrl &url);
    static QString patternOf(const Route &route);

private:
    std::vector<Route> m_routes;
};

} // namespace olvista::server
