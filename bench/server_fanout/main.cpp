// Starts the reference server, connects N subscribers of one group chat over WebSockets, posts M
// messages over HTTP (a few in flight at a time) and reports deliveries per second and the
// post-to-delivery latency percentiles.
#include "test_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace olvista::test;

namespace {

// parseOptions replaces these defaults with the parser's own, so the strings there are the ones in
// force. It also fills the fields by position, which ties it to their order.
struct Options {
    int subscribers = 100;
    int messages = 2000;
    int window = 4;
};

Options parseOptions(const QCoreApplication &app) {
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({{"subscribers", "WebSocket subscribers (N).", "N", "100"},
                       {"messages", "Messages posted (M).", "M", "2000"},
                       {"window", "Posts in flight at a time.", "W", "4"}});
    parser.process(app);
    // At least one post in flight: with a window of 0 postNext would never send, and the run would
    // wait out its 300 seconds.
    return {parser.value("subscribers").toInt(), parser.value("messages").toInt(),
            qMax(1, parser.value("window").toInt())};
}

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is looked at about every 5 ms, so the return can lag behind the event that met
    // it.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Gives milliseconds from nanosecond samples. Four samples at p = 0.5 give index 2, the third
// smallest; the min keeps p = 1 on the last one. nth_element reorders the caller's vector, so
// nothing may rely on the order of arrival afterwards.
double percentile(std::vector<qint64> &samples, double p) {
    if (samples.empty())
        return 0;
    const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + qint64(index), samples.end());
    return double(samples[index]) / 1e6;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app);

    TestServer server;
    if (!server.started()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const Session poster = server.signIn("poster@bench.local", "poster");
    Json members = Json::array();
    std::vector<Session> subscribers;
    for (int i = 0; i < options.subscribers; ++i) {
        subscribers.push_back(server.signIn(QStringLiteral("s%1@bench.local").arg(i)));
        members.push_back(subscribers.back().userId.toStdString());
    }
    const QString chat =
        text(server.post("/chats", {{"type", "group"}, {"member_ids", members}}, poster.access)
                 .json["id"]);

    QElapsedTimer clock;
    clock.start();
    // Indexed by the sequence number, which travels as the message's content and so leads a
    // delivery back to its post. Both times come from one clock in one process.
    std::vector<qint64> postedAt(size_t(options.messages), 0);
    std::vector<qint64> latencies;
    // Reserved in full so that no reallocation falls into the measurement.
    latencies.reserve(size_t(options.subscribers) * size_t(options.messages));
    qint64 lastDelivery = 0;
    int subscribed = 0;

    // Declared after the variables that the handlers capture by reference, so the sockets are
    // destroyed first.
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    for (const Session &session : subscribers) {
        auto socket = std::make_unique<QWebSocket>();
        QWebSocket *raw = socket.get();
        QObject::connect(raw, &QWebSocket::connected, raw, [raw, &chat] {
            raw->sendTextMessage(QString::fromStdString(
                Json{{"type", "subscribe"}, {"chat_id", chat.toStdString()}}.dump()));
        });
        QObject::connect(raw, &QWebSocket::textMessageReceived, raw, [&](const QString &frame) {
            // Taken before parsing, so a frame's own decoding is not part of its latency.
            const qint64 now = clock.nsecsElapsed();
            const Json event = Json::parse(frame.toStdString(), nullptr, false);
            const QString type = text(event.value("type", Json()));
            if (type == QLatin1String("subscribed")) {
                ++subscribed;
            } else if (type == QLatin1String("message.new")) {
                const int seq = text(event["payload"]["content"]).toInt();
                latencies.push_back(now - postedAt[size_t(seq)]);
                lastDelivery = now;
            }
        });
        QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port()));
        url.setQuery(QStringLiteral("token=") + session.access);
        raw->open(url);
        sockets.push_back(std::move(socket));
    }
    // No post may go out before every subscriber is confirmed, or early deliveries could be missed
    // and the expected count never reached.
    if (!waitUntil([&] { return subscribed == options.subscribers; }, 30000)) {
        std::fprintf(stderr, "only %d of %d subscribers subscribed\n", subscribed,
                     options.subscribers);
        return 1;
    }

    QNetworkAccessManager network;
    int nextSeq = 0;
    int inFlight = 0;
    int failures = 0;
    // Keeps the window full: with a window of 4 the first call posts 0 to 3, and each reply that
    // finishes frees a place and calls this again for the next number. It captures itself by
    // reference, so it must still exist whenever a reply finishes.
    std::function<void()> postNext = [&] {
        while (inFlight < options.window && nextSeq < options.messages) {
            const int seq = nextSeq++;
            QNetworkRequest request(QUrl(server.origin() + QStringLiteral("/chats/") + chat +
                                         QStringLiteral("/messages")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            request.setRawHeader("Authorization", "Bearer " + poster.access.toLatin1());
            postedAt[size_t(seq)] = clock.nsecsElapsed();
            QNetworkReply *reply = network.post(
                request, QByteArray::fromStdString(Json{{"content", std::to_string(seq)}}.dump()));
            ++inFlight;
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                // A failed post is not sent again, so it can leave the run short of deliveries
                // until the timeout. One counted by the end makes the exit status 1.
                if (reply->error() != QNetworkReply::NoError)
                    ++failures;
                reply->deleteLater();
                --inFlight;
                postNext();
            });
        }
    };
    const qint64 start = clock.nsecsElapsed();
    postNext();
    // The poster has no socket, so each message is due once per subscriber: 100 subscribers and
    // 2000 messages make 200,000 deliveries.
    const size_t expected = size_t(options.subscribers) * size_t(options.messages);
    const bool complete = waitUntil([&] { return latencies.size() >= expected; }, 300000);
    // Ends at the last delivery rather than now, which leaves out the lag of waitUntil's polling.
    const double seconds = double(lastDelivery - start) / 1e9;

    std::printf("subscribers %d, messages %d, posts in flight %d\n", options.subscribers,
                options.messages, options.window);
    std::printf("deliveries %zu of %zu, failed posts %d\n", latencies.size(), expected, failures);
    std::printf("elapsed %.3f s: %.0f messages delivered/s (%.0f messages posted/s)\n", seconds,
                double(latencies.size()) / seconds, double(options.messages) / seconds);
    std::printf("post-to-delivery latency: p50 %.2f ms, p99 %.2f ms\n", percentile(latencies, 0.50),
                percentile(latencies, 0.99));
    return complete && failures == 0 ? 0 : 1;
}
