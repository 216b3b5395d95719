#pragma once

#include <QAudioFormat>
#include <QString>
#include <memory>

// Encodes captured PCM into an AAC-LC file in an MP4 container (.m4a): 128 kbit/s, 44.1 kHz,
// two channels, whatever the format the sound arrives in.
class VoiceEncoder {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channelCount = 2;
    static constexpr int bitRate = 128000;

    VoiceEncoder();
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder &) = delete;
    VoiceEncoder &operator=(const VoiceEncoder &) = delete;

    // Creates the file and gets ready for sound in `input`. False when the format is not PCM
    // this can convert, the encoder cannot be set up or the file cannot be written.
    bool open(const QString &path, const QAudioFormat &input);
    // Encodes whole frames of `input`; the rest waits for more. False on an encoder or disk
    // error, after which the file holds what was written before and only `finish` is of use.
    bool write(const char *data, qsizetype bytes);
    // Encodes what is left and completes the file. False when the file could not be completed.
    bool finish();

    bool isOpen() const;
    // Encoded packets handed to the file so far.
    qint64 packetsWritten() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
