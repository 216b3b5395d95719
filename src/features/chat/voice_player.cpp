#include "features/chat/voice_player.h"

#include "core/logging.h"
#include "core/view/set_if_changed.h"
#include "features/chat/chat_format.h"

#include <QAudioOutput>

VoicePlayerState::VoicePlayerState(QObject *parent) : QObject(parent) {}

QMediaPlayer &VoicePlayerState::player() {
    if (m_player)
        return *m_player;
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    setPlaying(false);
            });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                if (state == QMediaPlayer::StoppedState)
                    setPlaying(false);
            });
    // A note that cannot be played leaves the button showing play; nothing is reported.
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &text) {
                qCDebug(logMedia) << "voice note not played:" << text;
                setPlaying(false);
            });
    return *m_player;
}

void VoicePlayerState::setMediaUrl(const QVariant &url) {
    setIfChanged(this, m_mediaUrl, url, &VoicePlayerState::noteChanged);
}

void VoicePlayerState::setDurationMs(const QVariant &duration) {
    setIfChanged(this, m_durationMs, duration, &VoicePlayerState::noteChanged);
}

void VoicePlayerState::setSource(const QUrl &source) {
    if (!setIfChanged(this, m_source, source, &VoicePlayerState::noteChanged))
        return;
    // A list row given another note ends the playback of the one it showed before.
    if (m_player && m_playing) {
        m_player->stop();
        setPlaying(false);
    }
}

std::optional<QString> VoicePlayerState::mediaText() const {
    if (m_mediaUrl.typeId() != QMetaType::QString)
        return std::nullopt;
    return m_mediaUrl.toString();
}

QList<int> VoicePlayerState::bars() const {
    return voiceBars(voiceBarSeed(mediaText(), optionalMillis(m_durationMs)));
}

QString VoicePlayerState::durationText() const {
    return formatVoiceDuration(optionalMillis(m_durationMs));
}

void VoicePlayerState::playPause() {
    // A note without a place to play from, or from a place the client does not fetch from,
    // plays nothing, as a failed play.
    if (m_source.isEmpty())
        return;
    QMediaPlayer &audio = player();
    if (m_playing) {
        audio.pause();
        setPlaying(audio.playbackState() == QMediaPlayer::PlayingState);
        return;
    }
    // A player that failed keeps failing on the same source unless it is handed over anew.
    if (audio.error() != QMediaPlayer::NoError || audio.source() != m_source) {
        audio.setSource(QUrl());
        audio.setSource(m_source);
    }
    audio.play();
    setPlaying(audio.error() == QMediaPlayer::NoError);
}

void VoicePlayerState::setPlaying(bool playing) {
    setIfChanged(this, m_playing, playing, &VoicePlayerState::playingChanged);
}
