#include "features/chat/voice_note_recording.h"

#include "core/view/set_if_changed.h"
#include "features/chat/voice_recorder.h"

#include <QPointer>

namespace {
QCoro::Task<bool> alwaysPermitted() {
    co_return true;
}
} // namespace

VoiceNoteRecording::VoiceNoteRecording(RecordingHooks hooks, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)) {
    if (!m_hooks.permitted)
        m_hooks.permitted = alwaysPermitted;
    if (!m_hooks.makeRecorder)
        m_hooks.makeRecorder = [] { return std::make_unique<VoiceRecorder>(); };
    m_ticker.setInterval(m_hooks.tick);
    connect(&m_ticker, &QTimer::timeout, this, &VoiceNoteRecording::onTick);
}

// Leaving the view ends a running recording; nobody waits for it and nothing is sent. The file
// goes once the recorder has let go of it: an open file cannot be removed everywhere.
VoiceNoteRecording::~VoiceNoteRecording() {
    m_ticker.stop();
    auto [recorder, file] = takeRecording();
    if (!recorder)
        return;
    VoiceRecorder *discarded = recorder.release();
    connect(discarded, &QObject::destroyed,
            [held = std::make_shared<RecordingFile>(std::move(file))] {});
    discarded->discard();
}

QCoro::Task<VoiceNoteRecording::Start> VoiceNoteRecording::start() {
    if (m_starting || m_recorder)
        co_return Start::failed;
    setStarting(true);
    QPointer self(this);
    const bool permitted = co_await m_hooks.permitted();
    if (!self)
        co_return Start::failed;
    if (!permitted) {
        setStarting(false);
        co_return Start::denied;
    }
    // A start that hears nothing is tried afresh: the audio back end can fail to open a source
    // now and then, and a new capture opens it again.
    for (int attempt = 0; attempt < startAttempts; ++attempt) {
        std::unique_ptr<VoiceRecorder> candidate = m_hooks.makeRecorder();
        RecordingFile file = RecordingFile::create();
        const bool started = !file.isEmpty() && co_await candidate->start(file.path());
        if (!self) {
            // Gone meanwhile: the recorder stops by itself, and the file goes after it.
            VoiceRecorder *discarded = candidate.release();
            connect(discarded, &QObject::destroyed,
                    [held = std::make_shared<RecordingFile>(std::move(file))] {});
            discarded->discard();
            co_return Start::failed;
        }
        if (started) {
            m_recorder = std::move(candidate);
            m_file = std::move(file);
            setStarting(false);
            setElapsedSeconds(0);
            m_ticker.start();
            emit recordingChanged();
            co_return Start::started;
        }
        // Stopped and closed before its file goes: an open file cannot be removed everywhere,
        // and a recorder deleted while it records stops without a time limit.
        co_await candidate->stop();
        candidate.reset();
        if (!self)
            co_return Start::failed;
    }
    setStarting(false);
    co_return Start::failed;
}

QCoro::Task<VoiceNoteRecording::Finish> VoiceNoteRecording::finish() {
    const int seconds = m_elapsedSeconds;
    auto [recorder, file] = takeRecording();
    if (!recorder)
        co_return Finish{};
    QPointer self(this);
    co_await recorder->stop();
    recorder.reset();
    if (!self || seconds < 1)
        co_return Finish{.ended = true};
    co_return Finish{.ended = true,
                     .note = RecordedNote{.file = std::move(file), .durationMs = seconds * 1000LL}};
}

QCoro::Task<void> VoiceNoteRecording::cancel() {
    auto [recorder, file] = takeRecording();
    if (!recorder)
        co_return;
    co_await recorder->stop();
    // The file goes once the recorder has let go of it.
    recorder.reset();
}

std::pair<std::unique_ptr<VoiceRecorder>, RecordingFile> VoiceNoteRecording::takeRecording() {
    m_ticker.stop();
    std::unique_ptr<VoiceRecorder> recorder = std::move(m_recorder);
    RecordingFile file = std::move(m_file);
    if (recorder)
        emit recordingChanged();
    setElapsedSeconds(0);
    return {std::move(recorder), std::move(file)};
}

void VoiceNoteRecording::onTick() {
    setElapsedSeconds(m_elapsedSeconds + 1);
    if (m_elapsedSeconds >= m_hooks.limitTicks)
        emit limitReached();
}

void VoiceNoteRecording::setStarting(bool starting) {
    setIfChanged(this, m_starting, starting, &VoiceNoteRecording::startingChanged);
}

void VoiceNoteRecording::setElapsedSeconds(int seconds) {
    setIfChanged(this, m_elapsedSeconds, seconds, &VoiceNoteRecording::elapsedSecondsChanged);
}
