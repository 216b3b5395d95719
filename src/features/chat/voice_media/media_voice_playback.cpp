/*
 * Plays one voice note through a QMediaPlayer and turns its signals into a single `onStopped`
 * callback. Reaching the end, entering the stopped state and failing each call it, so one ending
 * can call it more than once and the callback must tolerate repeats. `play` resumes a paused note
 * by leaving an unchanged, error-free source alone.
 */
#include "features/chat/voice_media/media_voice_playback.h"

#include "features/chat/voice_media/media_logging.h"

#include <QAudioOutput>
#include <QMediaPlayer>

MediaVoicePlayback::MediaVoicePlayback(QObject *parent, std::function<void()> onStopped)
    : QObject(parent), m_player(new QMediaPlayer(this)) {
    m_player->setAudioOutput(new QAudioOutput(m_player));
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [onStopped](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    onStopped();
            });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [onStopped](QMediaPlayer::PlaybackState state) {
                if (state == QMediaPlayer::StoppedState)
                    onStopped();
            });
    // A note that cannot be played leaves the button showing play; nothing is reported.
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [onStopped](QMediaPlayer::Error, const QString &text) {
                qCDebug(logMedia) << "voice note not played:" << text;
                onStopped();
            });
}

bool MediaVoicePlayback::play(const QUrl &source) {
    // A player that failed keeps failing on the same source unless it is handed over anew.
    if (m_player->error() != QMediaPlayer::NoError || m_player->source() != source) {
        // The empty source in between makes the next call a change even when the URL is the same.
        m_player->setSource(QUrl());
        m_player->setSource(source);
    }
    m_player->play();
    // Only an error already raised counts here; a later one arrives through `onStopped`.
    return m_player->error() == QMediaPlayer::NoError;
}

bool MediaVoicePlayback::pause() {
    m_player->pause();
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void MediaVoicePlayback::stop() {
    m_player->stop();
}
