/*
 * Connects to the test server's WebSocket and turns Qt's asynchronous signals into calls that wait
 * for an answer. A handler set up in the constructor parses incoming messages into a queue, and
 * next() takes frames from it, running a local event loop while it is empty. Frames therefore
 * arrive only while an event loop runs.
 */
#include "ws_probe.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrlQuery>

namespace olvista::test {

namespace {

constexpr int kWaitMs = 10000;

} // namespace

WsProbe::WsProbe(const TestServer &server, const QString &token) {
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &message) {
        // Parsing runs without exceptions, so text that is not JSON is queued as a discarded
        // value, which next() later skips.
        m_frames.append(Json::parse(message.toStdString(), nullptr, false));
    });
    QEventLoop loop;
    connect(&m_socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
    connect(&m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { m_closed = true; });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port()));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), token);
    url.setQuery(query);
    m_socket.open(url);
    loop.exec();
}

void WsProbe::send(const Json &frame) {
    sendRaw(QString::fromStdString(frame.dump()));
}

void WsProbe::sendRaw(const QString &frame) {
    m_socket.sendTextMessage(frame);
}

bool WsProbe::subscribe(const QString &chatId) {
    send(Json{{"type", "subscribe"}, {"chat_id", chatId.toStdString()}});
    const std::optional<Json> ack = next(QStringLiteral("subscribed"));
    return ack && text((*ack)["payload"]["chat_id"]) == chatId;
}

std::optional<Json> WsProbe::next(const QString &type) {
    const QDeadlineTimer deadline(kWaitMs);
    while (true) {
        // Draining comes before the checks for time and closing, so a frame that arrived just
        // before a disconnect is still returned.
        while (!m_frames.isEmpty()) {
            const Json frame = m_frames.takeFirst();
            if (frame.is_object() && text(frame.value("type", Json())) == type)
                return frame;
        }
        if (deadline.hasExpired() || m_closed)
            return std::nullopt;
        QEventLoop loop;
        connect(&m_socket, &QWebSocket::textMessageReceived, &loop, &QEventLoop::quit);
        connect(&m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
        // The remaining time of one deadline is used, so frames of other types cannot prolong the
        // wait.
        QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace olvista::test
