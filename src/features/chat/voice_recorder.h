#pragma once

#include <QAudioInput>
#include <QCoro/QCoroTask>
#include <QMediaCaptureSession>
#include <QMediaRecorder>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

// One voice-note recording from the default microphone into an AAC file: 128 kbit/s,
// 44.1 kHz, two channels. A new recorder is made for every attempt.
class VoiceRecorder : public QObject {
    Q_OBJECT

public:
    // With Qt 6.4's GStreamer back end and PulseAudio, a source whose streaming thread has not
    // yet negotiated when the recorder links to it never delivers. Giving the thread a moment to
    // begin makes that rare.
    static constexpr std::chrono::milliseconds sourceSettleTime{300};
    // A microphone delivers within a fraction of a second. The recorder reports "recording"
    // before any sound flows, so a start waits for sound and gives up after this long: a source
    // that never delivers, or a device that never answers, must not hang the view.
    static constexpr std::chrono::milliseconds firstSoundLimit{3000};
    static constexpr std::chrono::milliseconds stopLimit{10000};

    explicit VoiceRecorder(QObject *parent = nullptr);
    ~VoiceRecorder() override;

    // True once sound reaches the file; false when the recording could not start or no sound
    // came, after which the recorder is only fit for cancelling.
    virtual QCoro::Task<bool> start(QString path);
    // Ends the recording and completes the file.
    QCoro::Task<void> stop();
    // Ends the recording and removes its file.
    QCoro::Task<void> cancel();
    // Cancels without anyone waiting: the recorder deletes itself when it has stopped.
    void discard();

signals:
    void started(bool recording);
    // The recording ended, or ending it took longer than `stopLimit`.
    void stopped();

private:
    void onStateChanged(QMediaRecorder::RecorderState state);
    void onDurationChanged(qint64 duration);
    void onError();
    void settleStart(bool recording);
    void endStop();

    QMediaCaptureSession m_session;
    QAudioInput m_input;
    QMediaRecorder m_recorder;
    // The limits are timers of this object's own rather than timed waits: a timed signal wait
    // can deliver the signal after the wait ended by time.
    QTimer m_soundLimit;
    QTimer m_stopLimit;
    QString m_path;
    std::optional<bool> m_startOutcome;
};
