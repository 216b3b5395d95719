#pragma once

#include "features/chat/recording_file.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class VoiceRecorder;

// What recording needs from the platform; tests replace parts of it.
struct RecordingHooks {
    // Whether the microphone may be used. Qt 6.4 has no permission query of its own, so the
    // default allows it and the platform asks the user by itself.
    std::function<QCoro::Task<bool>()> permitted;
    std::function<std::unique_ptr<VoiceRecorder>()> makeRecorder;
    std::chrono::milliseconds tick = std::chrono::seconds(1);
    // A recording that reaches this many ticks ends and goes out as if sent by hand. Ten minutes
    // stay within the server's upload limit at the recorder's bit rate.
    int limitTicks = 600;
};

// A finished recording on its way to the outbox.
struct RecordedNote {
    RecordingFile file;
    qint64 durationMs = 0;
};

// One voice note from the press of the microphone to its hand-over: the permission, the
// recorder and its attempts, the clock and the file. The file goes with this object unless it
// was handed over.
class VoiceNoteRecording : public QObject {
    Q_OBJECT

public:
    // A recording that hears nothing is started again this many times in all.
    static constexpr int startAttempts = 3;

    enum class Start { started, denied, failed };
    struct Finish {
        // False when nothing was recording.
        bool ended = false;
        // None when the recording was under a second long and was dropped.
        std::optional<RecordedNote> note;
    };

    explicit VoiceNoteRecording(RecordingHooks hooks, QObject *parent = nullptr);
    ~VoiceNoteRecording() override;

    bool recording() const { return m_recorder != nullptr; }
    // Between the press and the first sound from the microphone.
    bool starting() const { return m_starting; }
    int elapsedSeconds() const { return m_elapsedSeconds; }

    // A press while a recording starts or runs is ignored (yields `failed` at once).
    QCoro::Task<Start> start();
    QCoro::Task<Finish> finish();
    // Ends the recording and drops its file.
    QCoro::Task<void> cancel();

signals:
    void recordingChanged();
    void startingChanged();
    void elapsedSecondsChanged();
    // The recording reached its longest length; its owner finishes it.
    void limitReached();

private:
    void setStarting(bool starting);
    void setElapsedSeconds(int seconds);
    void onTick();
    // Takes the running recorder and its file, stopping the clock.
    std::pair<std::unique_ptr<VoiceRecorder>, RecordingFile> takeRecording();

    RecordingHooks m_hooks;
    std::unique_ptr<VoiceRecorder> m_recorder;
    RecordingFile m_file;
    bool m_starting = false;
    int m_elapsedSeconds = 0;
    QTimer m_ticker;
};
