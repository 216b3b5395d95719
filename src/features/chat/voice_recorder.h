#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class QThread;
class VoiceCapturing;

// One voice-note recording from a microphone into an AAC file in an MP4 container: 128 kbit/s,
// 44.1 kHz, two channels. A new recorder is made for every attempt. The sound is captured and
// encoded on a thread of the recorder's own.
class VoiceRecorder : public QObject {
    Q_OBJECT

public:
    // A microphone delivers within a tenth of a second; a start that has written no sound by
    // then gives up, so a device that never answers cannot hang the view.
    static constexpr std::chrono::milliseconds firstSoundLimit{2000};
    static constexpr std::chrono::milliseconds stopLimit{10000};

    // Records from the system's default microphone, as it is when the recording starts.
    explicit VoiceRecorder(QObject *parent = nullptr);
    // Records from the microphone with this id; when none has it, there is nothing to record from.
    explicit VoiceRecorder(QByteArray microphoneId, QObject *parent = nullptr);
    ~VoiceRecorder() override;

    // True once sound is in the file; false when the recording could not start or no sound
    // came, after which the recorder is only fit for stopping.
    virtual QCoro::Task<bool> start(QString path);
    // Ends the recording and completes the file. The file is its owner's to keep or remove.
    QCoro::Task<void> stop();
    // Stops without anyone waiting: the recorder deletes itself when it has stopped.
    void discard();

signals:
    void started(bool recording);
    // The recording ended (asked to, or broken off by a failure of the device or the disk), or
    // ending it took longer than `stopLimit`.
    void stopped();

private:
    enum class Phase { Idle, Capturing, Ending, Ended };

    void requestEnd();
    void onFailed();
    void onEnded();
    void settleStart(bool recording);

    std::optional<QByteArray> m_microphoneId;
    std::unique_ptr<QThread> m_thread;
    // Lives on `m_thread`, which deletes it when it finishes: only used while capturing.
    VoiceCapturing *m_capture = nullptr;
    Phase m_phase = Phase::Idle;
    // The limits are timers of this object's own rather than timed waits: a timed signal wait
    // can deliver the signal after the wait ended by time.
    QTimer m_soundLimit;
    QTimer m_stopLimit;
    QString m_path;
    std::optional<bool> m_startOutcome;
};
