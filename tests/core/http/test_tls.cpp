/*
 * Runs the HTTP client against real TLS servers on the loopback address and checks certificate
 * rejection, the negotiated protocol and which time-out gets reported. initTestCase makes two
 * self-signed identities and adds one of them to the default SSL configuration, so it has to run
 * before a test creates its client. Each test then starts a server, points an HttpFixture at its
 * url() and compares the client's result with what the server recorded. The servers live in the
 * test's own thread, so they make progress only while its event loop runs, as it does while a test
 * waits for a reply.
 */
#include "core/http/failure_text.h"
#include "http_fixture.h"

#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum travel through QVariant, which the data table's addColumn and QFETCH need.
Q_DECLARE_METATYPE(RequestErrorKind)

namespace {

// The 24 bytes an HTTP/2 client sends before its first frame. readFrames skips them by length and
// does not compare them.
const QByteArray http2Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

struct Identity {
    QSslCertificate certificate;
    QSslKey key;
};

// A fresh self-signed certificate for 127.0.0.1, made with the openssl tool.
Identity makeIdentity(const QString &folder, const QString &name) {
    const auto certificatePath = folder + QLatin1Char('/') + name + QLatin1String(".crt");
    const auto keyPath = folder + QLatin1Char('/') + name + QLatin1String(".key");
    QProcess openssl;
    // The key is written unencrypted (-nodes), so it can be loaded below without a passphrase.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                   keyPath, QStringLiteral("-out"), certificatePath});
    // waitForFinished also returns false when the process could not start, so a machine without
    // the tool ends here too.
    if (!openssl.waitForFinished(30'000) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl could not make a certificate");
    QFile certificate(certificatePath);
    QFile key(keyPath);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        throw std::runtime_error("the certificate files are missing");
    // The key must be read as EC to match the prime256v1 key requested above; QSslKey gives a null
    // key for the wrong algorithm.
    return {QSslCertificate(&certificate, QSsl::Pem), QSslKey(&key, QSsl::Ec, QSsl::Pem)};
}

// A TLS server on 127.0.0.1 offering HTTP/2 and HTTP/1.1, speaking just enough of the one a
// connection agrees on: it answers the first `answered` requests with 200 and "{}" and never
// answers the rest. It keeps the application bytes it received and the protocol each connection
// agreed on.
class TlsServer : public QObject {
public:
    TlsServer(const Identity &identity, int answered = 0) : m_toAnswer(answered) {
        auto config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(identity.certificate);
        config.setPrivateKey(identity.key);
        // HTTP/2 has to be on offer here, or http2IsNeverSpoken would pass whatever the client
        // asked for.
        config.setAllowedNextProtocols(
            {QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
        m_server.setSslConfiguration(config);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // a null pointer ends the loop.
            while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
                serve(socket);
        });
        // No port is given, so the system picks a free one and url() can name it only once
        // listening has begun.
        if (!m_server.listen(QHostAddress::LocalHost))
            throw std::runtime_error("the TLS server cannot listen");
    }

    QUrl url() const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()));
    }
    const QByteArray &received() const { return m_received; }
    const QByteArrayList &protocols() const { return m_protocols; }
    int requests() const { return m_requests; }

private:
    void serve(QSslSocket *socket) {
        // The socket arrives as a child of m_server; from here on it belongs to this object.
        socket->setParent(this);
        const QByteArray protocol = socket->sslConfiguration().nextNegotiatedProtocol();
        // One entry per connection, so the size of the list is also the number of connections
        // served.
        m_protocols.append(protocol);
        if (protocol == QSslConfiguration::ALPNProtocolHTTP2) {
            // An empty SETTINGS frame, then the acknowledgement of the client's.
            socket->write(QByteArray::fromHex("000000040000000000"
                                              "000000040100000000"));
        }
        QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket, protocol] {
            // All connections share this buffer and m_read, so the parsing counts on their bytes
            // not being interleaved.
            m_received += socket->readAll();
            if (protocol == QSslConfiguration::ALPNProtocolHTTP2)
                readFrames(*socket);
            else
                readRequests(*socket);
        });
    }

    // Body-less requests, each ending with an empty line.
    void readRequests(QSslSocket &socket) {
        for (qsizetype end = m_received.indexOf("\r\n\r\n", m_read); end >= 0;
             end = m_received.indexOf("\r\n\r\n", m_read)) {
            // Moves past the four bytes of the empty line. A request still lacking it leaves
            // m_read alone and is found once more bytes arrive.
            m_read = end + 4;
            // Counted before the check for an answer, so requests left unanswered show up in
            // requests() as well.
            ++m_requests;
            if (m_toAnswer > 0) {
                --m_toAnswer;
                // The length lets the client finish reading without the connection closing, so it
                // can stay open for a next request.
                socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                             "Content-Length: 2\r\n\r\n{}");
            }
        }
    }

    // Frames are 9 bytes of header (length, type, flags, stream) and their payload.
    void readFrames(QSslSocket &socket) {
        if (m_read == 0) {
            // The preface may come in pieces; m_read stays 0 until it is complete, which marks it
            // as not yet skipped.
            if (m_received.size() < http2Preface.size())
                return;
            m_read = http2Preface.size();
        }
        while (m_read + 9 <= m_received.size()) {
            const auto *frame = reinterpret_cast<const uchar *>(m_received.constData() + m_read);
            // A 24-bit big-endian number: the bytes 00 01 02 give 0 + 256 + 2 = 258. Reading them
            // as uchar keeps values from 0x80 up from turning negative.
            const qsizetype length = (frame[0] << 16) | (frame[1] << 8) | frame[2];
            // A frame that is not complete yet is left in place, and its header is read again on
            // the next call.
            if (m_read + 9 + length > m_received.size())
                return;
            // Must come before the type check, or the continue below would meet the same frame
            // forever.
            m_read += 9 + length;
            if (frame[3] != headersFrame)
                continue;
            ++m_requests;
            if (m_toAnswer > 0) {
                --m_toAnswer;
                // The stream number follows 3 bytes of length, 1 of type and 1 of flags, hence
                // offset 5. It is copied unchanged into the answer.
                answer(socket, QByteArray(reinterpret_cast<const char *>(frame) + 5, 4));
            }
        }
    }

    // HEADERS holding only ":status: 200" (entry 8 of the static table), then DATA "{}" that
    // ends the stream.
    static void answer(QSslSocket &socket, const QByteArray &stream) {
        // Length 1, type 1 and flag 4 (END_HEADERS), then the stream; 0x88 is the indexed-field
        // bit 0x80 plus entry 8. The DATA frame below has length 2, type 0 and flag 1
        // (END_STREAM).
        socket.write(QByteArray::fromHex("0000010104") + stream + '\x88');
        socket.write(QByteArray::fromHex("0000020001") + stream + "{}");
    }

    static constexpr uchar headersFrame = 0x1;
    QSslServer m_server;
    QByteArray m_received;
    // How much of m_received has been parsed; it never points into the middle of a request or
    // frame.
    qsizetype m_read = 0;
    QByteArrayList m_protocols;
    int m_toAnswer = 0;
    int m_requests = 0;
};

// Accepts connections and never says a word, so a TLS handshake never completes.
class SilentServer : public QTcpServer {
public:
    SilentServer() {
        if (!listen(QHostAddress::LocalHost))
            throw std::runtime_error("the silent server cannot listen");
    }
    QUrl url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(serverPort())); }
};

HttpRequest get() {
    return HttpRequest{.path = QStringLiteral("/x")};
}

} // namespace

// The built-in server is reached over HTTPS.
class TestTls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(QSslSocket::supportsSsl());
        QVERIFY(m_folder.isValid());
        m_trusted = makeIdentity(m_folder.path(), QStringLiteral("trusted"));
        m_untrusted = makeIdentity(m_folder.path(), QStringLiteral("untrusted"));
        auto config = QSslConfiguration::defaultConfiguration();
        // A self-signed certificate is its own authority, so adding it is enough to trust it. Both
        // identities name the same address, which leaves trust as the only reason for the other to
        // be refused.
        config.addCaCertificate(m_trusted.certificate);
        QSslConfiguration::setDefaultConfiguration(config);
    }

    void untrustedCertificateIsRejectedBeforeAnythingIsSent() {
        TlsServer server(m_untrusted);
        HttpFixture fixture({5000ms, 5000ms}, server.url());
        fixture.signIn(QStringLiteral("secret-access"));

        const auto error = failureOf(
            fixture.client.send(HttpRequest{.method = "POST",
                                            .path = QStringLiteral("/api/v1/x"),
                                            .json = Json{{"refresh_token", "secret-refresh"}}}));

        QCOMPARE(toString(error.kind), toString(RequestErrorKind::badCertificate));
        QCOMPARE(requestFailureText(error), QStringLiteral("SSL/TLS: server certificate rejected"));
        // received() holds decrypted application data only, so handshake traffic does not count
        // and an empty value means neither headers nor body arrived.
        QCOMPARE(server.received(), QByteArray());
    }

    // Qt 6.4.2's HTTP/2 reads header sizes that can overflow (CVE-2023-51714, not fixed in the
    // packaged build): the client speaks HTTP/1.1 even to a server that offers HTTP/2.
    void http2IsNeverSpoken() {
        // One answer is allowed in either protocol, so a client speaking HTTP/2 would fail on the
        // protocol check and not on a time-out.
        TlsServer server(m_trusted, 1);
        HttpFixture fixture({10'000ms, 10'000ms}, server.url());
        fixture.signIn();
        QCOMPARE(dumped(await(fixture.client.send(get())).body), QByteArray("{}"));
        // Also guards first() below, which needs a list that is not empty.
        QCOMPARE(server.protocols().size(), 1);
        QVERIFY(server.protocols().first() != QSslConfiguration::ALPNProtocolHTTP2);
    }

    void timeOutsAreToldApartOverTls_data() {
        QTest::addColumn<bool>("handshakeCompletes");
        QTest::addColumn<int>("answeredBefore");
        QTest::addColumn<RequestErrorKind>("kind");
        QTest::newRow("handshake never completes")
            << false << 0 << RequestErrorKind::connectTimeout;
        QTest::newRow("new connection, answer never comes")
            << true << 0 << RequestErrorKind::receiveTimeout;
        // The one answered request leaves a connection open before the request that is to time
        // out.
        QTest::newRow("open connection, answer never comes")
            << true << 1 << RequestErrorKind::receiveTimeout;
    }
    void timeOutsAreToldApartOverTls() {
        QFETCH(bool, handshakeCompletes);
        QFETCH(int, answeredBefore);
        QFETCH(RequestErrorKind, kind);
        TlsServer tls(m_trusted, answeredBefore);
        SilentServer silent;
        // The time-out that must not expire is long enough for a TLS handshake on a busy machine.
        const auto timeouts =
            handshakeCompletes ? HttpTimeouts{10'000ms, 500ms} : HttpTimeouts{500ms, 10'000ms};
        // Both servers are listening, but the client is given only the one that fits the row.
        HttpFixture fixture(timeouts, handshakeCompletes ? tls.url() : silent.url());
        fixture.signIn();
        for (int i = 0; i < answeredBefore; ++i)
            QCOMPARE(dumped(await(fixture.client.send(get())).body), QByteArray("{}"));

        const auto error = failureOf(fixture.client.send(get()));

        QCOMPARE(toString(error.kind), toString(kind));
        if (handshakeCompletes) {
            // Shows that the last request did reach the server, so the wait was for its answer:
            // with one answered before, two were counted. The silent server has no requests to
            // count.
            QCOMPARE(tls.requests(), answeredBefore + 1);
        }
    }

private:
    QTemporaryDir m_folder;
    Identity m_trusted;
    Identity m_untrusted;
};

QTEST_GUILESS_MAIN(TestTls)
#include "test_tls.moc"
