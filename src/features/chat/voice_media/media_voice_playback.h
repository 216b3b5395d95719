#pragma once

#include "features/chat/voice_media.h"

#include <QObject>

class QMediaPlayer;

// A voice note's player on the system's audio output.
class MediaVoicePlayback : public QObject, public VoicePlayback {
    Q_OBJECT

public:
    MediaVoicePlayback(QObject *parent, std::function<void()> onStopped);

    bool play(const QUrl &source) override;
    bool pause() override;
    void stop() override;

private:
    // A child, so that tests can look at how playback ended.
    QMediaPlayer *m_player;
};
