#include "voice_recorder.h"

#include "core/logging.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QMediaFormat>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>

using namespace std::chrono_literals;

namespace {
// With Qt 6.4's GStreamer back end and PulseAudio, a source whose streaming thread has not yet
// negotiated when the recorder links to it never delivers. Giving the thread a moment to begin
// makes that rare.
constexpr auto sourceSettleTime = 300ms;
// A microphone delivers within a fraction of a second. The recorder reports "recording" before
// any sound flows, so a start waits for sound and gives up after this long: a source that never
// delivers, or a device that never answers, must not hang the view.
constexpr auto firstSoundLimit = 3s;
constexpr auto stopLimit = 10s;
} // namespace

VoiceRecorder::VoiceRecorder(QObject *parent) : QObject(parent) {
    m_session.setAudioInput(&m_input);
    m_session.setRecorder(&m_recorder);
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    m_recorder.setMediaFormat(format);
    m_recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    m_recorder.setAudioBitRate(128000);
    m_recorder.setAudioSampleRate(44100);
    m_recorder.setAudioChannelCount(2);
    connect(&m_recorder, &QMediaRecorder::recorderStateChanged, this,
            &VoiceRecorder::onStateChanged);
    connect(&m_recorder, &QMediaRecorder::errorOccurred, this, &VoiceRecorder::onError);
    connect(&m_recorder, &QMediaRecorder::durationChanged, this, &VoiceRecorder::onDurationChanged);
}

VoiceRecorder::~VoiceRecorder() = default;

QCoro::Task<bool> VoiceRecorder::start(QString path) {
    m_path = std::move(path);
    m_startOutcome.reset();
    m_recorder.setOutputLocation(QUrl::fromLocalFile(m_path));
    QPointer self(this);
    co_await QCoro::sleepFor(sourceSettleTime);
    if (!self)
        co_return false;
    qCDebug(logMedia) << "recorder starting";
    m_recorder.record();
    if (!m_startOutcome) {
        co_await qCoro(this, &VoiceRecorder::started, firstSoundLimit);
        if (!self)
            co_return false;
    }
    if (!m_startOutcome)
        qCDebug(logMedia) << "no sound from the microphone";
    co_return m_startOutcome.value_or(false);
}

QCoro::Task<void> VoiceRecorder::stop() {
    if (m_recorder.recorderState() == QMediaRecorder::StoppedState)
        co_return;
    m_recorder.stop();
    if (m_recorder.recorderState() != QMediaRecorder::StoppedState)
        co_await qCoro(this, &VoiceRecorder::stopped, stopLimit);
}

QCoro::Task<void> VoiceRecorder::cancel() {
    QPointer self(this);
    co_await stop();
    if (self && !m_path.isEmpty())
        QFile::remove(m_path);
}

void VoiceRecorder::discard() {
    const auto finish = [this] {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
        deleteLater();
    };
    if (m_recorder.recorderState() == QMediaRecorder::StoppedState) {
        finish();
        return;
    }
    connect(this, &VoiceRecorder::stopped, this, finish);
    QTimer::singleShot(stopLimit, this, finish);
    m_recorder.stop();
}

void VoiceRecorder::onStateChanged(QMediaRecorder::RecorderState state) {
    qCDebug(logMedia) << "recorder state:" << state;
    if (state == QMediaRecorder::StoppedState)
        emit stopped();
}

// The duration counts the sound that reached the encoder.
void VoiceRecorder::onDurationChanged(qint64 duration) {
    if (duration > 0 && !m_startOutcome) {
        m_startOutcome = true;
        emit started(true);
    }
}

void VoiceRecorder::onError() {
    qCDebug(logMedia) << "recorder failed:" << m_recorder.errorString();
    if (!m_startOutcome) {
        m_startOutcome = false;
        emit started(false);
    }
    if (m_recorder.recorderState() == QMediaRecorder::StoppedState)
        emit stopped();
}
