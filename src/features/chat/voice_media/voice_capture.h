#pragma once

#include "features/chat/voice_media.h"
#include "features/chat/voice_media/voice_encoder.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <memory>

// The sound of one recording, from the microphone into its file. It lives on a thread of its
// own, so a busy interface thread neither delays the capture nor is stalled by the encoder.
class VoiceCapture : public QObject, public VoiceCapturing {
    Q_OBJECT

public:
    explicit VoiceCapture(const QAudioDevice &device);
    ~VoiceCapture() override;

    QObject *object() override { return this; }
    void report(QObject *receiver, Events events) override;
    // Reports `soundWritten` once the first sound is in the file, or `failed`.
    void begin(const QString &path) override;
    void end() override;

signals:
    void soundWritten();
    // The capture could not begin or broke off; the file holds what was written before.
    void failed();
    void ended();

private:
    // What the audio source delivers goes straight to the encoder.
    class EncoderInput : public QIODevice {
    public:
        explicit EncoderInput(VoiceCapture &capture) : m_capture(capture) {}

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *data, qint64 bytes) override;

    private:
        VoiceCapture &m_capture;
    };

    void take(const char *data, qint64 bytes);
    void onSourceState(QAudio::State state);
    void breakOff();
    void release();

    QAudioDevice m_device;
    EncoderInput m_input{*this};
    std::unique_ptr<QAudioSource> m_source;
    VoiceEncoder m_encoder;
    QString m_path;
    bool m_heard = false;
    bool m_broken = false;
    bool m_ended = false;
};
