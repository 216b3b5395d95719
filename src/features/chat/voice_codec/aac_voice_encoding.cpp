/*
 * Encodes captured sound to AAC in an MP4-family file while it is being recorded, through the
 * FFmpeg libraries. Opening builds the whole chain in a State; each write then converts its bytes
 * to planar float, queues the samples and encodes as many full frames as the queue holds, and the
 * packets go straight to the muxer. Finishing drains the resampler, the queue and the encoder in
 * that order, writes the trailer and gives the State up. A failed step sets a flag that stops
 * further encoding, yet the file is still completed.
 */
#include "features/chat/voice_codec/voice_encoding.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace {
// The module links none of the program's libraries, so it has its own handle on the program's
// media category: the same name, switched by the same rules, off by default.
Q_LOGGING_CATEGORY(logMedia, "olvista.media", QtCriticalMsg)

// The libraries' own messages go to the media category instead of the standard error.
void forwardLibraryMessage(void *context, int level, const char *format, va_list arguments) {
    // Lower levels are more severe in FFmpeg, so warnings and errors pass and info or debug output
    // is dropped.
    if (level > AV_LOG_WARNING || !logMedia().isDebugEnabled())
        return;
    char line[1024];
    // Set anew for each call, so every message is formatted as the start of a line, with its
    // context's name in front.
    int prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
    qCDebug(logMedia) << "voice encoder:" << QByteArray(line).trimmed();
}

void logFailure(const char *step, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    qCDebug(logMedia) << "voice encoder:" << step << "failed:" << text;
}

// Qt delivers the channels interleaved, so these are the packed formats, not the planar ones. An
// unknown format gives none, on which setUp fails.
std::optional<AVSampleFormat> interleavedFormat(QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::UInt8:
        return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16:
        return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32:
        return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
        return AV_SAMPLE_FMT_FLT;
    default:
        return std::nullopt;
    }
}

class AacVoiceEncoding final : public VoiceEncoding {
public:
    ~AacVoiceEncoding() override;
    bool open(const QString &path, const QAudioFormat &input) override;
    bool write(const char *data, qsizetype bytes) override;
    bool finish() override;
    qint64 packetsWritten() const override;

private:
    struct State;
    // Null before open, after a failed open and after finish; each method checks for that first.
    std::unique_ptr<State> m_state;
};
} // namespace

// Owns the library objects of one recording. The pointers start as null so that the destructor can
// clean up after setUp stopped at any step.
struct AacVoiceEncoding::State {
    AVFormatContext *file = nullptr;
    // Belongs to `file` and is freed with it.
    AVStream *stream = nullptr;
    AVCodecContext *codec = nullptr;
    SwrContext *resampler = nullptr;
    // Evens out the sizes: the capture delivers any number of samples, the encoder takes fixed
    // frames.
    AVAudioFifo *pending = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    int inputFrameBytes = 0;
    int inputRate = 0;
    // Counted in samples, as the codec's time base is one over the sample rate.
    int64_t nextPts = 0;
    qint64 packets = 0;
    bool failed = false;
    // One buffer per output channel, reused from call to call.
    std::vector<float> converted[channelCount];

    ~State() {
        // Freeing the context does not close its file, so that comes first. After finish the
        // pointer is already null.
        if (file && file->pb)
            avio_closep(&file->pb);
        avformat_free_context(file);
        avcodec_free_context(&codec);
        swr_free(&resampler);
        if (pending)
            av_audio_fifo_free(pending);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Returns false so that a step can report, mark the failure and leave in one statement.
    bool fail(const char *step, int code) {
        logFailure(step, code);
        failed = true;
        return false;
    }

    // Sends one frame (or, with none, the end of the sound) and writes every packet that comes.
    bool encode(AVFrame *input) {
        int result = avcodec_send_frame(codec, input);
        if (result < 0)
            return fail("sending a frame", result);
        while (true) {
            result = avcodec_receive_packet(codec, packet);
            // Both are normal ends: the encoder wants more input, or it has given out everything
            // after the end of the sound. Draining this far each time is what lets the next send
            // be accepted.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return fail("encoding", result);
            // Writing the header may have given the stream another time base than the codec's.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, ready for the next round.
            result = av_interleaved_write_frame(file, packet);
            if (result < 0)
                return fail("writing a packet", result);
            // The first sound goes to the disk at once: a start is reported when it is there.
            if (++packets == 1)
                avio_flush(file->pb);
            // Output is buffered, so a disk error may show only here although the write itself
            // reported success.
            if (file->pb->error < 0)
                return fail("writing to the file", file->pb->error);
        }
    }

    // Encodes the pending sound in frames of the encoder's size; with `all`, also the last,
    // shorter one.
    bool encodePending(bool all) {
        // With frames of 1024 samples and 2500 pending, two frames go out and 452 samples stay;
        // with `all`, these follow as a third frame. Only the last frame of a recording may be
        // short.
        while (av_audio_fifo_size(pending) >= codec->frame_size ||
               (all && av_audio_fifo_size(pending) > 0)) {
            const int samples = std::min(av_audio_fifo_size(pending), codec->frame_size);
            // The encoder may still hold the previous buffer, so each frame gets a new one. This
            // also clears the fields, which must be set again before the buffer is allocated from
            // them.
            av_frame_unref(frame);
            frame->nb_samples = samples;
            frame->format = codec->sample_fmt;
            frame->sample_rate = codec->sample_rate;
            int result = av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
            if (result >= 0)
                result = av_frame_get_buffer(frame, 0);
            if (result < 0)
                return fail("allocating a frame", result);
            if (av_audio_fifo_read(pending, reinterpret_cast<void **>(frame->data), samples) <
                samples)
                return fail("reading the pending sound", AVERROR_BUG);
            // Frames of 1024 samples thus start at 0, 1024, 2048 and so on, without gaps.
            frame->pts = nextPts;
            nextPts += samples;
            if (!encode(frame))
                return false;
        }
        return true;
    }

    // Converts `frames` input frames (none: what the resampler still holds) into the pending
    // sound.
    bool convert(const uint8_t *input, int frames) {
        // An upper bound that includes what the resampler still holds from earlier calls.
        const int capacity = swr_get_out_samples(resampler, frames);
        if (capacity < 0)
            return fail("sizing the conversion", capacity);
        uint8_t *planes[channelCount];
        for (int channel = 0; channel < channelCount; ++channel) {
            // At least one sample, as an empty vector may hand out a null pointer.
            converted[channel].resize(size_t(std::max(capacity, 1)));
            planes[channel] = reinterpret_cast<uint8_t *>(converted[channel].data());
        }
        // Interleaved input is a single plane; a null input makes the resampler give out its
        // remainder.
        const uint8_t *inputs[1] = {input};
        const int made = swr_convert(resampler, planes, capacity, input ? inputs : nullptr, frames);
        if (made < 0)
            return fail("converting", made);
        // The queue grows when needed, so a short write means that memory ran out.
        if (made > 0 &&
            av_audio_fifo_write(pending, reinterpret_cast<void **>(planes), made) < made)
            return fail("keeping the converted sound", AVERROR(ENOMEM));
        return true;
    }

    // Stops at the first failing step and leaves what was built so far to the destructor.
    bool setUp(const QString &path, const QAudioFormat &input) {
        const std::optional<AVSampleFormat> inputFormat = interleavedFormat(input.sampleFormat());
        if (!inputFormat || input.channelCount() < 1 || input.sampleRate() < 1)
            return fail("taking the capture's format", AVERROR(EINVAL));
        inputFrameBytes = input.bytesPerFrame();
        inputRate = input.sampleRate();

        const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!encoder)
            return fail("finding the AAC encoder", AVERROR_ENCODER_NOT_FOUND);
        codec = avcodec_alloc_context3(encoder);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!codec || !frame || !packet)
            return fail("allocating", AVERROR(ENOMEM));
        // Planar float matches the buffers in `converted`. These settings must be in place before
        // the encoder is opened.
        codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec->sample_rate = sampleRate;
        codec->bit_rate = bitRate;
        codec->profile = FF_PROFILE_AAC_LOW;
        codec->time_base = AVRational{1, sampleRate};
        av_channel_layout_default(&codec->ch_layout, channelCount);

        // The "file:" prefix keeps a drive letter from being read as a protocol.
        const QByteArray url = "file:" + path.toUtf8();
        int result = avformat_alloc_output_context2(&file, nullptr, "ipod", url.constData());
        if (result < 0)
            return fail("choosing the container", result);
        // Such a container keeps the codec's configuration in its header, not in the packets. The
        // encoder must know this before it is opened.
        if (file->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        result = avcodec_open2(codec, encoder, nullptr);
        if (result < 0)
            return fail("opening the encoder", result);
        stream = avformat_new_stream(file, nullptr);
        if (!stream)
            return fail("adding the stream", AVERROR(ENOMEM));
        stream->time_base = codec->time_base;
        // Copied only after opening, which fills in the configuration data that the header needs.
        result = avcodec_parameters_from_context(stream->codecpar, codec);
        if (result < 0)
            return fail("describing the stream", result);

        AVChannelLayout inputLayout;
        // Only the channel count is used: two channels are taken as stereo, one as mono.
        av_channel_layout_default(&inputLayout, input.channelCount());
        result = swr_alloc_set_opts2(&resampler, &codec->ch_layout, codec->sample_fmt, sampleRate,
                                     &inputLayout, *inputFormat, inputRate, 0, nullptr);
        av_channel_layout_uninit(&inputLayout);
        if (result >= 0)
            result = swr_init(resampler);
        if (result < 0)
            return fail("setting up the conversion", result);
        // Needs the opened encoder, which sets the frame size.
        pending = av_audio_fifo_alloc(codec->sample_fmt, channelCount, codec->frame_size * 4);
        if (!pending)
            return fail("allocating", AVERROR(ENOMEM));

        // Comes after the other preparations, so an unsupported format or a missing encoder
        // creates or truncates no file.
        result = avio_open(&file->pb, url.constData(), AVIO_FLAG_WRITE);
        if (result < 0)
            return fail("creating the file", result);
        // The index goes before the sound, so a player can start before it has the whole file.
        AVDictionary *options = nullptr;
        av_dict_set(&options, "movflags", "+faststart", 0);
        result = avformat_write_header(file, &options);
        av_dict_free(&options);
        if (result < 0)
            return fail("writing the header", result);
        return true;
    }
};

// A recording dropped without finish still gets its trailer.
AacVoiceEncoding::~AacVoiceEncoding() {
    if (m_state)
        finish();
}

bool AacVoiceEncoding::open(const QString &path, const QAudioFormat &input) {
    static std::once_flag quietLibraries;
    // The callback holds for the whole process, so it is set once, before the first library call
    // here.
    std::call_once(quietLibraries, [] { av_log_set_callback(forwardLibraryMessage); });
    m_state = std::make_unique<State>();
    if (m_state->setUp(path, input))
        return true;
    m_state.reset();
    return false;
}

bool AacVoiceEncoding::write(const char *data, qsizetype bytes) {
    if (!m_state || m_state->failed)
        return false;
    // Whole frames only: with 2-byte frames, 1001 bytes give 500 frames and the last byte is not
    // used.
    const int frames = int(bytes / m_state->inputFrameBytes);
    if (frames == 0)
        return true;
    return m_state->convert(reinterpret_cast<const uint8_t *>(data), frames) &&
           m_state->encodePending(false);
}

bool AacVoiceEncoding::finish() {
    if (!m_state)
        return false;
    // Taking the State out makes a second finish, or the destructor after it, do nothing.
    const std::unique_ptr<State> state = std::move(m_state);
    if (!state->failed && state->convert(nullptr, 0) && state->encodePending(true))
        state->encode(nullptr);
    // What was written before a failure stays playable.
    const int result = av_write_trailer(state->file);
    if (result < 0)
        logFailure("completing the file", result);
    // Closed here and not by the State's destructor, since the last buffered bytes are written now
    // and their failure must count in the result.
    const int closed = avio_closep(&state->file->pb);
    return result >= 0 && closed >= 0 && !state->failed;
}

// Counts packets the muxer has accepted; it is 0 again after finish.
qint64 AacVoiceEncoding::packetsWritten() const {
    return m_state ? m_state->packets : 0;
}

// C linkage keeps the exported name unmangled, so it can be looked up by that name. The caller
// owns the object.
extern "C" Q_DECL_EXPORT VoiceEncoding *olvistaCreateVoiceEncoding() {
    return new AacVoiceEncoding;
}
// A signature that drifts from the type the header declares fails to compile instead of failing at
// the call.
static_assert(std::is_same_v<decltype(&olvistaCreateVoiceEncoding), CreateVoiceEncoding>);
