/*
 * Covers how starts that share a folder and a key agree on who runs. A claim resolves to primary
 * for the first start, to secondary when a running primary answered, and to failed when the holder
 * stays silent. Each test plays several processes inside one by creating several SingleInstance
 * objects, and a signal spy counts how often the primary was asked to come forward.
 */
#include "app/single_instance.h"
#include "support/await.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Role = SingleInstance::Role;

class SingleInstanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    const QString m_key = QStringLiteral("test.instance.Key");

private slots:
    void aSecondStartRaisesTheFirstAndEnds() {
        SingleInstance first(m_folder.path(), m_key);
        QCOMPARE(await(first.claim()), Role::primary);
        // Watching begins after the first claim, so the counts below come from the later starts
        // alone.
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        SingleInstance second(m_folder.path(), m_key);
        QCOMPARE(await(second.claim()), Role::secondary);
        QCOMPARE(activations.size(), 1);

        SingleInstance third(m_folder.path(), m_key);
        QCOMPARE(await(third.claim()), Role::secondary);
        QCOMPARE(activations.size(), 2);
    }

    void theNextStartAfterTheFirstEndedRunsTheClient() {
        {
            SingleInstance first(m_folder.path(), m_key);
            QCOMPARE(await(first.claim()), Role::primary);
        }
        // The first instance was destroyed at the end of the block above, which must free both the
        // lock and the socket name.
        SingleInstance next(m_folder.path(), m_key);
        QCOMPARE(await(next.claim()), Role::primary);
    }

    // A crashed client leaves its socket file behind; its lock file is stale as its process is
    // gone.
    void aSocketLeftBehindDoesNotBlockTheNextStart() {
        // A plain file now occupies the socket's path while no lock exists, so the claim has to
        // clear it before listening. The second start then proves that the new socket really
        // answers.
        QFile leftover(m_folder.filePath(m_key + ".socket"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();

        SingleInstance next(m_folder.path(), m_key);
        QCOMPARE(await(next.claim()), Role::primary);
        SingleInstance second(m_folder.path(), m_key);
        QCOMPARE(await(second.claim()), Role::secondary);
    }

    // Two processes must never run on one session: a holder that does not answer is not
    // taken over, and the wait for it is bounded.
    void aHolderThatNeverAnswersIsNotTakenOver() {
        // The lock is held but nobody listens on the socket, so the late start can neither become
        // primary nor get an answer.
        QLockFile holder(m_folder.filePath(m_key + ".lock"));
        QVERIFY(holder.tryLock(0));

        SingleInstance late(m_folder.path(), m_key);
        QCOMPARE(await(late.claim(300ms)), Role::failed);
    }

    void otherTalkOnTheSocketRaisesNothing_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("another request") << QByteArray("quit\n");
        // Without a newline the request never completes; the primary has to hang up instead of
        // collecting bytes for ever.
        QTest::newRow("a line without end") << QByteArray(4096, 'a');
        QTest::newRow("nothing") << QByteArray();
    }
    void otherTalkOnTheSocketRaisesNothing() {
        QFETCH(QByteArray, sent);
        SingleInstance first(m_folder.path(), m_key);
        QCOMPARE(await(first.claim()), Role::primary);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        QLocalSocket socket;
        socket.connectToServer(m_folder.filePath(m_key + ".socket"));
        QVERIFY(socket.waitForConnected(5000));
        socket.write(sent);
        // A peer that sent nothing has given no cause to be cut off, so in that row the test
        // closes the connection itself.
        if (!sent.isEmpty())
            QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        socket.disconnectFromServer();

        // The client still answers a real request afterwards.
        SingleInstance second(m_folder.path(), m_key);
        QCOMPARE(await(second.claim()), Role::secondary);
        // The one activation belongs to the real second start; had the earlier bytes counted as a
        // request, there would be two.
        QCOMPARE(activations.size(), 1);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
