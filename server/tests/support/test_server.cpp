/*
 * Runs the real server program as a child process and talks to it over HTTP, so tests exercise it
 * from outside. The constructor starts it and reads its stdout until the line naming the port
 * appears; origin() and the request helpers build on that port. Mails are picked up as files from
 * the outbox directory, which is how signIn() learns the code it must send back. Both output
 * streams are gathered in m_output throughout. The calls block the test, each wait being limited
 * by kWaitMs.
 */
#include "test_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace olvista::test {

namespace {

// In milliseconds; it limits each single wait, not a whole test.
constexpr int kWaitMs = 10000;

// Turns an asynchronous reply into a blocking call by running a local event loop until the reply
// finishes or the timer fires. On a timeout the result keeps its default values.
HttpReply waitForReply(QNetworkReply *reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    // A reply that has already finished will not signal again, so entering the loop would cost the
    // full wait.
    if (!reply->isFinished())
        loop.exec();
    HttpReply result;
    if (reply->isFinished()) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        // A body that is not JSON gives a discarded value instead of throwing, so replies such as
        // downloaded media can be read through body.
        result.json = Json::parse(result.body.constBegin(), result.body.constEnd(), nullptr, false);
    }
    // Stops a request that ran into the timeout; a finished one is not affected.
    reply->abort();
    reply->deleteLater();
    return result;
}

// Created on first use and shared by all test servers in the process, so connections can be
// reused.
QNetworkAccessManager &network() {
    static QNetworkAccessManager manager;
    return manager;
}

} // namespace

// A value that is not a string gives an empty text, where get() alone would throw.
QString text(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

TestServer::TestServer(const QStringList &extraArgs) {
    // Port 0 lets the system pick a free one, so servers can run side by side, and the in-memory
    // database starts each of them empty.
    QStringList args{QStringLiteral("--port"),   QStringLiteral("0"),        QStringLiteral("--db"),
                     QStringLiteral(":memory:"), QStringLiteral("--outbox"), m_outbox.path()};
    // Tests sign many people in from one address, some twice in a row; a test of the limits
    // sets them again, and the last value given counts.
    args += {QStringLiteral("--code-interval"), QStringLiteral("0"),
             QStringLiteral("--client-attempts-per-window"), QStringLiteral("0")};
    args += extraArgs;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Kept, not dropped: a full pipe would stall the server, and tests search what it wrote.
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                     [this] { m_output += m_process.readAllStandardError(); });
#ifdef Q_OS_LINUX
    // A test that crashes must not leave its server behind.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    m_process.start(QStringLiteral(OLVISTA_SERVER_PATH), args);
    // A failed start leaves the object without a port; the constructor reports nothing itself.
    if (!m_process.waitForStarted(kWaitMs))
        return;
    const QDeadlineTimer deadline(kWaitMs);
    static const QRegularExpression line(
        QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)$"));
    // Ends when the time is up or the process has exited, so a server that fails at once does not
    // cost the full wait.
    while (!deadline.hasExpired() && running()) {
        // Buffered lines are checked first, because one read may bring several and waiting would
        // then block for output that is already here. An incomplete line goes round again under
        // the same deadline.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        while (m_process.canReadLine()) {
            const QByteArray written = m_process.readLine();
            m_output += written;
            const auto match = line.match(QString::fromUtf8(written).trimmed());
            if (match.hasMatch()) {
                m_port = quint16(match.captured(1).toUInt());
                // Mails keep coming on stdout; a full pipe would stall the server.
                QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                                 [this] { m_output += m_process.readAllStandardOutput(); });
                return;
            }
        }
    }
}

TestServer::~TestServer() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks for an orderly exit first and kills only when that takes too long. The last wait lets
    // the process end before its QProcess is destroyed.
    m_process.terminate();
    if (!m_process.waitForFinished(kWaitMs))
        m_process.kill();
    m_process.waitForFinished(kWaitMs);
}

// Ends the server without giving it a chance to shut down. Output is collected after the exit, so
// what was still in the pipes is kept.
void TestServer::kill() {
    m_process.kill();
    m_process.waitForFinished(kWaitMs);
    output();
}

// Reads both pipes directly, since the readyRead handlers run only while events are being
// processed.
QByteArray TestServer::output() {
    m_output += m_process.readAllStandardOutput();
    m_output += m_process.readAllStandardError();
    return m_output;
}

QString TestServer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

HttpReply TestServer::request(const QByteArray &method, const QString &path, const QByteArray &body,
                              const QString &token, const QByteArray &contentType) {
    QNetworkRequest request(QUrl(origin() + path));
    request.setTransferTimeout(kWaitMs);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // An empty body is sent as no body at all, and then without a content type.
    QNetworkReply *reply = body.isEmpty() ? network().sendCustomRequest(request, method)
                                          : network().sendCustomRequest(request, method, body);
    return waitForReply(reply);
}

// Reads the mails from the last file name to the first, relying on names that sort by age. Returns
// an empty string when no mail to this address holds a code.
QString TestServer::latestCode(const QString &email) const {
    QStringList names = QDir(m_outbox.path()).entryList({QStringLiteral("*.txt")}, QDir::Files);
    names.sort();
    static const QRegularExpression codeLine(QStringLiteral("^\\d{6}$"));
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        QFile file(QDir(m_outbox.path()).filePath(*it));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Matches a whole line, so an address that merely contains this one is not taken for it.
        // The mail is expected to name the address in lower case.
        if (!lines.contains(QStringLiteral("To: ") + email.toLower()))
            continue;
        for (const QString &lineText : lines) {
            // The code is the first line made up of exactly six digits; digits inside a sentence
            // do not count.
            if (codeLine.match(lineText).hasMatch())
                return lineText;
        }
    }
    return {};
}

Session TestServer::signIn(const QString &email, const QString &username) {
    // Tries to log in first and registers only when that is refused, so the same call serves new
    // and known addresses.
    const bool exists = request("POST", QStringLiteral("/api/v1/auth/request-code"),
                                QByteArray::fromStdString(
                                    Json{{"email", email.toStdString()}, {"mode", "login"}}.dump()))
                            .status == 200;
    if (!exists)
        post(QStringLiteral("/api/v1/auth/request-code"),
             Json{{"email", email.toStdString()}, {"mode", "register"}});
    const HttpReply verified =
        post(QStringLiteral("/api/v1/auth/verify-code"),
             Json{{"email", email.toStdString()}, {"code", latestCode(email).toStdString()}});
    // Checked before the fields are read, as indexing a value that is not an object would throw.
    // The caller gets an empty Session.
    if (verified.status != 200 || !verified.json.is_object())
        return {};
    Session session{text(verified.json["user"]["id"]), text(verified.json["access_token"]),
                    text(verified.json["refresh_token"]), verified.json["user"]};
    if (!username.isEmpty()) {
        // The display name is the username in capitals, "ANNA" for "anna", so a test can tell
        // which of the two it was shown.
        const HttpReply profile = patch(QStringLiteral("/api/v1/users/me"),
                                        Json{{"display_name", username.toUpper().toStdString()},
                                             {"username", username.toStdString()}},
                                        session.access);
        // If the profile change is refused, the session is still returned with the user as it was
        // at sign-in.
        if (profile.status == 200)
            session.user = profile.json["user"];
    }
    return session;
}

HttpReply TestServer::upload(const QByteArray &bytes, const QString &fileName,
                             const QString &token) {
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    part.setBody(bytes);
    form->append(part);
    QNetworkRequest request(QUrl(origin() + QStringLiteral("/api/v1/media")));
    request.setTransferTimeout(kWaitMs);
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    QNetworkReply *reply = network().post(request, form);
    // The form must live until the upload is done, so it is handed to the reply and deleted
    // together with it.
    form->setParent(reply);
    return waitForReply(reply);
}

} // namespace olvista::test
