#include "app_fixture.h"
#include "core/http/api_client.h"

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
        m_process.start(QStringLiteral(OLVISTA_SERVER_BINARY),
                        {"--port", "0", "--db", ":memory:", "--outbox", m_outbox.path()});
        static const QRegularExpression listening(
            QStringLiteral(R"(^listening on (http://127\.0\.0\.1:\d+)$)"));
        const QDeadlineTimer deadline(10000);
        while (m_url.isEmpty() && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning) {
            if (!m_process.canReadLine() &&
                !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                continue;
            while (m_process.canReadLine()) {
                const auto match =
                    listening.match(QString::fromUtf8(m_process.readLine()).trimmed());
                if (match.hasMatch())
                    m_url = QUrl(match.captured(1));
            }
        }
    }
    ~ReferenceServer() {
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
        for (const auto &name :
             outbox.entryList({"*.txt"}, QDir::Files, QDir::Name | QDir::Reversed)) {
            QFile mail(outbox.filePath(name));
            if (!mail.open(QIODevice::ReadOnly))
                continue;
            const auto lines = QString::fromUtf8(mail.readAll()).split(QLatin1Char('\n'));
            if (!lines.contains(QStringLiteral("To: ") + address))
                continue;
            for (const auto &line : lines) {
                if (code.match(line.trimmed()).hasMatch())
                    return line.trimmed();
            }
        }
        return {};
    }

private:
    QTemporaryDir m_outbox;
    QProcess m_process;
    QUrl m_url;
};

} // namespace

class SignInFlowTest : public QObject {
    Q_OBJECT

private slots:
    void aNewUserSignsInThroughTheThreeViews() {
        ReferenceServer server;
        QVERIFY(server.url().isValid() && !server.url().isEmpty());
        auto app = std::make_unique<AppFixture>(server.url());
        QVERIFY(app->start());
        QCOMPARE(app->router().currentLocation(), QString("/login"));

        // A new address has to register: the segment before the address field.
        QTest::keyClick(app->window, Qt::Key_Backtab);
        QTest::keyClick(app->window, Qt::Key_Space);
        QTest::keyClick(app->window, Qt::Key_Tab);
        app->type("ann@example.org");
        QTest::keyClick(app->window, Qt::Key_Return);
        QTRY_COMPARE(app->router().currentLocation(), QString("/login/code"));
        QVERIFY(app->find("codeField"));
        QString code;
        QTRY_VERIFY(!(code = server.latestCode("ann@example.org")).isEmpty());

        app->type(code);
        QTRY_COMPARE(app->router().locations(), QStringList{"/profile-setup"});
        QVERIFY(app->field("displayNameField"));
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
        const auto me = await(app->app.registry()->apiClientProvider().me());
        QVERIFY(me.contains("user"));
        QCOMPARE(textOr(me.at("user"), "display_name"), QString("Ann Lee"));

        // A restart over the same store opens on the conversations list.
        const auto store = app->store;
        app.reset();
        AppFixture again(server.url());
        again.store = store;
        QVERIFY(again.start());
        QCOMPARE(again.router().locations(), QStringList{"/chats"});
    }
};

QTEST_MAIN(SignInFlowTest)
#include "test_sign_in_flow.moc"
