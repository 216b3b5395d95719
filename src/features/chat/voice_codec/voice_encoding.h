#pragma once

#include <QAudioFormat>
#include <QString>
#include <QtGlobal>

// One recording encoded into an AAC-LC file in an MP4 container (.m4a): 128 kbit/s, 44.1 kHz,
// two channels, whatever the format the sound arrives in. Implemented by the voice codec module,
// which VoiceEncoder loads at the first recording.
class VoiceEncoding {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channelCount = 2;
    static constexpr int bitRate = 128000;

    virtual ~VoiceEncoding() = default;

    // Creates the file and gets ready for sound in `input`. False when the format is not PCM
    // this can convert, the encoder cannot be set up or the file cannot be written.
    virtual bool open(const QString &path, const QAudioFormat &input) = 0;
    // Encodes whole frames of `input`; the rest waits for more. False on an encoder or disk
    // error, after which the file holds what was written before and only `finish` is of use.
    virtual bool write(const char *data, qsizetype bytes) = 0;
    // Encodes what is left and completes the file. False when the file could not be completed.
    virtual bool finish() = 0;
    // Encoded packets handed to the file so far.
    virtual qint64 packetsWritten() const = 0;
};

// The module's one entry point: a new encoding, owned by the caller.
using CreateVoiceEncoding = VoiceEncoding *(*)();
inline constexpr char createVoiceEncodingSymbol[] = "olvistaCreateVoiceEncoding";
