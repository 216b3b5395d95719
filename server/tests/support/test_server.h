#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace olvista::test {

using Json = nlohmann::ordered_json;

// The text of a JSON string, or "" for any other kind.
QString text(const Json &value);

// JSON as compact text, for comparisons that print both sides when they fail.
inline QByteArray dumped(const Json &value) {
    return QByteArray::fromStdString(value.dump());
}

struct HttpReply {
    int status = 0; // 0: no answer within the time limit
    QByteArray body;
    QByteArray contentType;
    Json json; // the body parsed, or a discarded value when it is not JSON

    // A refusal as every client expects it: a JSON object with a text "message".
    bool isErrorBody() const {
        return json.is_object() && json.contains("message") && json["message"].is_string();
    }
};

struct Session {
    QString userId;
    QString access;
    QString refresh;
    Json user;
};

// The real server binary on 127.0.0.1 with a port of its choosing, an in-memory database and
// a private outbox. Every wait is bounded.
class TestServer {
public:
    explicit TestServer(const QStringList &extraArgs = {});
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    bool started() const { return m_port != 0; }
    // Ends the process at once, as a crash would.
    void kill();
    // Everything the process wrote so far on both of its channels.
    QByteArray output();
    bool running() const { return m_process.state() == QProcess::Running; }
    quint16 port() const { return m_port; }
    QString origin() const;
    QString outbox() const { return m_outbox.path(); }

    HttpReply request(const QByteArray &method, const QString &path, const QByteArray &body = {},
                      const QString &token = {},
                      const QByteArray &contentType = "application/json");
    HttpReply get(const QString &path, const QString &token = {}) {
        return request("GET", path, {}, token);
    }
    HttpReply post(const QString &path, const Json &body, const QString &token = {}) {
        return request("POST", path, QByteArray::fromStdString(body.dump()), token);
    }
    HttpReply patch(const QString &path, const Json &body, const QString &token = {}) {
        return request("PATCH", path, QByteArray::fromStdString(body.dump()), token);
    }

    // The newest code mailed to the address, or "" when none is in the outbox.
    QString latestCode(const QString &email) const;
    // Registers (or logs in, when the account exists) and sets the display name and username.
    Session signIn(const QString &email, const QString &username = {});
    // An upload of the bytes as a multipart form with one "file" part.
    HttpReply upload(const QByteArray &bytes, const QString &fileName, const QString &token);

private:
    QTemporaryDir m_outbox;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
};

} // namespace olvista::test
