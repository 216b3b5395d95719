#include "features/chat/voice_media/voice_capture.h"

#include "features/chat/voice_media/media_logging.h"

#include <QThread>

namespace {
constexpr qint64 capturePeriodUs = 20000;

// The file's own rate and channels, in 16-bit or float samples, when the device offers them;
// otherwise its preferred format, which the encoder converts.
QAudioFormat captureFormat(const QAudioDevice &device) {
    QAudioFormat format;
    format.setSampleRate(VoiceEncoding::sampleRate);
    format.setChannelCount(VoiceEncoding::channelCount);
    for (const QAudioFormat::SampleFormat sampleFormat :
         {QAudioFormat::Int16, QAudioFormat::Float}) {
        format.setSampleFormat(sampleFormat);
        if (device.isFormatSupported(format))
            return format;
    }
    return device.preferredFormat();
}
} // namespace

VoiceCapture::VoiceCapture(const QAudioDevice &device) : m_device(device) {}

VoiceCapture::~VoiceCapture() {
    release();
}

void VoiceCapture::report(QObject *receiver, Events events) {
    connect(this, &VoiceCapture::soundWritten, receiver, std::move(events.soundWritten));
    connect(this, &VoiceCapture::failed, receiver, std::move(events.failed));
    connect(this, &VoiceCapture::ended, receiver, std::move(events.ended));
}

void VoiceCapture::begin(const QString &path) {
    m_path = path;
    const QAudioFormat format = captureFormat(m_device);
    if (!m_encoder.open(path, format)) {
        breakOff();
        return;
    }
    m_source = std::make_unique<QAudioSource>(m_device, format);
    // Short periods: the first sound is in the file sooner, and less is lost at the stop.
    m_source->setBufferSize(format.bytesForDuration(capturePeriodUs));
    // Queued: the source reports from inside its own calls, where it must not be released.
    connect(m_source.get(), &QAudioSource::stateChanged, this, &VoiceCapture::onSourceState,
            Qt::QueuedConnection);
    m_input.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_source->start(&m_input);
    if (m_source->error() != QAudio::NoError) {
        qCDebug(logMedia) << "the microphone did not open:" << m_source->error();
        breakOff();
    }
}

void VoiceCapture::end() {
    if (m_ended)
        return;
    m_ended = true;
    release();
    emit ended();
    // Here rather than through the receiver: whoever waits for the thread may be blocking the
    // receiver's thread.
    thread()->quit();
}

// The source hands over all it has; anything refused would be kept back and handed over later,
// past the point where the source may already be stopped.
qint64 VoiceCapture::EncoderInput::writeData(const char *data, qint64 bytes) {
    m_capture.take(data, bytes);
    return bytes;
}

void VoiceCapture::take(const char *data, qint64 bytes) {
    if (m_broken || !m_encoder.isOpen())
        return;
    if (!m_encoder.write(data, bytes)) {
        m_broken = true;
        QMetaObject::invokeMethod(this, &VoiceCapture::breakOff, Qt::QueuedConnection);
        return;
    }
    if (!m_heard && m_encoder.packetsWritten() > 0) {
        m_heard = true;
        emit soundWritten();
    }
}

void VoiceCapture::onSourceState(QAudio::State state) {
    if (!m_source || state != QAudio::StoppedState || m_source->error() == QAudio::NoError)
        return;
    qCDebug(logMedia) << "the microphone stopped:" << m_source->error();
    breakOff();
}

void VoiceCapture::breakOff() {
    if (m_ended)
        return;
    release();
    emit failed();
}

// Stopping the source can handle pending events, which may come back here: the members are
// taken before anything that waits.
void VoiceCapture::release() {
    if (const std::unique_ptr<QAudioSource> source = std::move(m_source)) {
        source->disconnect(this);
        source->stop();
    }
    m_input.close();
    if (m_encoder.isOpen() && !m_encoder.finish())
        qCDebug(logMedia) << "the voice file could not be completed";
}
