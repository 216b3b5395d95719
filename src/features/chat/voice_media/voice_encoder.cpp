/*
 * Forwards a recording to an encoding made by the codec module, which is loaded at the first
 * `open`. `m_encoding` is the only state: it is set from a successful `open` until `finish`, and
 * outside that span `write` and `finish` return false and `packetsWritten` gives 0.
 */
#include "features/chat/voice_media/voice_encoder.h"

#include "features/chat/voice_media/media_logging.h"
#include "features/chat/voice_module.h"

namespace {
CreateVoiceEncoding encodingFactory() {
    // Kept even when null: after a failed load, later calls do not try again.
    static const CreateVoiceEncoding factory = [] {
        VoiceModule module(QStringLiteral(OLVISTA_VOICE_CODEC_PATH));
        const auto create = module.entry<CreateVoiceEncoding>(createVoiceEncodingSymbol);
        if (!create)
            qCDebug(logMedia) << "the voice codec module did not load:"
                              << module.library.errorString();
        return create;
    }();
    return factory;
}
} // namespace

VoiceEncoder::VoiceEncoder() = default;

VoiceEncoder::~VoiceEncoder() {
    if (m_encoding)
        finish();
}

bool VoiceEncoder::open(const QString &path, const QAudioFormat &input) {
    const CreateVoiceEncoding create = encodingFactory();
    if (!create)
        return false;
    std::unique_ptr<VoiceEncoding> encoding(create());
    if (!encoding->open(path, input))
        return false;
    m_encoding = std::move(encoding);
    return true;
}

bool VoiceEncoder::write(const char *data, qsizetype bytes) {
    return m_encoding && m_encoding->write(data, bytes);
}

bool VoiceEncoder::finish() {
    if (!m_encoding)
        return false;
    // Taken out first, so `isOpen` is already false while the file is being completed.
    const std::unique_ptr<VoiceEncoding> encoding = std::move(m_encoding);
    return encoding->finish();
}

bool VoiceEncoder::isOpen() const {
    return bool(m_encoding);
}

qint64 VoiceEncoder::packetsWritten() const {
    return m_encoding ? m_encoding->packetsWritten() : 0;
}
