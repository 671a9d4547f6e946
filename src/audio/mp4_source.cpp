// AAC and ALAC in MP4 through FFmpeg: the file is read through our own I/O over the opened file (FFmpeg opens
// nothing itself), only the MP4 demuxer reads it, and only the AAC and ALAC decoders decode it. The demuxer
// applies the edit list (the encoder's delay is dropped, as its skip samples); the padding after the music
// is cut where the track's length, from our reader (edit list, iTunSMPB or sample table), ends it.
#include "audio/pcm_source.hpp"
#include "audio/pcm_source_internal.hpp"
#include "audio/playback.hpp"
#include "library/audio_tags.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace orro {
namespace {

// Turns an AAC or ALAC track into interleaved float samples on demand. read_float empties pending_
// and calls decode_more when it runs dry; that pulls packets through io_read and io_seek into the
// decoder, and take_frame converts each decoded frame back into pending_. The constructor opens
// everything before a read or seek can come, and close() undoes it. Reading and seeking share the
// position state (pos_, given_, skip_to_, eof_, ended_), which has no lock here, so calls on one
// source must not overlap.
constexpr int IO_BUFFER = 32 * 1024;

int io_read(void* f, std::uint8_t* dst, int n)
{
    const std::size_t got = std::fread(dst, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(f));
    // A count of 0 is not how FFmpeg's read callback reports the end; it expects AVERROR_EOF. A
    // short read is passed on as it is.
    if (got == 0)
        return AVERROR_EOF;
    return static_cast<int>(got);
}

std::int64_t io_seek(void* f, std::int64_t offset, int whence)
{
    auto* file = static_cast<std::FILE*>(f);
    // FFmpeg asks for the file's size through the seek callback. The answer is found by going to
    // the end, and the old position is restored so that the next read goes on where it was.
    if (whence == AVSEEK_SIZE) {
        const off_t here = ::ftello(file);
        if (::fseeko(file, 0, SEEK_END) != 0)
            return -1;
        const off_t size = ::ftello(file);
        ::fseeko(file, here, SEEK_SET);
        return size;
    }
    // AVSEEK_FORCE is a flag added to whence that fseeko does not know, so it is masked off.
    if (::fseeko(file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0)
        return -1;
    return ::ftello(file);
}

std::string av_text(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

class Mp4Source : public FloatSource {
public:
    explicit Mp4Source(const std::string& path)
    {
        Mp4Tags tags;
        try {
            tags = read_mp4_tags(path, { false, false });
        } catch (const Mp3Error& e) {
            // Callers of a source handle PlaybackError, so the tag reader's failure is raised
            // again as one with its text.
            throw PlaybackError(e.what());
        }
        if (!tags.has_audio)
            throw PlaybackError("no AAC or ALAC track");
        file_.reset(open_track_file(path));
        // A constructor that throws never reaches the destructor, so the raw FFmpeg pointers that
        // open() had already filled are released here.
        try {
            open(tags);
        } catch (...) {
            close();
            throw;
        }
    }
    ~Mp4Source() override { close(); }
    Mp4Source(const Mp4Source&) = delete;
    Mp4Source& operator=(const Mp4Source&) = delete;

    // Answers fewer frames than asked only when the track is over. The inner count is held to what
    // is pending, what the caller still wants and what is left before limit_: with limit_ 1000,
    // given_ 900, 1024 frames pending and 512 asked, 100 are copied, and the next pass gets 0 and
    // ends the track.
    std::size_t read_float(float* dst, std::size_t frames) override
    {
        std::size_t done = 0;
        const auto ch = static_cast<std::size_t>(channels_);
        while (done < frames) {
            if (pos_ < pending_.size()) {
                std::size_t n = std::min((pending_.size() - pos_) / ch, frames - done);
                if (limit_ > 0)
                    n = static_cast<std::size_t>(
                        std::min<std::uint64_t>(n, limit_ - std::min(limit_, given_)));
                if (n == 0) {
                    ended_ = true;
                    pending_.clear();
                    pos_ = 0;
                    break;
                }
                std::memcpy(dst + done * ch, pending_.data() + pos_, n * ch * sizeof(float));
                pos_ += n * ch;
                done += n;
                given_ += n;
                continue;
            }
            pending_.clear();
            pos_ = 0;
            if (ended_ || !decode_more())
                break;
        }
        return done;
    }

    std::optional<std::uint64_t> length_frames() const override
    {
        return limit_ > 0 ? std::optional<std::uint64_t>(limit_) : std::nullopt;
    }

    std::uint64_t seek(std::uint64_t frame) override
    {
        pending_.clear();
        pos_ = 0;
        const AVStream* s = format_->streams[stream_];
        // A target at or past the end touches neither demuxer nor decoder: reads then give nothing
        // until a seek to an earlier frame clears ended_.
        if (limit_ > 0 && frame >= limit_) {
            ended_ = true;
            return limit_;
        }
        const auto target = static_cast<std::int64_t>(frame);
        // The demuxer counts in the stream's time base, not in frames: at 44100 Hz with a base of
        // 1/1000, frame 22050 becomes 500.
        const std::int64_t ts = av_rescale_q(target, AVRational { 1, static_cast<int>(rate_) }, s->time_base);
        // Backward lands at or before the target, so the surplus can be dropped by skip_to_;
        // landing after it would lose music.
        if (av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            throw PlaybackError("the MP4 track cannot seek there");
        // Drops what the decoder held from the old position and takes it out of draining, so a
        // track that was read to its end can decode again.
        avcodec_flush_buffers(codec_);
        eof_ = false;
        ended_ = false;
        given_ = frame;
        skip_to_ = target;
        return frame;
    }

private:
    void open(const Mp4Tags& tags)
    {
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(IO_BUFFER));
        if (!buffer)
            throw PlaybackError("no memory for the MP4 decoder");
        io_ = avio_alloc_context(buffer, IO_BUFFER, 0, file_.get(), io_read, nullptr, io_seek);
        if (!io_) {
            // The buffer belongs to the context only once that exists; until then it is freed by
            // hand.
            av_free(buffer);
            throw PlaybackError("no memory for the MP4 decoder");
        }
        format_ = avformat_alloc_context();
        if (!format_)
            throw PlaybackError("no memory for the MP4 decoder");
        format_->pb = io_;
        // With this flag, closing the demuxer leaves the I/O context alone, and close() frees it.
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
        av_dict_set(&options, "codec_whitelist", "aac,alac", 0);
        const AVInputFormat* mov = av_find_input_format("mov");
        int err = avformat_open_input(&format_, nullptr, mov, &options);
        av_dict_free(&options);
        if (err < 0) {
            format_ = nullptr; // freed by the failed open
            throw PlaybackError(av_text(err));
        }
        if ((err = avformat_find_stream_info(format_, nullptr)) < 0)
            throw PlaybackError(av_text(err));
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream_ < 0)
            throw PlaybackError("no audio track");
        const AVCodecParameters* par = format_->streams[stream_]->codecpar;
        if (par->codec_id != AV_CODEC_ID_AAC && par->codec_id != AV_CODEC_ID_ALAC)
            throw PlaybackError("neither AAC nor ALAC");
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        codec_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!codec_ || avcodec_parameters_to_context(codec_, par) < 0)
            throw PlaybackError("the decoder cannot start");
        if ((err = avcodec_open2(codec_, codec, nullptr)) < 0)
            throw PlaybackError(av_text(err));
        rate_ = codec_->sample_rate;
        channels_ = codec_->ch_layout.nb_channels;
        if (rate_ <= 0 || channels_ <= 0 || channels_ > 8)
            throw PlaybackError("an audio layout the player does not play");
        // Packets of other streams are discarded by the demuxer rather than handed up to be thrown
        // away.
        for (AVStream* s : std::span(format_->streams, format_->nb_streams))
            s->discard = s->index == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        // Seconds become frames, rounded so that a product a hair under a whole frame does not
        // lose one: 2.5 s at 44100 Hz gives 110250. Without a length limit_ stays 0 and nothing is
        // cut.
        if (tags.length > 0)
            limit_ = static_cast<std::uint64_t>(std::llround(tags.length * static_cast<double>(rate_)));
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_)
            throw PlaybackError("no memory for the MP4 decoder");
    }

    // Goes from user to used: the demuxer is closed before the I/O context it reads through, and
    // the file last. Each pointer is null afterwards, so a partly opened source or a second call
    // is fine.
    void close()
    {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        if (format_)
            avformat_close_input(&format_);
        if (io_) {
            // The buffer is taken from the context, not remembered from open(), because FFmpeg may
            // have replaced it.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        file_.reset();
    }

    // Decodes the next frame into `pending_`; false at the end of the track.
    bool decode_more()
    {
        // Frames are asked for first, and a packet is sent only when the decoder says it needs
        // input, so none is refused because output is waiting. A frame that leaves pending_ empty,
        // such as one before a seek's target, sends the loop round again.
        for (;;) {
            const int got = avcodec_receive_frame(codec_, frame_);
            if (got == 0) {
                take_frame();
                av_frame_unref(frame_);
                if (!pending_.empty())
                    return true;
                continue;
            }
            // Errors end the track like its real end does. Once eof_ is set no input is left, so a
            // request for more ends it too instead of looping.
            if (got != AVERROR(EAGAIN) || eof_) {
                ended_ = true;
                return false;
            }
            const int r = av_read_frame(format_, packet_);
            if (r < 0) {
                eof_ = true;
                // The null packet starts draining: the decoder gives out the frames it still
                // holds, then reports its end.
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (packet_->stream_index == stream_)
                (void)avcodec_send_packet(codec_, packet_); // a broken packet is dropped
            av_packet_unref(packet_);
        }
    }

    void take_frame()
    {
        int n = frame_->nb_samples;
        const int ch = frame_->ch_layout.nb_channels;
        // pending_ is divided into frames by channels_, so a frame with another channel count is
        // left out.
        if (n <= 0 || ch != channels_)
            return;
        // After a seek, decoding starts at the frame before the target: the frames before it are dropped.
        int first = 0;
        if (skip_to_ >= 0 && frame_->pts != AV_NOPTS_VALUE) {
            const std::int64_t start = av_rescale_q(
                frame_->pts, format_->streams[stream_]->time_base, AVRational { 1, static_cast<int>(rate_) });
            // With skip_to_ 5000, a frame of 1024 starting at 3072 ends at 4096 and is dropped;
            // the one starting at 4096 ends at 5120, so its first 904 samples per channel are
            // skipped and 120 kept.
            if (start + n <= skip_to_)
                return;
            first = static_cast<int>(std::max<std::int64_t>(0, skip_to_ - start));
            skip_to_ = -1;
        }
        n -= first;
        pending_.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(ch));
        const auto fmt = static_cast<AVSampleFormat>(frame_->format);
        const bool planar = av_sample_fmt_is_planar(fmt) != 0;
        for (int c = 0; c < ch; ++c) {
            for (int i = 0; i < n; ++i) {
                // Planar data has a plane per channel; packed data has them interleaved in plane
                // 0. For stereo with first 904, the right channel's first sample is index 904 of
                // plane 1, or index 1809 of plane 0.
                const int plane = planar ? c : 0;
                const int index = planar ? first + i : (first + i) * ch + c;
                const std::uint8_t* data = frame_->extended_data[plane];
                float v = 0.0f;
                switch (av_get_packed_sample_fmt(fmt)) {
                case AV_SAMPLE_FMT_FLT:
                    v = reinterpret_cast<const float*>(data)[index];
                    break;
                case AV_SAMPLE_FMT_S16:
                    // Full scale maps to -1.0, so 16384 becomes 0.5.
                    v = reinterpret_cast<const std::int16_t*>(data)[index] / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_S32:
                    v = static_cast<float>(reinterpret_cast<const std::int32_t*>(data)[index] / 2147483648.0);
                    break;
                case AV_SAMPLE_FMT_DBL:
                    v = static_cast<float>(reinterpret_cast<const double*>(data)[index]);
                    break;
                // A sample form not listed comes out as silence of the right length.
                default:
                    break;
                }
                pending_[static_cast<std::size_t>(i) * static_cast<std::size_t>(ch)
                    + static_cast<std::size_t>(c)]
                    = v;
            }
        }
    }

    FilePtr file_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    std::vector<float> pending_;
    // Counts single samples in pending_, not frames, and so moves in steps of channels_.
    std::size_t pos_ = 0;
    std::uint64_t limit_ = 0; // frames the track plays (0: to the end of the stream)
    std::uint64_t given_ = 0; // frames handed out (after a seek: counted from the start)
    std::int64_t skip_to_ = -1; // the frame a seek went to, until decoding reaches it
    // The demuxer has no more packets, though the decoder may still hold frames; ended_ means that
    // no more will be handed out.
    bool eof_ = false;
    bool ended_ = false;
};

} // namespace

std::unique_ptr<PcmSource> open_mp4_source(const std::string& path)
{
    return std::make_unique<Mp4Source>(path);
}

} // namespace orro
