/*
 * Runs one microphone capture on a thread of its own and turns its reports into two signals:
 * `started` with the outcome of the start and `stopped` when the capture is over, each sent at
 * most once. The phase only moves forward, so a recorder whose capture has begun cannot be started
 * again. Calls into the capture are queued to its thread; its reports settle the start or the end,
 * and two timers settle them when no report comes.
 */
#include "features/chat/voice_recorder.h"

#include "core/logging.h"
#include "features/chat/voice_media.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QThread>

namespace {
// Ending completes the file within milliseconds; a capture thread still busy after this long is
// stuck in the audio system, and is left to end on its own rather than hang the caller.
constexpr std::chrono::milliseconds joinLimit{2000};
} // namespace

VoiceRecorder::VoiceRecorder(QObject *parent) : QObject(parent) {
    m_soundLimit.setSingleShot(true);
    m_soundLimit.setInterval(firstSoundLimit);
    // Giving up on the start does not end the capture: the phase stays Capturing until the
    // recorder is stopped, discarded or destroyed.
    connect(&m_soundLimit, &QTimer::timeout, this, [this] { settleStart(false); });
    m_stopLimit.setSingleShot(true);
    m_stopLimit.setInterval(stopLimit);
    connect(&m_stopLimit, &QTimer::timeout, this, [this] {
        qCDebug(logMedia) << "the recording did not end in time";
        onEnded();
    });
}

VoiceRecorder::VoiceRecorder(QByteArray microphoneId, QObject *parent) : VoiceRecorder(parent) {
    m_microphoneId = std::move(microphoneId);
}

VoiceRecorder::~VoiceRecorder() {
    if (!m_thread)
        return;
    requestEnd();
    if (m_thread->wait(QDeadlineTimer(joinLimit)))
        return;
    qCDebug(logMedia) << "the capture thread did not end; it is left to end on its own";
    // Destroying a QThread that still runs aborts the program, so the unique_ptr gives it up and
    // the thread deletes itself.
    QThread *thread = m_thread.release();
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The thread may have finished between the wait and the connect, and its signal would then be
    // missed.
    if (thread->isFinished())
        thread->deleteLater();
}

QCoro::Task<bool> VoiceRecorder::start(QString path) {
    if (m_phase != Phase::Idle)
        co_return false;
    m_path = std::move(path);
    const CreateVoiceCapturing createCapturing = voiceMedia().createCapturing;
    m_capture = createCapturing ? createCapturing(m_microphoneId) : nullptr;
    if (!m_capture)
        co_return false;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("voice capture"));
    QObject *captureObject = m_capture->object();
    captureObject->moveToThread(m_thread.get());
    m_capture->report(this, {.soundWritten = [this] { settleStart(true); },
                             .failed = [this] { onFailed(); },
                             .ended = [this] { onEnded(); }});
    connect(m_thread.get(), &QThread::finished, captureObject, &QObject::deleteLater);
    m_thread->start();
    m_phase = Phase::Capturing;
    QMetaObject::invokeMethod(
        captureObject, [capture = m_capture, path = m_path] { capture->begin(path); },
        Qt::QueuedConnection);
    m_soundLimit.start();

    QPointer self(this);
    // A start already settled has sent its signal, and waiting for it now would never return.
    if (!m_startOutcome) {
        co_await qCoro(this, &VoiceRecorder::started);
        if (!self)
            co_return false;
    }
    if (!*m_startOutcome)
        qCDebug(logMedia) << "the recording did not start";
    co_return *m_startOutcome;
}

QCoro::Task<void> VoiceRecorder::stop() {
    if (m_phase == Phase::Idle || m_phase == Phase::Ended)
        co_return;
    requestEnd();
    co_await qCoro(this, &VoiceRecorder::stopped);
}

void VoiceRecorder::discard() {
    // No `stopped` follows in these phases, so a recorder waiting for it would never be deleted.
    if (m_phase == Phase::Idle || m_phase == Phase::Ended) {
        deleteLater();
        return;
    }
    connect(this, &VoiceRecorder::stopped, this, &QObject::deleteLater);
    requestEnd();
}

void VoiceRecorder::requestEnd() {
    if (m_phase != Phase::Capturing)
        return;
    m_phase = Phase::Ending;
    m_stopLimit.start();
    QMetaObject::invokeMethod(
        m_capture->object(), [capture = m_capture] { capture->end(); }, Qt::QueuedConnection);
}

// A capture that failed is over: ending it lets its thread go and a waiting stop return.
void VoiceRecorder::onFailed() {
    settleStart(false);
    requestEnd();
}

void VoiceRecorder::onEnded() {
    if (m_phase == Phase::Ended)
        return;
    m_phase = Phase::Ended;
    m_stopLimit.stop();
    // An end before the first sound makes a waiting start return false; a settled one keeps its
    // outcome.
    settleStart(false);
    emit stopped();
}

void VoiceRecorder::settleStart(bool recording) {
    // The first outcome stands: sound after 1500 ms gives true and stops the 2000 ms timer, and a
    // later failure does not change it.
    if (m_startOutcome)
        return;
    m_soundLimit.stop();
    m_startOutcome = recording;
    emit started(recording);
}
