#include "voice_recorder.h"

#include "core/logging.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QMediaFormat>
#include <QPointer>
#include <QTimer>
#include <QUrl>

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
    m_soundLimit.setSingleShot(true);
    m_soundLimit.setInterval(firstSoundLimit);
    connect(&m_soundLimit, &QTimer::timeout, this, [this] { settleStart(false); });
    m_stopLimit.setSingleShot(true);
    m_stopLimit.setInterval(stopLimit);
    connect(&m_stopLimit, &QTimer::timeout, this, &VoiceRecorder::endStop);
}

// The recorder's own destruction may still stop it and report that: not to this object, whose
// members are partly gone by then.
VoiceRecorder::~VoiceRecorder() {
    disconnect(&m_recorder, nullptr, this, nullptr);
}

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
        m_soundLimit.start();
        co_await qCoro(this, &VoiceRecorder::started);
        if (!self)
            co_return false;
    }
    if (!*m_startOutcome)
        qCDebug(logMedia) << "the recording did not start";
    co_return *m_startOutcome;
}

QCoro::Task<void> VoiceRecorder::stop() {
    if (m_recorder.recorderState() == QMediaRecorder::StoppedState)
        co_return;
    m_stopLimit.start();
    m_recorder.stop();
    if (m_stopLimit.isActive())
        co_await qCoro(this, &VoiceRecorder::stopped);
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
    m_stopLimit.start();
    m_recorder.stop();
}

void VoiceRecorder::onStateChanged(QMediaRecorder::RecorderState state) {
    qCDebug(logMedia) << "recorder state:" << state;
    if (state == QMediaRecorder::StoppedState)
        endStop();
}

// The duration counts the sound that reached the encoder.
void VoiceRecorder::onDurationChanged(qint64 duration) {
    if (duration > 0)
        settleStart(true);
}

void VoiceRecorder::onError() {
    qCDebug(logMedia) << "recorder failed:" << m_recorder.errorString();
    settleStart(false);
    if (m_recorder.recorderState() == QMediaRecorder::StoppedState)
        endStop();
}

void VoiceRecorder::settleStart(bool recording) {
    if (m_startOutcome)
        return;
    m_soundLimit.stop();
    m_startOutcome = recording;
    emit started(recording);
}

void VoiceRecorder::endStop() {
    m_stopLimit.stop();
    emit stopped();
}
