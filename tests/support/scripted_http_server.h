#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <utility>

class QTcpSocket;

// An HTTP/1.1 server inside the test process, listening on 127.0.0.1 on a free port.
//
// Each method and path is answered from its script: a queue of answers taken one per request
// (the last one stays and answers every later request), or a function of the request. Paths are
// matched exactly as sent, still percent-encoded and without the query. A request with no script
// gets 404 with an empty body. Every request is recorded as it was received, in arrival order.
//
//     ScriptedHttpServer server;
//     server.script("GET", "/chats", {{.status = 200, .body = "[]"}});
//     server.script("POST", "/api/v1/auth/refresh", {{.status = 200, .delay = 50ms}});
//     ... requests against server.url() ...
//     QCOMPARE(server.calls("POST", "/api/v1/auth/refresh"), 1);
//     QCOMPARE(server.received().last().header("authorization"), "Bearer t1");
//
// Connections are kept alive between requests. Answers do not block each other: a delayed or
// held answer on one connection leaves the others served.
class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        // The request target as sent: path and query, percent-encoded.
        QByteArray target;
        QByteArray path;
        // Without the "?"; empty when there was none.
        QByteArray query;
        // Names in lower case, in the order received.
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        bool hasHeader(const QByteArray &name) const;
        // The first value of the header (name in any case), empty when absent.
        QByteArray header(const QByteArray &name) const;
    };

    struct Answer {
        int status = 200;
        // Sent as is, with a Content-Length; the content type is only sent with a body.
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Waited before anything of the answer is written.
        std::chrono::milliseconds delay{0};
        // Never answer; the connection stays open until the client gives up.
        bool hold = false;
        // Close the connection instead of answering.
        bool drop = false;
        // Write the body in this many pieces, with `pause` before each piece after the first.
        int pieces = 1;
        std::chrono::milliseconds pause{0};
    };

    using Responder = std::function<Answer(const Request &)>;

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    // "http://127.0.0.1:<port>", no path.
    QUrl url() const;
    quint16 port() const { return m_server.serverPort(); }

    void script(const QByteArray &method, const QByteArray &path, QList<Answer> answers);
    void script(const QByteArray &method, const QByteArray &path, Responder responder);

    int calls(const QByteArray &method, const QByteArray &path) const;
    const QList<Request> &received() const { return m_received; }
    QList<Request> received(const QByteArray &method, const QByteArray &path) const;

signals:
    void requestReceived();

private:
    struct Route {
        QList<Answer> answers;
        Responder responder;
    };

    void readFrom(QTcpSocket *socket);
    Answer answerFor(const Request &request);
    void reply(QTcpSocket *socket, const Answer &answer);

    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_received;
};

// A port on 127.0.0.1 whose connection attempts neither succeed nor fail: its listening
// socket's backlog is full and never accepted, so a client waits until its own time-out.
class StalledPort {
public:
    StalledPort();
    ~StalledPort();
    StalledPort(const StalledPort &) = delete;
    StalledPort &operator=(const StalledPort &) = delete;

    QUrl url() const;

private:
    int m_listener = -1;
    quint16 m_port = 0;
    QList<int> m_fillers;
};
