/*
 * Builds replies and finds the route for a request. add() stores each pattern as a list of
 * segments, splitPath() cuts a URL the same way, and match() compares the two lists. Routes are
 * tried in the order they were added.
 */
#include "router.h"

#include <QUrl>

namespace olvista::server {

Reply Reply::json(const Json &value, int status) {
    return Reply{status, "application/json", QByteArray::fromStdString(value.dump()), {}};
}

Reply Reply::html(const QString &page, int status) {
    return Reply{status, "text/html; charset=utf-8", page.toUtf8(), {}};
}

void Router::add(Method method, const QString &pattern, Access access, Handler handler,
                 qint64 bodyLimit, bool secretPath) {
    m_routes.push_back(Route{method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), access,
                             std::move(handler), bodyLimit, secretPath});
}

// "{}" takes any one segment and passes it on as a parameter: "/a/{}/b" against "/a/7/b" gives
// ["7"]. The first full match wins, so a fixed path must be added before a "{}" route of the same
// method that would also fit it.
RouteMatch Router::match(Method method, const QStringList &segments) const {
    RouteMatch result;
    for (const Route &route : m_routes) {
        if (route.segments.size() != segments.size())
            continue;
        QStringList params;
        bool same = true;
        for (qsizetype i = 0; i < segments.size() && same; ++i) {
            if (route.segments[i] == QLatin1String("{}"))
                params.append(segments[i]);
            else
                same = route.segments[i] == segments[i];
        }
        if (!same)
            continue;
        // Set even when the method differs, and the search goes on, as a later route may have the
        // right one.
        result.pathKnown = true;
        if (route.method == method) {
            // Points into the router's own list, so the result must not outlive the router.
            result.route = &route;
            result.params = params;
            return result;
        }
    }
    return result;
}

// Splits before decoding, so an encoded slash stays inside its segment: "/a%2Fb" gives the single
// segment "a/b".
QStringList Router::splitPath(const QUrl &url) {
    const QStringList raw =
        url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList decoded;
    decoded.reserve(raw.size());
    for (const QString &segment : raw)
        decoded.append(QUrl::fromPercentEncoding(segment.toLatin1()));
    return decoded;
}

QString Router::patternOf(const Route &route) {
    QString pattern;
    for (const QString &segment : route.segments)
        pattern +=
            QLatin1Char('/') + (segment == QLatin1String("{}") ? QStringLiteral(":id") : segment);
    return pattern;
}

} // namespace olvista::server
