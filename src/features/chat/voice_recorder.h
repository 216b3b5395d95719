#pragma once

#include <QAudioInput>
#include <QCoro/QCoroTask>
#include <QMediaCaptureSession>
#include <QMediaRecorder>
#include <QObject>
#include <QString>
#include <optional>

// One voice-note recording from the default microphone into an AAC file: 128 kbit/s,
// 44.1 kHz, two channels. A new recorder is made for every attempt.
class VoiceRecorder : public QObject {
    Q_OBJECT

public:
    explicit VoiceRecorder(QObject *parent = nullptr);
    ~VoiceRecorder() override;

    // True once sound reaches the file; false when the recording could not start or no sound
    // came. A recorder that returned false is only fit for deleting.
    virtual QCoro::Task<bool> start(QString path);
    // Ends the recording and completes the file.
    QCoro::Task<void> stop();
    // Ends the recording and removes its file.
    QCoro::Task<void> cancel();
    // Cancels without anyone waiting: the recorder deletes itself when it has stopped.
    void discard();

signals:
    void started(bool recording);
    void stopped();

private:
    void onStateChanged(QMediaRecorder::RecorderState state);
    void onDurationChanged(qint64 duration);
    void onError();

    QMediaCaptureSession m_session;
    QAudioInput m_input;
    QMediaRecorder m_recorder;
    QString m_path;
    std::optional<bool> m_startOutcome;
};
