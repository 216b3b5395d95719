/*
 * Tests voice notes from the microphone to the sent message. The first tests drive VoiceRecorder
 * directly and probe the file it leaves; the later ones press the record button through
 * ChatViewModel, with HTTP answers scripted by the fixture, and check the requests, the notices
 * and the recordings folder. RecordingHooks replaces the permission question, the recorder or the
 * tick length where a test needs control over them. Tests that need real sound skip themselves
 * without a microphone, while refusals and failing starts are simulated. Recordings are
 * asynchronous, so results are awaited or polled with a time limit.
 */
#include "chat_view_model_fixture.h"
#include "features/chat/chat_controller.h"
#include "features/chat/recording_file.h"
#include "features/chat/voice_recorder.h"
#include "recording_wait.h"
#include "voice_file.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// An empty result shows that a recording was cleaned up; it is also empty when the folder does not
// exist.
QStringList voiceFiles() {
    return QDir(RecordingFile::folder()).entryList(QDir::Files);
}

QCoro::Task<bool> refused() {
    co_return false;
}

// A start that fails or hears nothing; it leaves its file behind, as the recorder does.
class FailingRecorder : public VoiceRecorder {
public:
    // Completes without suspending and reports failure, with the file already created, so whoever
    // called it has to clean up.
    QCoro::Task<bool> start(QString path) override {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        co_return false;
    }
};

// Recording needs a microphone: the fake one of scripts/session-services.sh.
bool microphoneAvailable() {
    // An unset and an empty variable both count as no microphone.
    return !qEnvironmentVariableIsEmpty("OLVISTA_FAKE_MICROPHONE");
}

// The server's answer to a sent voice note. Its id, v1, is how a test recognises that this answer
// has reached the chat.
Json voiceMessage() {
    Json message = messageJson(QStringLiteral("v1"), QStringLiteral("me"), 40);
    message["content"] = "";
    message["type"] = "voice";
    message["media_url"] = "/media/v1.m4a";
    message["media_duration"] = 3000;
    return message;
}
} // namespace

class VoiceRecordingTest : public QObject {
    Q_OBJECT

private slots:
    // The recordings folder of the test mode's own data location and the recorder's own folder,
    // emptied before each test.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // The temporary directory is shared by the tests of this class, and several use the same name,
    // note.m4a, so a leftover could pass for a new recording.
    void init() {
        QDir(RecordingFile::folder()).removeRecursively();
        QDir recorderFiles(m_temp.path());
        for (const QString &name : recorderFiles.entryList(QDir::Files))
            recorderFiles.remove(name);
    }

    // A second of tone, then silence, starts with the press: the file holds the tone from its
    // beginning (a person speaks at once) and the silence after it, in the format sent.
    void aRecordingHoldsTheMicrophoneFromThePressOnAsAacInMp4() {
        if (!microphoneAvailable())
            QSKIP("no microphone: run under scripts/session-services.sh");
        const QString path = m_temp.filePath(QStringLiteral("note.m4a"));
        VoiceRecorder recorder;
        QSignalSpy stopped(&recorder, &VoiceRecorder::stopped);
        const MicrophonePlayback speech(tonePcm(1.0, 3.0));
        QElapsedTimer clock;
        // The three times below share this origin, just before the start: when the start returned,
        // when stop was called and when stop had finished.
        clock.start();
        QVERIFY(await(recorder.start(path)));
        const double started = clock.elapsed() / 1000.0;
        QTest::qWait(1800);
        const double stopping = clock.elapsed() / 1000.0;
        await(recorder.stop());
        const double ended = clock.elapsed() / 1000.0;
        QCOMPARE(stopped.size(), 1);

        const VoiceFileInfo info = probeVoiceFile(path);
        QVERIFY(info.valid);
        // This is FFmpeg's one name for the whole family of MP4-like containers, so it is compared
        // as a whole.
        QCOMPARE(info.container, QString("mov,mp4,m4a,3gp,3g2,mj2"));
        QCOMPARE(info.codec, QString("aac"));
        QCOMPARE(info.profile, FF_PROFILE_AAC_LOW);
        QCOMPARE(info.sampleRate, 44100);
        QCOMPARE(info.channels, 2);
        // The encoder spends up to its rate, less on a tone and silence.
        QVERIFY2(info.bitRate > 0 && info.bitRate <= 128000 * 11 / 10,
                 qPrintable(QString("%1 bit/s").arg(info.bitRate)));
        // Nothing after the reported start is lost, and nothing is there that was not heard.
        const QString timing = QString("%1 s of sound; started after %2 s, stopped at %3 s")
                                   .arg(info.seconds)
                                   .arg(started)
                                   .arg(stopping);
        // If the start returned at 0.3 s, stop was called at 2.1 s and finished at 2.2 s, the file
        // must hold more than 2.1 - 0.3 - 0.1 = 1.7 s and less than 2.2 + 0.05 = 2.25 s.
        QVERIFY2(info.seconds > stopping - started - 0.1, qPrintable(timing));
        QVERIFY2(info.seconds < ended + 0.05, qPrintable(timing));
        // A late start would cut the beginning of the one-second tone and fall below the lower
        // limit; repeated sound would exceed the upper one.
        QVERIFY2(info.loudSeconds > 0.85 && info.loudSeconds < 1.1,
                 qPrintable(QString("%1 s of tone").arg(info.loudSeconds)));
    }

    // Stopped, waited for or not, the recorder leaves a complete file for its owner.
    void stopAndDiscardLeaveACompleteFile_data() {
        QTest::addColumn<bool>("waited");
        QTest::newRow("stop") << true;
        QTest::newRow("discard") << false;
    }
    void stopAndDiscardLeaveACompleteFile() {
        QFETCH(bool, waited);
        if (!microphoneAvailable())
            QSKIP("no microphone: run under scripts/session-services.sh");
        const QString path = m_temp.filePath(QStringLiteral("note.m4a"));
        // The QPointer turns null when the recorder is deleted, which is how the discard case
        // learns that it is gone.
        QPointer recorder(new VoiceRecorder);
        QSignalSpy stopped(recorder.data(), &VoiceRecorder::stopped);
        QVERIFY(await(recorder->start(path)));
        QTest::qWait(300);
        if (waited) {
            await(recorder->stop());
            // Ending again finds nothing to end.
            await(recorder->stop());
            QCOMPARE(stopped.size(), 1);
            delete recorder.data();
        } else {
            // Nobody waits for the ending here: the recorder finishes its file and then deletes
            // itself, so the file may be probed once the pointer is null.
            recorder->discard();
            QTRY_VERIFY_WITH_TIMEOUT(!recorder, kWaitMs);
        }
        const VoiceFileInfo info = probeVoiceFile(path);
        QVERIFY(info.valid);
        QVERIFY2(info.seconds > 0.2, qPrintable(QString("%1 s").arg(info.seconds)));
        // No working or partial file may remain beside the recording.
        QCOMPARE(QDir(m_temp.path()).entryList(QDir::Files), QStringList{"note.m4a"});
    }

    // Without a microphone, or with nowhere to write, a start says so at once rather than
    // waiting for sound that cannot come.
    void aStartThatCannotRecordFailsAtOnce_data() {
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<QString>("file");
        // This row needs no microphone and so runs on machines without one as well.
        QTest::newRow("no microphone") << false << "note.m4a";
        QTest::newRow("a folder that is not there") << true << "missing/note.m4a";
    }
    void aStartThatCannotRecordFailsAtOnce() {
        QFETCH(bool, withDevice);
        QFETCH(QString, file);
        if (withDevice && !microphoneAvailable())
            QSKIP("no microphone: run under scripts/session-services.sh");
        // Naming a device that does not exist stands for a machine without a microphone, whatever
        // the machine really has.
        auto recorder = withDevice ? std::make_unique<VoiceRecorder>()
                                   : std::make_unique<VoiceRecorder>("no such microphone");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!await(recorder->start(m_temp.filePath(file))));
        // Half the limit for the first sound tells an immediate refusal from a start that waited
        // in vain and then gave up.
        QVERIFY2(clock.elapsed() < VoiceRecorder::firstSoundLimit.count() / 2,
                 qPrintable(QString("gave up after %1 ms").arg(clock.elapsed())));
        // Stopping after a failed start must return, with nothing to end.
        await(recorder->stop());
        // Directories are listed too, so creating the missing folder would also fail the test.
        QCOMPARE(QDir(m_temp.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void aRecordingIsSentInWholeSecondsAndItsFileRemoved() {
        if (!microphoneAvailable())
            QSKIP("no microphone: run under scripts/session-services.sh");
        ChatScreenFixture f;
        f.http.script("POST", "/api/v1/media", {answer(Json{{"url", "/media/v1.m4a"}}, 201)});
        f.http.script("POST", "/chats/c1/messages", {answer(voiceMessage(), 201)});
        auto *screen = f.open();
        // Five seconds of tone outlast the 3.7 seconds waited below, so there is sound until the
        // stop.
        const MicrophonePlayback speech(tonePcm(5.0));

        await(screen->toggleRecordingTask());
        QVERIFY(screen->recording());
        QCOMPARE(screen->elapsedText(), QString("0:00"));
        const QStringList files = voiceFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY(QRegularExpression("^ov_voice_\\d{13}\\.m4a$").match(files.first()).hasMatch());

        // Part seconds are dropped: about 3.7 s shows as 0:03 and is sent as 3000 ms, not 3700 or
        // 4000.
        QTest::qWait(3700);
        QCOMPARE(screen->elapsedText(), QString("0:03"));
        await(screen->toggleRecordingTask());
        QVERIFY(!screen->recording());

        // The second press ends the recording, but upload and message follow on their own, so the
        // request is polled for.
        QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("POST", "/chats/c1/messages"), 1, kWaitMs);
        // The container and its audio are there: well over the form's own framing.
        const qsizetype uploaded = f.http.received("POST", "/api/v1/media").first().body.size();
        QVERIFY2(uploaded > 4000, qPrintable(QString("the upload holds %1 bytes").arg(uploaded)));
        // Compared byte for byte, so the order of the fields matters as well. The duration is the
        // client's own count; the 3000 in the scripted answer has no part in it.
        QCOMPARE(f.http.received("POST", "/chats/c1/messages").first().body,
                 QByteArray(R"({"content":"","type":"voice","media_url":"/media/v1.m4a",)"
                            R"("media_duration":3000})"));
        // The file goes some time after the message request, once the upload no longer needs it,
        // hence another poll.
        QTRY_COMPARE_WITH_TIMEOUT(voiceFiles(), QStringList(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(screen->controller().state()).first(), QString("v1"),
                                  kWaitMs);
    }

    void aRecordingUnderASecondSendsNothing() {
        if (!microphoneAvailable())
            QSKIP("no microphone: run under scripts/session-services.sh");
        ChatScreenFixture f;
        auto *screen = f.open();
        QSignalSpy notices(screen, &ChatViewModel::messageShown);
        await(screen->toggleRecordingTask());
        QVERIFY(screen->recording());
        // Pressed again with no wait in between, so the recording stays below one second and is
        // dropped with a notice.
        await(screen->toggleRecordingTask());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QString("Recording too short"));
        QCOMPARE(voiceFiles(), QStringList());
        QCOMPARE(f.http.calls("POST", "/api/v1/media"), 0);
        // The chat holds its three messages and no entry for the dropped recording.
        QCOMPARE(screen->controller().state().messages.size(), 3);
    }

    void cancellingKeepsTheTypedText() {
        if (!microphoneAvailable())
            QSKIP("no microphone: run under scripts/session-services.sh");
        ChatScreenFixture f;
        auto *screen = f.open();
        QSignalSpy notices(screen, &ChatViewModel::messageShown);
        screen->editDraft("half a thought");
        await(screen->toggleRecordingTask());
        QVERIFY(screen->recording());
        QCOMPARE(voiceFiles().size(), 1);

        await(screen->cancelRecordingTask());
        QVERIFY(!screen->recording());
        QCOMPARE(screen->draft(), QString("half a thought"));
        QCOMPARE(voiceFiles(), QStringList());
        // Cancelling is the user's own choice, so unlike a recording that is too short it gives no
        // notice.
        QCOMPARE(notices.size(), 0);
        QCOMPARE(f.http.calls("POST", "/api/v1/media"), 0);
    }

    void aPressWhileTheStartIsPendingIsIgnored() {
        if (!microphoneAvailable())
            QSKIP("no microphone: run under scripts/session-services.sh");
        ChatScreenFixture f;
        f.open();
        RecordingHooks hooks;
        // The question stays open a moment, as a platform's dialog would.
        hooks.permitted = []() -> QCoro::Task<bool> {
            // The suspension leaves a gap in which the second press arrives while the first is
            // still waiting for its answer.
            co_await QCoro::sleepFor(100ms);
            co_return true;
        };
        ChatViewModel screen(QStringLiteral("c1"), f.registry->chatProvider("c1"),
                             f.registry->apiClient(), f.registry->sessionStorage(), f.router(),
                             hooks);
        QTRY_VERIFY_WITH_TIMEOUT(screen.ownUserKnown(), kWaitMs);
        // The first press is not awaited and is left pending at the permission question. The
        // second returns with no recording running, having neither stopped nor started one.
        screen.toggleRecording();
        await(screen.toggleRecordingTask());
        QVERIFY(!screen.recording());
        QTRY_VERIFY_WITH_TIMEOUT(screen.recording(), kRecordingStartWaitMs);
        // One file shows that the ignored press did not begin a recording of its own.
        QCOMPARE(voiceFiles().size(), 1);
        await(screen.cancelRecordingTask());
        QCOMPARE(voiceFiles(), QStringList());
    }

    void leavingTheViewWhileRecordingSendsNothing() {
        if (!microphoneAvailable())
            QSKIP("no microphone: run under scripts/session-services.sh");
        ChatScreenFixture f;
        auto *screen = f.open();
        await(screen->toggleRecordingTask());
        QVERIFY(screen->recording());
        // Going back destroys the view model, so screen must not be used after this; the watched
        // pointer shows when it is gone.
        QPointer<ChatViewModel> watched(screen);
        f.router().back();
        QTRY_VERIFY_WITH_TIMEOUT(!watched, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(voiceFiles(), QStringList(), kWaitMs);
        // A request that was wrongly started would come late, so the test gives it a moment before
        // counting none.
        QTest::qWait(200);
        QCOMPARE(f.http.calls("POST", "/api/v1/media"), 0);
    }

    void aRefusedMicrophoneOrAFailedStartLeavesTheTextMode_data() {
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("attempts");

        // A refusal comes before any recorder is made, hence zero attempts; a silent recorder is
        // replaced until startAttempts is used up.
        QTest::newRow("permission refused") << false << "Microphone permission denied" << 0;
        QTest::newRow("the recorder never hears the microphone")
            << true << "Could not start recording" << VoiceNoteRecording::startAttempts;
    }
    void aRefusedMicrophoneOrAFailedStartLeavesTheTextMode() {
        QFETCH(bool, permitted);
        QFETCH(QString, notice);
        QFETCH(int, attempts);

        ChatScreenFixture f;
        f.open();
        RecordingHooks hooks;
        if (!permitted)
            hooks.permitted = refused;
        // Declared before the view model, so the counter captured by reference outlives the screen
        // that calls the factory.
        int made = 0;
        hooks.makeRecorder = [&made] {
            ++made;
            return std::make_unique<FailingRecorder>();
        };
        ChatViewModel screen(QStringLiteral("c1"), f.registry->chatProvider("c1"),
                             f.registry->apiClient(), f.registry->sessionStorage(), f.router(),
                             hooks);
        QSignalSpy notices(&screen, &ChatViewModel::messageShown);
        // Its session is read before the test's services go.
        QTRY_VERIFY_WITH_TIMEOUT(screen.ownUserKnown(), kWaitMs);
        await(screen.toggleRecordingTask());
        QCOMPARE(made, attempts);
        // However many attempts were made, the user is told once.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), notice);
        QVERIFY(!screen.recording());
        QVERIFY(!screen.recordingStarting());
        // FailingRecorder leaves its file behind at each attempt, so an empty folder shows that
        // the caller removed them.
        QCOMPARE(voiceFiles(), QStringList());
    }

    // The audio back end now and then opens a source that never delivers: the start tries a
    // new capture and the user gets a recording that hears them.
    void aStartThatHearsNothingIsTriedAfresh() {
        if (!microphoneAvailable())
            QSKIP("no microphone: run under scripts/session-services.sh");
        ChatScreenFixture f;
        f.open();
        RecordingHooks hooks;
        int made = 0;
        hooks.makeRecorder = [&made]() -> std::unique_ptr<VoiceRecorder> {
            // The count is tested before it is raised: the first recorder fails, and those after
            // it are real.
            if (made++ == 0)
                return std::make_unique<FailingRecorder>();
            return std::make_unique<VoiceRecorder>();
        };
        ChatViewModel screen(QStringLiteral("c1"), f.registry->chatProvider("c1"),
                             f.registry->apiClient(), f.registry->sessionStorage(), f.router(),
                             hooks);
        QTRY_VERIFY_WITH_TIMEOUT(screen.ownUserKnown(), kWaitMs);
        QSignalSpy notices(&screen, &ChatViewModel::messageShown);
        QSignalSpy starting(&screen, &ChatViewModel::recordingStartingChanged);

        await(screen.toggleRecordingTask());
        // The real recorder may itself need another try, for the reason above.
        QVERIFY2(made >= 2, qPrintable(QString("%1 recorders made").arg(made)));
        QVERIFY(screen.recording());
        // The starting state goes on once and off once; the retries in between do not make it
        // flicker.
        QCOMPARE(starting.size(), 2);
        QVERIFY(!screen.recordingStarting());
        QCOMPARE(notices.size(), 0);
        // The file of the failed attempt must not remain beside the one being recorded.
        QCOMPARE(voiceFiles().size(), 1);

        await(screen.cancelRecordingTask());
        QCOMPARE(voiceFiles(), QStringList());
    }

    // A recording that reaches its longest length goes out as if sent by hand.
    void aRecordingThatReachesItsLimitIsSent() {
        if (!microphoneAvailable())
            QSKIP("no microphone: run under scripts/session-services.sh");
        ChatScreenFixture f;
        f.http.script("POST", "/api/v1/media", {answer(Json{{"url", "/media/v1.m4a"}}, 201)});
        f.http.script("POST", "/chats/c1/messages", {answer(voiceMessage(), 201)});
        f.open();
        RecordingHooks hooks;
        // Two ticks of 200 ms reach the limit after about 0.4 s. Each tick counts as one second of
        // recording whatever its real length, so the message below carries 2 * 1000 = 2000 ms.
        hooks.tick = 200ms;
        hooks.limitTicks = 2;
        ChatViewModel screen(QStringLiteral("c1"), f.registry->chatProvider("c1"),
                             f.registry->apiClient(), f.registry->sessionStorage(), f.router(),
                             hooks);
        QTRY_VERIFY_WITH_TIMEOUT(screen.ownUserKnown(), kWaitMs);
        await(screen.toggleRecordingTask());
        QVERIFY(screen.recording());
        // No second press is made here; reaching the limit has to end the recording and send it.
        QTRY_COMPARE_WITH_TIMEOUT(f.http.calls("POST", "/chats/c1/messages"), 1, kWaitMs);
        QVERIFY(!screen.recording());
        QVERIFY(f.http.received("POST", "/chats/c1/messages")
                    .first()
                    .body.contains(R"("media_duration":2000)"));
        QTRY_COMPARE_WITH_TIMEOUT(voiceFiles(), QStringList(), kWaitMs);
    }

private:
    // For the recorder's own files.
    QTemporaryDir m_temp;
};

QTEST_MAIN(VoiceRecordingTest)
#include "test_voice_recording.moc"
