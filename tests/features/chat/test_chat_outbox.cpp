#include "core/http/api_client.h"
#include "core/http/http_client.h"
#include "core/storage/local_store.h"
#include "core/storage/session_storage.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_outbox.h"
#include "features/chat/message_list_model.h"
#include "features/chat/recording_file.h"
#include "support/direct_chat.h"
#include "support/qml_fixture.h"
#include "support/tcp_relay.h"
#include "test_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using olvista::test::TestServer;

namespace {
constexpr int kWaitMs = 15000;

// Ann's outboxes of her conversation with Bob, kept in a local store in a temporary folder,
// sending to the reference server through a relay the test can stop listening, hold or cut.
// The client's side is a process of its own that can end and start again.
struct Sender {
    // What lives and dies with the client's process.
    struct Process {
        Process(SessionStorage &storage, const QUrl &url, const QString &folder,
                const QString &userId)
            : client(storage, url, HttpTimeouts{2000ms, 5000ms}), api(client),
              store(folder, userId) {
            store.open();
        }
        HttpClient client;
        ApiClient api;
        LocalStore store;
    };

    Sender() : relay(server.port()) { start(); }

    bool ready() const { return !people.chatId.isEmpty() && process->store.persists(); }

    void start() {
        process = std::make_unique<Process>(storage, relay.url(), folder.path(), people.ann.userId);
    }
    // Its requests on their way end with it.
    void stop() { process.reset(); }

    std::shared_ptr<ChatOutbox> newOutbox() {
        return std::make_shared<ChatOutbox>(process->api, people.chatId, ChatOutbox::Clock{},
                                            &process->store);
    }

    // What another process would read from the file now, with nothing more written: what a
    // killed process leaves.
    QList<StoredOutgoing> inFile() const {
        LocalStore reader(folder.path(), people.ann.userId);
        reader.open();
        return reader.outgoing(people.chatId);
    }

    QStringList onServer() { return people.contentsOnServer(server); }

    TestServer server;
    DirectChat people{server};
    TcpRelay relay;
    QTemporaryDir folder;
    SessionStorage storage{people.store};
    std::unique_ptr<Process> process;
};

QStringList textsOf(const QList<StoredOutgoing> &messages) {
    QStringList texts;
    for (const auto &message : messages)
        texts.append(message.text);
    return texts;
}

QStringList statesOf(const QList<StoredOutgoing> &messages) {
    QStringList states;
    for (const auto &message : messages)
        states.append(message.state == StoredOutgoing::State::failed ? "failed" : "waiting");
    return states;
}

// The server refuses a text this long.
QString tooLong() {
    return QString(5000, QLatin1Char('x'));
}
} // namespace

class ChatOutboxTest : public QObject {
    Q_OBJECT

private slots:
    // Nothing listens where the server should be: the messages wait, marked on their
    // placeholders, and none fails. Once the server answers they go out in the order written.
    void withoutAConnectionMessagesWaitThenGoOutInOrder() {
        Sender s;
        QVERIFY(s.ready());
        QVERIFY(s.relay.setListening(false));
        auto outbox = s.newOutbox();
        ChatController controller(s.process->api, s.people.chatId, s.storage, {}, outbox);
        MessageListModel rows;
        rows.setController(&controller);
        QSignalSpy failed(outbox.get(), &ChatOutbox::failed);
        QSignalSpy accepted(outbox.get(), &ChatOutbox::accepted);
        QCoro::connect(controller.send(QStringLiteral("one")), this, [](const SendOutcome &) {});
        QTRY_VERIFY_WITH_TIMEOUT(outbox->waitingForNetwork(), kWaitMs);
        QCoro::connect(controller.send(QStringLiteral("two")), this, [](const SendOutcome &) {});

        QCOMPARE(failed.size(), 0);
        QCOMPARE(textsOf(s.inFile()), (QStringList{"one", "two"}));
        QCOMPARE(rows.rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            QVERIFY(!rows.index(row).data(MessageListModel::SendFailedRole).toBool());
            QVERIFY(rows.index(row).data(MessageListModel::WaitingForNetworkRole).toBool());
        }

        QVERIFY(s.relay.setListening(true));
        QTRY_VERIFY_WITH_TIMEOUT(outbox->messages().isEmpty(), kWaitMs);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(accepted.size(), 2);
        QVERIFY(!outbox->waitingForNetwork());
        QCOMPARE(s.onServer(), (QStringList{"one", "two"}));
        QCOMPARE(s.inFile(), QList<StoredOutgoing>());
        for (int row = 0; row < rows.rowCount(); ++row)
            QVERIFY(!rows.index(row).data(MessageListModel::WaitingForNetworkRole).toBool());
    }

    // A message the server refused stays failed; one on its way when the process ends is in the
    // file as waiting. The next start's outbox sends the waiting one and keeps the failed one.
    void aRestartResumesWaitingMessagesAndKeepsFailedOnes() {
        Sender s;
        QVERIFY(s.ready());
        QString refusedId;
        {
            auto outbox = s.newOutbox();
            QSignalSpy failed(outbox.get(), &ChatOutbox::failed);
            QCoro::connect(outbox->sendText(tooLong()), this, [](const SendOutcome &) {});
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
            QVERIFY(!outbox->waitingForNetwork());

            s.relay.cutConnections();
            s.relay.setHolding(true);
            QCoro::connect(outbox->sendText(QStringLiteral("on its way")), this,
                           [](const SendOutcome &) {});
            QTRY_COMPARE_WITH_TIMEOUT(s.relay.heldCount(), 1, kWaitMs);
            const auto left = s.inFile();
            QCOMPARE(textsOf(left), (QStringList{tooLong(), "on its way"}));
            QCOMPARE(statesOf(left), (QStringList{"failed", "waiting"}));
            refusedId = left.first().localId;
        }
        // The held request never reaches the server.
        s.stop();
        s.relay.cutConnections();
        s.relay.setHolding(false);
        s.start();

        auto outbox = s.newOutbox();
        QCOMPARE(outbox->messages().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(outbox->messages().size(), 1, kWaitMs);
        const OutgoingMessage &kept = outbox->messages().first();
        QCOMPARE(kept.localId, refusedId);
        QCOMPARE(kept.text, tooLong());
        QVERIFY(kept.state == OutgoingMessage::State::failed);
        QCOMPARE(s.onServer(), QStringList{"on its way"});
        QCOMPARE(statesOf(s.inFile()), QStringList{"failed"});

        // Sent again, it fails again: the server still refuses it.
        QSignalSpy failed(outbox.get(), &ChatOutbox::failed);
        QCoro::connect(outbox->retry(kept.localId), this, [](const SendOutcome &) {});
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
        QVERIFY(!outbox->waitingForNetwork());
        QCOMPARE(s.onServer(), QStringList{"on its way"});
    }

    // A message whose answer was cut may be on the server: the file says it failed the moment it
    // does, so a process killed right after does not send it again at the next start.
    void aSendThatMayHaveArrivedIsFailedInTheFileAtOnce() {
        Sender s;
        QVERIFY(s.ready());
        s.relay.setCuttingAnswers(true);
        {
            auto outbox = s.newOutbox();
            QStringList statesWhenFailed;
            connect(outbox.get(), &ChatOutbox::failed, this,
                    [&] { statesWhenFailed = statesOf(s.inFile()); });
            QCoro::connect(outbox->sendText(QStringLiteral("maybe sent")), this,
                           [](const SendOutcome &) {});
            QTRY_COMPARE_WITH_TIMEOUT(statesWhenFailed, QStringList{"failed"}, kWaitMs);
        }
        s.relay.setCuttingAnswers(false);
        s.stop();
        s.start();
        auto outbox = s.newOutbox();
        QCOMPARE(outbox->messages().size(), 1);
        QVERIFY(outbox->messages().first().state == OutgoingMessage::State::failed);
        QCOMPARE(s.onServer(), QStringList{"maybe sent"});
    }

    // The recorder's folder is emptied at every start: a queued note moves into the store's
    // voice folder, lives there through a restart, and goes once the server has it.
    void aQueuedVoiceNoteLivesInTheStoreUntilAccepted() {
        Sender s;
        QVERIFY(s.ready());
        QTemporaryDir recorder;
        const QString recorded = recorder.filePath(QStringLiteral("ov_voice_1.m4a"));
        {
            QFile file(recorded);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'a'));
        }
        const QString voiceFolder = QFileInfo(s.process->store.newVoiceFilePath()).absolutePath();
        QVERIFY(s.relay.setListening(false));
        QString stored;
        {
            auto outbox = s.newOutbox();
            QCoro::connect(outbox->sendVoice(RecordingFile(recorded), 1500), this,
                           [](const SendOutcome &) {});
            QVERIFY(!QFile::exists(recorded));
            const auto left = s.inFile();
            QCOMPARE(left.size(), 1);
            stored = left.first().voicePath;
            QCOMPARE(QFileInfo(stored).absolutePath(), voiceFolder);
            QVERIFY(QFile::exists(stored));
            QCOMPARE(outbox->messages().first().voicePath(), stored);
            QTRY_VERIFY_WITH_TIMEOUT(outbox->waitingForNetwork(), kWaitMs);
        }
        s.stop();
        s.start();
        QVERIFY(QFile::exists(stored));

        QVERIFY(s.relay.setListening(true));
        auto outbox = s.newOutbox();
        QTRY_VERIFY_WITH_TIMEOUT(outbox->messages().isEmpty(), kWaitMs);
        QCOMPARE(s.onServer(), QStringList{"(voice)"});
        QVERIFY(!QFile::exists(stored));
        QCOMPARE(s.inFile(), QList<StoredOutgoing>());
    }

    // The bubble of a message that waits for the network says so; one that is sent does not.
    void aBubbleWaitingForTheNetworkSaysSo() {
        QmlScene scene;
        QVERIFY2(scene.load(R"(
            import QtQuick
            import Olvista.Chat
            Window {
                width: 400; height: 200; visible: true
                property alias waiting: waiting
                property alias sent: sent
                MessageBubble {
                    id: waiting
                    width: 380
                    content: "hello"; timeText: "10:00"; status: "pending"; own: true
                    sendFailed: false; waitingForNetwork: true
                }
                MessageBubble {
                    id: sent
                    y: 100; width: 380
                    content: "hello"; timeText: "10:00"; status: "sent"; own: true
                    sendFailed: false; waitingForNetwork: false
                }
            })"),
                 qPrintable(scene.errors()));
        const auto label = [&scene](const char *bubble) {
            auto *item = scene.root()->property(bubble).value<QQuickItem *>();
            return QmlItems::findIn(item, QStringLiteral("waitingForNetwork"));
        };
        QVERIFY(label("waiting") && label("sent"));
        QVERIFY(label("waiting")->isVisible());
        QCOMPARE(label("waiting")->property("text").toString(), QString("Waiting for network"));
        QVERIFY(!label("sent")->isVisible());
    }
};

QTEST_MAIN(ChatOutboxTest)
#include "test_chat_outbox.moc"
