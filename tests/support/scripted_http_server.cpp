/*
 * Answers HTTP requests inside the test process from scripted routes, and offers a port on which
 * connecting hangs. Bytes from a socket gather in that socket's buffer until a whole request is
 * there; it is then recorded, announced by a signal, matched to its route and answered through a
 * timer. Everything runs on the event loop, so a test has to keep that loop turning to get an
 * answer. Routes are looked up when a request arrives, so a script must be in place before the
 * request it is meant for.
 */
#include "scripted_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Shared by script() and answerFor(), so both build the same key, such as "GET /chats". The
// method's case counts.
QByteArray routeKey(const QByteArray &method, const QByteArray &path) {
    return method + ' ' + path;
}

// The phrase is for the status line alone; a status not listed, such as 409, still goes out with
// its own number and the word "Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The body split into `count` nearly equal pieces; never fewer than one.
QList<QByteArray> split(const QByteArray &body, int count) {
    QList<QByteArray> pieces;
    // Rounded up so that the pieces cover the whole body: 10 bytes in 4 pieces gives (10 + 3) / 4
    // = 3, hence 3, 3, 3 and 1. A short body can give fewer pieces than asked: 5 bytes in 4 gives
    // 2, 2 and 1. An empty body makes the size 0, but then the loop below does not run.
    const qsizetype size = count > 1 ? (body.size() + count - 1) / count : body.size();
    for (qsizetype at = 0; at < body.size(); at += size)
        pieces.append(body.mid(at, size));
    // writePieces() takes the first piece without checking, so an empty body still needs one empty
    // piece.
    if (pieces.isEmpty())
        pieces.append(QByteArray());
    return pieces;
}

void writePieces(QTcpSocket *socket, QList<QByteArray> pieces, std::chrono::milliseconds pause) {
    socket->write(pieces.takeFirst());
    if (pieces.isEmpty())
        return;
    // The socket is the timer's context, so if it is deleted during the pause the remaining pieces
    // are dropped instead of being written to a dead pointer.
    QTimer::singleShot(pause, socket, [socket, pieces = std::move(pieces), pause] {
        writePieces(socket, pieces, pause);
    });
}

} // namespace

bool ScriptedHttpServer::Request::hasHeader(const QByteArray &name) const {
    const auto wanted = name.toLower();
    return std::any_of(headers.begin(), headers.end(),
                       [&wanted](const auto &header) { return header.first == wanted; });
}

QByteArray ScriptedHttpServer::Request::header(const QByteArray &name) const {
    // Names were lowered when the request was parsed, so lowering the wanted one is enough to
    // ignore case.
    const auto wanted = name.toLower();
    for (const auto &[key, value] : headers) {
        if (key == wanted)
            return value;
    }
    return {};
}

ScriptedHttpServer::ScriptedHttpServer(QObject *parent) : QObject(parent) {
    // Port 0 lets the system choose a free port, which url() then reports.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("scripted server cannot listen: " +
                                 m_server.errorString().toStdString());
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (auto *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The buffer is keyed by the socket's address, so it goes with the connection; a
                // later socket at the same address then starts empty.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

// Connections go first: closing one reports to handlers that use the members below.
ScriptedHttpServer::~ScriptedHttpServer() {
    for (auto *socket : m_server.findChildren<QTcpSocket *>()) {
        // Without this, deleting an open socket would run the disconnected handler above, which
        // schedules a second deletion of it.
        socket->disconnect(this);
        delete socket;
    }
}

QUrl ScriptedHttpServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void ScriptedHttpServer::script(const QByteArray &method, const QByteArray &path,
                                QList<Answer> answers) {
    // Scripting the same method and path again replaces the whole route, including answers still
    // queued and any responder.
    m_routes.insert(routeKey(method, path), Route{std::move(answers), {}});
}

void ScriptedHttpServer::script(const QByteArray &method, const QByteArray &path,
                                Responder responder) {
    m_routes.insert(routeKey(method, path), Route{{}, std::move(responder)});
}

int ScriptedHttpServer::calls(const QByteArray &method, const QByteArray &path) const {
    return int(received(method, path).size());
}

QList<ScriptedHttpServer::Request> ScriptedHttpServer::received(const QByteArray &method,
                                                                const QByteArray &path) const {
    QList<Request> matching;
    for (const auto &request : m_received) {
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

void ScriptedHttpServer::readFrom(QTcpSocket *socket) {
    auto &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may bring several requests, or only part of one, so this loops until what is left
    // is incomplete.
    for (;;) {
        const auto headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const auto lines = buffer.left(headEnd).split('\n');
        const auto requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() < 3) {
            // Aborting can run the disconnected handler at once, which removes the buffer that the
            // reference points to, so nothing may touch it afterwards.
            socket->abort();
            return;
        }
        Request request;
        request.method = requestLine[0];
        request.target = requestLine[1];
        const auto queryAt = request.target.indexOf('?');
        request.path = queryAt < 0 ? request.target : request.target.left(queryAt);
        request.query = queryAt < 0 ? QByteArray() : request.target.mid(queryAt + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const auto colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append(
                    {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
        }
        // A missing header reads as empty and converts to 0, which means no body.
        const auto length = request.header("content-length").toLongLong();
        // The 4 is the blank line's "\r\n\r\n". With the head ending at 40 and a length of 10, 54
        // bytes are needed. Until then the buffer stays untouched and the head is parsed again on
        // the next read.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);

        // Recorded before the answer is chosen, so a responder that asks calls() already counts
        // the request it is answering.
        m_received.append(request);
        emit requestReceived();
        reply(socket, answerFor(request));
    }
}

ScriptedHttpServer::Answer ScriptedHttpServer::answerFor(const Request &request) {
    const auto found = m_routes.find(routeKey(request.method, request.path));
    if (found == m_routes.end())
        return Answer{.status = 404};
    if (found->responder)
        return found->responder(request);
    // The queue shrinks only while more than one answer is left: with A and B scripted, the
    // requests get A, B, B and so on.
    if (found->answers.size() > 1)
        return found->answers.takeFirst();
    return found->answers.isEmpty() ? Answer{.status = 404} : found->answers.first();
}

void ScriptedHttpServer::reply(QTcpSocket *socket, const Answer &answer) {
    if (answer.hold)
        return;
    // Even a zero delay goes through the event loop, so nothing is written or closed while
    // readFrom() is still using the buffer. A socket deleted meanwhile cancels its answer.
    QTimer::singleShot(answer.delay, socket, [socket, answer] {
        if (answer.drop) {
            socket->close();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                          reason(answer.status) +
                          "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        if (!answer.body.isEmpty())
            head += "Content-Type: " + answer.contentType + "\r\n";
        for (const auto &[name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        // The extra line end closes the head. Content-Length above counts the whole body, so the
        // client keeps waiting across the pauses between pieces.
        socket->write(head + "\r\n");
        writePieces(socket, split(answer.body, answer.pieces), answer.pause);
    });
}

StalledPort::StalledPort() {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    auto *generic = reinterpret_cast<sockaddr *>(&address);
    // The address has port 0, so bind() picks a free one and getsockname() writes it back into the
    // same structure, which the connects below then use.
    if (m_listener < 0 || ::bind(m_listener, generic, size) != 0 || ::listen(m_listener, 0) != 0 ||
        ::getsockname(m_listener, generic, &size) != 0)
        throw std::runtime_error("stalled port cannot listen");
    m_port = ntohs(address.sin_port);

    // Connect until an attempt hangs: from then on the kernel drops every new attempt.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(filler, F_SETFL, O_NONBLOCK);
        ::connect(filler, generic, size);
        pollfd watched{filler, POLLOUT, 0};
        // Zero means that 200 ms passed with the connection still pending, so the backlog is full.
        if (::poll(&watched, 1, 200) == 0) {
            ::close(filler);
            return;
        }
        // Kept open for the life of the object, because these connections are what fills the
        // backlog.
        m_fillers.append(filler);
    }
    throw std::runtime_error("stalled port never stalled");
}

StalledPort::~StalledPort() {
    for (const int filler : m_fillers)
        ::close(filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

QUrl StalledPort::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}
