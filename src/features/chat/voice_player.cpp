#include "features/chat/voice_player.h"

#include "core/view/set_if_changed.h"
#include "features/chat/chat_format.h"
#include "features/chat/voice_media.h"

VoicePlayerState::VoicePlayerState(QObject *parent) : QObject(parent) {}

VoicePlayback *VoicePlayerState::playback() {
    if (!m_playback) {
        if (const CreateVoicePlayback create = voiceMedia().createPlayback)
            m_playback = create(this, [this] { setPlaying(false); });
    }
    return m_playback;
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
    if (m_playback && m_playing) {
        m_playback->stop();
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
    VoicePlayback *audio = playback();
    if (!audio)
        return;
    if (m_playing) {
        setPlaying(audio->pause());
        return;
    }
    setPlaying(audio->play(m_source));
}

void VoicePlayerState::setPlaying(bool playing) {
    setIfChanged(this, m_playing, playing, &VoicePlayerState::playingChanged);
}
