#include "test_server.h"

#include <QDir>
#include <QTest>

using namespace olvista::test;

// Guessing limits of the sign-in codes. Each row starts a server with its options and plays
// steps, each "verb address expected-status":
//   request: a registration code for the address;
//   wrong / right: a verification with a wrong code / the code last mailed;
//   wait: the given milliseconds pass (the address is ignored);
//   mails: the outbox comes to hold that many mails (the status column is the count).
class TstServerLimits : public QObject {
    Q_OBJECT

private slots:
    void attemptsAreLimited_data();
    void attemptsAreLimited();
};

namespace {

QString addressOf(const QString &name) {
    return name + QStringLiteral("@example.org");
}

// A code that is not the one mailed.
QString wrongCode(const QString &mailed) {
    const int code = mailed.isEmpty() ? 0 : (mailed.toInt() + 1) % 1000000;
    return QStringLiteral("%1").arg(code, 6, 10, QLatin1Char('0'));
}

qsizetype mailsIn(const QString &outbox) {
    return QDir(outbox).entryList({QStringLiteral("*.txt")}, QDir::Files).size();
}

} // namespace

void TstServerLimits::attemptsAreLimited_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("steps");

    QStringList tenWrongAcrossCodes{"request ann 200"};
    for (int code = 0; code < 2; ++code) {
        for (int attempt = 0; attempt < 5; ++attempt)
            tenWrongAcrossCodes << "wrong ann 401";
        tenWrongAcrossCodes << "request ann 200";
    }
    tenWrongAcrossCodes << "right ann 429"
                        << "request bob 200"
                        << "right bob 200";
    QTest::newRow("ten wrong codes close the address, new codes or not")
        << QStringList() << tenWrongAcrossCodes;

    QTest::newRow("a second code within 30 seconds")
        << QStringList{"--code-interval", "30"}
        << QStringList{"request ann 200", "request ann 429", "right ann 200"};

    QTest::newRow("codes per window")
        << QStringList{"--codes-per-window", "3"}
        << QStringList{"request ann 200", "request ann 200", "request ann 200", "request ann 429",
                       "request bob 200"};

    QTest::newRow("the window passes")
        << QStringList{"--limit-window", "2", "--wrong-codes-per-window", "2"}
        << QStringList{"request ann 200", "wrong ann 401", "wrong ann 401",
                       "right ann 429",   "wait - 2100",   "right ann 200"};

    QTest::newRow("one client address")
        << QStringList{"--client-attempts-per-window", "3"}
        << QStringList{"request ann 200", "request bob 200", "wrong ann 401", "request cy 429",
                       "right bob 429"};

    QTest::newRow("an expired code's mail is removed")
        << QStringList{"--code-lifetime", "1"}
        << QStringList{"request ann 200", "mails - 1", "mails - 0", "right ann 401"};
}

void TstServerLimits::attemptsAreLimited() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, steps);

    TestServer server(options);
    QVERIFY(server.started());
    // The code mailed last to each address, kept after its mail is gone.
    QHash<QString, QString> mailed;
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        QCOMPARE(parts.size(), 3);
        const QString &verb = parts[0];
        const QString address = addressOf(parts[1]);
        const int expected = parts[2].toInt();
        if (verb == QLatin1String("wait")) {
            QTest::qWait(expected);
            continue;
        }
        if (verb == QLatin1String("mails")) {
            QTRY_COMPARE_WITH_TIMEOUT(mailsIn(server.outbox()), qsizetype(expected), 10000);
            continue;
        }
        HttpReply reply;
        if (verb == QLatin1String("request")) {
            reply = server.post("/api/v1/auth/request-code",
                                Json{{"email", address.toStdString()}, {"mode", "register"}});
            if (reply.status == 200)
                mailed[address] = server.latestCode(address);
        } else {
            const QString code = verb == QLatin1String("right") ? mailed.value(address)
                                                                : wrongCode(mailed.value(address));
            reply = server.post("/api/v1/auth/verify-code", Json{{"email", address.toStdString()},
                                                                 {"code", code.toStdString()}});
        }
        QVERIFY2(reply.status == expected,
                 qPrintable(step + QStringLiteral(": answered ") + QString::number(reply.status)));
        if (expected == 429)
            QCOMPARE(text(reply.json["message"]),
                     QStringLiteral("Too many attempts, try again later"));
    }
}

QTEST_GUILESS_MAIN(TstServerLimits)
#include "tst_server_limits.moc"
