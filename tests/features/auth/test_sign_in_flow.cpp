/*
 * Runs the client against a real server process instead of scripted answers. ReferenceServer
 * starts the process, learns its address from its output and reads login codes from the mail files
 * it writes. One test signs in a new user through the views and restarts the app over the same
 * stored data; the other calls auth and the live connection directly while LogCapture collects the
 * log, then searches it for tokens and codes. Both check url() first, because a server that did
 * not start shows up only as an empty address.
 */
#include "core/http/api_client.h"
#include "core/logging.h"
#include "core/storage/local_store.h"
#include "core/ws_client.h"
#include "support/app_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

// The reference server on a free loopback port, with an in-memory database and a mailer
// writing into a folder of its own.
class ReferenceServer {
public:
    ReferenceServer() {
        m_process.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
        // A test that crashes must not leave its server behind.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        // Port 0 lets the system pick a free port, so the real one is known only once the server
        // prints it.
        m_process.start(QStringLiteral(OLVISTA_SERVER_BINARY),
                        {"--port", "0", "--db", ":memory:", "--outbox", m_outbox.path()});
        static const QRegularExpression listening(
            QStringLiteral(R"(^listening on (http://127\.0\.0\.1:\d+)$)"));
        // One limit of ten seconds covers the whole start. The loop also ends when the process
        // stops, so a failed start does not use up the full time.
        const QDeadlineTimer deadline(10000);
        while (m_url.isEmpty() && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning) {
            // Waits only when no full line is buffered, and only for the time left. When the wait
            // fails, the loop conditions are checked again and decide whether to go on.
            if (!m_process.canReadLine() &&
                !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                continue;
            while (m_process.canReadLine()) {
                // readLine() keeps the line ending; trimmed() removes it so that the anchored
                // pattern sees the bare line.
                const auto match =
                    listening.match(QString::fromUtf8(m_process.readLine()).trimmed());
                if (match.hasMatch())
                    m_url = QUrl(match.captured(1));
            }
        }
    }
    ~ReferenceServer() {
        // Asks the server to stop, forces it after five seconds, then waits again so that a killed
        // process is gone before its folder is removed.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    QUrl url() const {
        return m_url;
    }

    // The code of the newest mail to `address`, or empty text when none has come yet.
    QString latestCode(const QString &address) const {
        static const QRegularExpression code(QStringLiteral("^[0-9]{6}$"));
        const QDir outbox(m_outbox.path());
        // Reading names in reverse order gives the newest mail first, provided the file names sort
        // by time of arrival.
        for (const auto &name :
             outbox.entryList({"*.txt"}, QDir::Files, QDir::Name | QDir::Reversed)) {
            QFile mail(outbox.filePath(name));
            if (!mail.open(QIODevice::ReadOnly))
                continue;
            const auto lines = QString::fromUtf8(mail.readAll()).split(QLatin1Char('\n'));
            // Compares whole lines, so a longer address that merely contains this one does not
            // match.
            if (!lines.contains(QStringLiteral("To: ") + address))
                continue;
            // Only a line made up of exactly six digits counts, not a number inside a sentence. A
            // mail without such a line is passed over for an older one.
            for (const auto &line : lines) {
                if (code.match(line.trimmed()).hasMatch())
                    return line.trimmed();
            }
        }
        return {};
    }

private:
    // Declared before the process and therefore destroyed after it, so the folder exists for as
    // long as the server may write to it.
    QTemporaryDir m_outbox;
    QProcess m_process;
    QUrl m_url;
};

// Everything the client logs while it is installed, every category on.
class LogCapture {
public:
    LogCapture() {
        // The list is static and outlives a capture, so lines from an earlier one have to be
        // cleared.
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("olvista.*=true"));
        // Qt takes a plain function pointer here, so the lambda cannot capture this object; that
        // is why the lines are kept in a static list. Putting the category in front gives lines
        // such as "olvista.ws: connected".
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context,
                                               const QString &message) {
            lines().append(QString::fromLatin1(context.category) + QLatin1String(": ") + message);
        });
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList &lines() {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler m_previous;
};

} // namespace

class SignInFlowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs slots in the order they are declared, so this one runs first although its body
    // stands below the class.
    void nothingSecretIsLogged();
    void aNewUserSignsInThroughTheThreeViews() {
        ReferenceServer server;
        QVERIFY(server.url().isValid() && !server.url().isEmpty());
        // Declared before both app instances so that it outlives them and the second finds what
        // the first wrote.
        QTemporaryDir localData;
        // Held by pointer so that the app can be destroyed in the middle of the test, which stands
        // for closing it.
        auto app = std::make_unique<AppFixture>(server.url());
        app->localStoreBase = localData.path();
        QVERIFY(app->start());
        QCOMPARE(app->router().currentLocation(), QString("/login"));
        QVERIFY(!app->app.registry()->localStore());

        // A new address has to register: the segment before the address field.
        QTest::keyClick(app->window, Qt::Key_Backtab);
        QTest::keyClick(app->window, Qt::Key_Space);
        QTest::keyClick(app->window, Qt::Key_Tab);
        app->type("ann@example.org");
        QTest::keyClick(app->window, Qt::Key_Return);
        QTRY_COMPARE(app->router().currentLocation(), QString("/login/code"));
        QVERIFY(app->find("codeField"));
        QString code;
        // Another process writes the mail, so the folder is read again until a code appears; the
        // assignment keeps the value that ended the wait.
        QTRY_VERIFY(!(code = server.latestCode("ann@example.org")).isEmpty());

        app->type(code);
        QTRY_COMPARE(app->router().locations(), QStringList{"/profile-setup"});
        QVERIFY(app->field("displayNameField"));
        // Keys go to whatever has the focus, so typing has to wait until the name field has it.
        QTRY_VERIFY(app->field("displayNameField")->hasActiveFocus());
        app->type("Ann Lee");
        QTest::keyClick(app->window, Qt::Key_Tab);
        app->type("ann_lee");
        QTest::keyClick(app->window, Qt::Key_Return);
        QTRY_COMPARE(app->router().locations(), QStringList{"/chats"});

        const auto stored = app->store->entries();
        QVERIFY(!stored.value("access_token").isEmpty());
        QVERIFY(!stored.value("refresh_token").isEmpty());
        QVERIFY(!stored.value("user_id").isEmpty());
        QCOMPARE(stored.value("email"), QString("ann@example.org"));
        QCOMPARE(stored.value("display_name"), QString("Ann Lee"));
        QCOMPARE(stored.value("username"), QString("ann_lee"));
        QCOMPARE(stored.value("avatar_index"), QString("0"));
        QCOMPARE(stored.value("profile_setup_done"), QString("true"));
        // Asks the server itself, which shows that the stored token works and that the name was
        // saved there and not only on the client.
        const auto me = await(app->app.registry()->apiClient().me());
        QVERIFY(me.contains("user"));
        QCOMPARE(textOr(me.at("user"), "display_name"), QString("Ann Lee"));
        // The signed-in user's own local store opened with the sign-in.
        const LocalStore *local = app->app.registry()->localStore();
        QVERIFY(local && local->persists());
        QCOMPARE(local->userId(), stored.value("user_id"));

        // A restart over the same store opens on the conversations list, and on the same user's
        // local store.
        const auto store = app->store;
        // The first app has to be gone before the next opens the same local store; the shared
        // pointer taken above keeps the sign-in entries alive.
        app.reset();
        AppFixture again(server.url());
        again.store = store;
        again.localStoreBase = localData.path();
        QVERIFY(again.start());
        QCOMPARE(again.router().locations(), QStringList{"/chats"});
        QVERIFY(again.app.registry()->localStore());
        QCOMPARE(again.app.registry()->localStore()->userId(), stored.value("user_id"));
    }
};

// A sign-in with a mistyped code, a request with an expired token that is refreshed and
// repeated, and a live connection, every logging category on: no token and no code reaches the
// log, though the failures and the connection are logged.
void SignInFlowTest::nothingSecretIsLogged() {
    ReferenceServer server;
    QVERIFY(server.url().isValid() && !server.url().isEmpty());
    AppFixture app(server.url());
    QVERIFY(app.start());
    // Declared after the app, so the message handler is put back before the app is destroyed.
    LogCapture log;
    // With a category switched off, the search for secrets would pass simply because nothing was
    // logged.
    QVERIFY(logHttp().isDebugEnabled() && logWs().isDebugEnabled());

    auto &auth = app.auth();
    QCOMPARE(await(auth.requestCode("cy@example.org", AuthMode::registration)).error, std::nullopt);
    QString code;
    QTRY_VERIFY(!(code = server.latestCode("cy@example.org")).isEmpty());
    // A fixed wrong code could happen to be the real one: if the server sent 000000, then 111111
    // is used instead.
    const QString wrongCode =
        code == "000000" ? QStringLiteral("111111") : QStringLiteral("000000");
    QVERIFY(await(auth.verifyCode(wrongCode)).error.has_value());
    QCOMPARE(await(auth.verifyCode(code)).error, std::nullopt);
    const QString firstAccess = app.store->entries().value("access_token");
    const QString firstRefresh = app.store->entries().value("refresh_token");
    QVERIFY(!firstAccess.isEmpty() && !firstRefresh.isEmpty());

    const QString expired = QStringLiteral("expired-access-token-x");
    // Overwrites only the access token. The next call is refused, the untouched refresh token
    // obtains a new pair, and the call is repeated, so me() still succeeds.
    app.store->setEntry("access_token", expired);
    const auto me = await(app.app.registry()->apiClient().me());
    QVERIFY(me.contains("user"));
    const QString secondAccess = app.store->entries().value("access_token");
    const QString secondRefresh = app.store->entries().value("refresh_token");
    // Both tokens must have been replaced; otherwise the list of secrets below would not cover a
    // second pair.
    QVERIFY(secondAccess != expired && secondRefresh != firstRefresh);

    WsClient live(server.url(), {.reconnectDelay = std::chrono::milliseconds(100)});
    bool connected = false;
    live.setOnConnected([&connected] { connected = true; });
    live.connect(secondAccess);
    QTRY_VERIFY(connected);

    const QStringList lines = LogCapture::lines();
    const QString all = lines.join(QLatin1Char('\n'));
    // These three lines prove that the failure, the refresh and the connection were really logged,
    // so the absence of secrets below means something.
    QVERIFY2(all.contains("verify-code failed"), qPrintable(all));
    QVERIFY2(all.contains("refreshing the token pair"), qPrintable(all));
    QVERIFY2(all.contains("olvista.ws: connected"), qPrintable(all));
    // Covers each code and token used above, replaced and rejected ones included; a failure prints
    // the whole log.
    for (const QString &secret :
         {code, wrongCode, firstAccess, firstRefresh, expired, secondAccess, secondRefresh})
        QVERIFY2(!all.contains(secret), qPrintable(all));
}

QTEST_MAIN(SignInFlowTest)
#include "test_sign_in_flow.moc"
