#include "features/chat/voice_player.h"
#include "test_server.h"

#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

using olvista::test::TestServer;

namespace {
constexpr int kWaitMs = 15000;

// A second and a half of a quiet tone as a WAV file.
QByteArray shortTone() {
    constexpr int rate = 8000;
    constexpr int samples = rate * 3 / 2;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16((i % 40 < 20) ? 2000 : -2000), pcm.data() + 2 * i);
    QByteArray wav;
    const auto put32 = [&wav](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    const auto put16 = [&wav](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    wav.append("RIFF");
    put32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(quint32(pcm.size()));
    return wav + pcm;
}

// A note uploaded to the reference server: its relative URL there.
QString uploadedNote(TestServer &server) {
    const auto session = server.signIn(QStringLiteral("ann@example.org"), QStringLiteral("ann"));
    const auto reply = server.upload(shortTone(), QStringLiteral("note.wav"), session.access);
    return olvista::test::text(reply.json["url"]);
}
} // namespace

class VoicePlaybackTest : public QObject {
    Q_OBJECT

private slots:
    void aNotePlaysToItsEnd() {
        TestServer server;
        QVERIFY(server.started());
        const QString url = uploadedNote(server);

        VoicePlayerState player;
        player.setMediaUrl(url);
        player.setSource(QUrl(server.origin() + url));
        player.setDurationMs(1500);
        QCOMPARE(player.durationText(), QString("0:01"));
        QSignalSpy changes(&player, &VoicePlayerState::playingChanged);
        player.playPause();
        QVERIFY(player.playing());
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), kWaitMs);
        QCOMPARE(changes.size(), 2);
        auto *media = player.findChild<QMediaPlayer *>();
        QCOMPARE(media->error(), QMediaPlayer::NoError);
        QCOMPARE(media->mediaStatus(), QMediaPlayer::EndOfMedia);
        QCOMPARE(media->source(), QUrl(server.origin() + url));

        // Play again after the end: the note is handed over afresh and ends again.
        player.playPause();
        QVERIFY(player.playing());
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), kWaitMs);
    }

    void playersDoNotStopEachOtherAndPauseHolds() {
        TestServer server;
        QVERIFY(server.started());
        const QString url = uploadedNote(server);
        VoicePlayerState first;
        VoicePlayerState second;
        for (auto *player : {&first, &second})
            player->setSource(QUrl(server.origin() + url));
        // Pause once the note really plays; play goes on from there.
        first.playPause();
        auto *firstMedia = first.findChild<QMediaPlayer *>();
        QTRY_VERIFY_WITH_TIMEOUT(firstMedia->position() > 0, kWaitMs);
        first.playPause();
        QVERIFY(!first.playing());
        QCOMPARE(firstMedia->playbackState(), QMediaPlayer::PausedState);
        first.playPause();
        second.playPause();
        QVERIFY(first.playing() && second.playing());
        QTRY_COMPARE_WITH_TIMEOUT(second.findChild<QMediaPlayer *>()->playbackState(),
                                  QMediaPlayer::PlayingState, kWaitMs);
        QCOMPARE(firstMedia->playbackState(), QMediaPlayer::PlayingState);
        QTRY_VERIFY_WITH_TIMEOUT(!first.playing() && !second.playing(), kWaitMs);
        for (auto *player : {&first, &second}) {
            QCOMPARE(player->findChild<QMediaPlayer *>()->mediaStatus(), QMediaPlayer::EndOfMedia);
        }
    }

    // A list row reused for another note: the old note stops, and play starts the new one.
    void anotherNoteEndsThePlaybackOfTheLastOne() {
        TestServer server;
        QVERIFY(server.started());
        const QString url = uploadedNote(server);
        const QString other = uploadedNote(server);
        VoicePlayerState player;
        player.setSource(QUrl(server.origin() + url));
        player.playPause();
        auto *media = player.findChild<QMediaPlayer *>();
        // Whether the sound has come through yet is the audio pipeline's affair: a loaded
        // machine can hold it back for seconds, and the stop does not depend on it.
        QCOMPARE(media->playbackState(), QMediaPlayer::PlayingState);
        player.setSource(QUrl(server.origin() + other));
        QVERIFY(!player.playing());
        QCOMPARE(media->playbackState(), QMediaPlayer::StoppedState);
        player.playPause();
        QVERIFY(player.playing());
        QCOMPARE(media->source(), QUrl(server.origin() + other));
    }

    void aNoteThatCannotBePlayedShowsPlayAgain() {
        TestServer server;
        QVERIFY(server.started());
        VoicePlayerState missing;
        missing.setSource(QUrl(server.origin() + QStringLiteral("/media/does-not-exist.m4a")));
        missing.playPause();
        QTRY_VERIFY_WITH_TIMEOUT(!missing.playing(), kWaitMs);

        // Without a place to play from the button does nothing.
        VoicePlayerState none;
        none.playPause();
        QVERIFY(!none.playing());
    }
};

QTEST_MAIN(VoicePlaybackTest)
#include "test_voice_playback.moc"
