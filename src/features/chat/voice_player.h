#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class VoicePlayback;

// The state of one voice note's player: its own audio player, whether it plays, and the bars
// drawn in place of a waveform. Players never stop each other.
class VoicePlayerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The server's text, or undefined when the note has none; the bars are drawn from it.
    Q_PROPERTY(QVariant mediaUrl READ mediaUrl WRITE setMediaUrl NOTIFY noteChanged)
    // Where the note plays from; empty plays nothing.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY noteChanged)
    Q_PROPERTY(QVariant durationMs READ durationMs WRITE setDurationMs NOTIFY noteChanged)
    Q_PROPERTY(QList<int> bars READ bars NOTIFY noteChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY noteChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    explicit VoicePlayerState(QObject *parent = nullptr);

    QVariant mediaUrl() const { return m_mediaUrl; }
    void setMediaUrl(const QVariant &url);
    QVariant durationMs() const { return m_durationMs; }
    void setDurationMs(const QVariant &duration);
    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QList<int> bars() const;
    QString durationText() const;
    bool playing() const { return m_playing; }

    // Pauses a playing note; otherwise hands the note's URL to the player afresh and plays it.
    Q_INVOKABLE void playPause();

signals:
    void noteChanged();
    void playingChanged();

private:
    std::optional<QString> mediaText() const;
    // Made on the first play, so that a note never played costs no audio player; none when the
    // voice media module cannot be loaded.
    VoicePlayback *playback();
    void setPlaying(bool playing);

    QVariant m_mediaUrl;
    QVariant m_durationMs;
    QUrl m_source;
    // A child.
    VoicePlayback *m_playback = nullptr;
    bool m_playing = false;
};
