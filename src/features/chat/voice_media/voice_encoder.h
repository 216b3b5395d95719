#pragma once

#include "features/chat/voice_codec/voice_encoding.h"

#include <memory>

// Encodes captured PCM into a voice note's file through the voice codec module. The module and
// the codec libraries it links are loaded at the first recording, not with the program.
class VoiceEncoder {
public:
    VoiceEncoder();
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder &) = delete;
    VoiceEncoder &operator=(const VoiceEncoder &) = delete;

    // As VoiceEncoding::open; also false when the module cannot be loaded.
    bool open(const QString &path, const QAudioFormat &input);
    bool write(const char *data, qsizetype bytes);
    bool finish();

    bool isOpen() const;
    qint64 packetsWritten() const;

private:
    std::unique_ptr<VoiceEncoding> m_encoding;
};
