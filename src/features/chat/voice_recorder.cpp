#include "voice_recorder.h"

#include "core/logging.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QMediaFormat>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>

using namespace std::chrono_literals;

namespace {
// The backend reports both within moments; a device that never answers must not hang the view.
constexpr auto startLimit = 10s;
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
}

VoiceRecorder::~VoiceRecorder() = default;

QCoro::Task<bool> VoiceRecorder::start(QString path) {
    m_path = std::move(path);
    m_startOutcome.reset();
    m_recorder.setOutputLocation(QUrl::fromLocalFile(m_path));
    qCDebug(logMedia) << "recorder starting";
    m_recorder.record();
    if (!m_startOutcome) {
        QPointer self(this);
        co_await qCoro(this, &VoiceRecorder::started, startLimit);
        if (!self)
            co_return false;
    }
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
    if (state == QMediaRecorder::RecordingState && !m_startOutcome) {
        m_startOutcome = true;
        emit started(true);
    } else if (state == QMediaRecorder::StoppedState) {
        emit stopped();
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
