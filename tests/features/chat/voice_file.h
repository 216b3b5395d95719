/*
 * Makes test sound, plays it, and measures what a recording of sound contains. `tonePcm` builds
 * raw samples in the rate, sample type and channel count that `MicrophonePlayback` names to its
 * `pacat` child process, so those two must change together. `probeVoiceFile` stands apart: it
 * decodes a file from its path and reports format, length and loudness.
 */
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// What a recorded voice file holds, read back with libavformat and decoded to the end.
struct VoiceFileInfo {
    // Opened, one audio stream, and decoded without an error.
    bool valid = false;
    QString container;
    QString codec;
    int profile = FF_PROFILE_UNKNOWN;
    int sampleRate = 0;
    int channels = 0;
    qint64 bitRate = 0;
    // Counted from the decoded samples, not taken from a duration stored in the file.
    double seconds = 0;
    // Time in 10 ms windows loud enough to be a sound rather than silence.
    double loudSeconds = 0;
};

// Each early return hands back what was read so far with `valid` still false, so the format fields
// can be filled even when decoding failed.
inline VoiceFileInfo probeVoiceFile(const QString &path) {
    VoiceFileInfo info;
    AVFormatContext *file = nullptr;
    if (avformat_open_input(&file, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return info;
    // The libav free functions take the address of the pointer, so the guards hold that. They run
    // in reverse order, which frees the codec before the file.
    const std::unique_ptr<AVFormatContext *, void (*)(AVFormatContext **)> closeFile(
        &file, avformat_close_input);
    if (avformat_find_stream_info(file, nullptr) < 0 || file->nb_streams != 1)
        return info;
    const AVCodecParameters *parameters = file->streams[0]->codecpar;
    info.container = QString::fromLatin1(file->iformat->name);
    info.codec = QString::fromLatin1(avcodec_get_name(parameters->codec_id));
    info.profile = parameters->profile;
    info.sampleRate = parameters->sample_rate;
    info.channels = parameters->ch_layout.nb_channels;
    info.bitRate = parameters->bit_rate;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    if (parameters->codec_type != AVMEDIA_TYPE_AUDIO || !decoder)
        return info;
    AVCodecContext *codec = avcodec_alloc_context3(decoder);
    const std::unique_ptr<AVCodecContext *, void (*)(AVCodecContext **)> freeCodec(
        &codec, avcodec_free_context);
    if (avcodec_parameters_to_context(codec, parameters) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0)
        return info;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const std::unique_ptr<AVPacket *, void (*)(AVPacket **)> freePacket(&packet, av_packet_free);
    const std::unique_ptr<AVFrame *, void (*)(AVFrame **)> freeFrame(&frame, av_frame_free);

    // Samples per channel in 10 ms, for example 480 at 48000 Hz, and at least 1 so that a window
    // is never empty.
    const int window = std::max(1, info.sampleRate / 100);
    qint64 samples = 0;
    qint64 loudWindows = 0;
    double windowEnergy = 0;
    int windowFill = 0;
    // Empties the decoder after each packet. Needing more input and reaching the end both count as
    // success; another error or samples other than planar float stop the probe. The window's sum
    // and fill live outside, so a window can span frames.
    const auto takeFrames = [&]() -> bool {
        while (true) {
            const int result = avcodec_receive_frame(codec, frame);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0 || frame->format != AV_SAMPLE_FMT_FLTP)
                return false;
            for (int i = 0; i < frame->nb_samples; ++i) {
                for (int channel = 0; channel < frame->ch_layout.nb_channels; ++channel) {
                    const float value = reinterpret_cast<const float *>(frame->data[channel])[i];
                    windowEnergy += double(value) * value / frame->ch_layout.nb_channels;
                }
                if (++windowFill == window) {
                    // Root mean square on a scale where full volume is 1.0. The sine from
                    // `tonePcm` peaks at 10000 / 32768, about 0.31, which gives about 0.22 before
                    // any coding loss. A last window left unfilled is not counted.
                    if (std::sqrt(windowEnergy / window) > 0.05)
                        ++loudWindows;
                    windowEnergy = 0;
                    windowFill = 0;
                }
            }
            samples += frame->nb_samples;
        }
    };
    while (av_read_frame(file, packet) >= 0) {
        const int sent = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (sent < 0 || !takeFrames())
            return info;
    }
    // A null packet makes the decoder release the frames it still holds back; without it the end
    // of the sound could be missing.
    if (avcodec_send_packet(codec, nullptr) < 0 || !takeFrames())
        return info;
    info.seconds = double(samples) / info.sampleRate;
    info.loudSeconds = double(loudWindows) * window / info.sampleRate;
    info.valid = true;
    return info;
}

// 16-bit stereo PCM at 44.1 kHz: a 440 Hz tone of `toneSeconds`, then `silenceSeconds` of
// silence.
inline QByteArray tonePcm(double toneSeconds, double silenceSeconds = 0) {
    constexpr int rate = 44100;
    const auto toneFrames = qsizetype(toneSeconds * rate);
    const auto frames = toneFrames + qsizetype(silenceSeconds * rate);
    // Two 16-bit channels take 4 bytes per frame, so half a second is 22050 frames or 88200 bytes.
    // Zeroed bytes already are silence, so the loop writes only the tone.
    QByteArray pcm(frames * 4, '\0');
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (qsizetype i = 0; i < toneFrames; ++i) {
        const auto value = qint16(10000 * std::sin(2 * std::numbers::pi * 440 * double(i) / rate));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
    return pcm;
}

// Sound played into the fake microphone of scripts/session-services.sh; stopped when it goes.
class MicrophonePlayback {
public:
    explicit MicrophonePlayback(const QByteArray &pcm) {
        m_player.start(
            QStringLiteral("pacat"),
            {QStringLiteral("--playback"),
             QStringLiteral("--device=") + qEnvironmentVariable("OLVISTA_FAKE_MICROPHONE"),
             QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
             QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
             QStringLiteral("--latency-msec=20")});
        m_player.waitForStarted(5000);
        m_player.write(pcm);
        // The write is queued and the channel closes once the queue is written, so `pacat` meets
        // the end of input after the last sample.
        m_player.closeWriteChannel();
    }
    ~MicrophonePlayback() {
        m_player.kill();
        m_player.waitForFinished(5000);
    }
    MicrophonePlayback(const MicrophonePlayback &) = delete;
    MicrophonePlayback &operator=(const MicrophonePlayback &) = delete;

private:
    QProcess m_player;
};
