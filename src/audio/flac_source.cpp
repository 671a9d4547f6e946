// FLAC through libFLAC's stream decoder: each block of samples (any depth from 4 to 32 bits, any rate, up to
// eight channels) is turned into float frames as it is decoded; a frame that fails its checks is dropped by
// the decoder and the stream goes on.
#include "audio/pcm_source.hpp"
#include "audio/pcm_source_internal.hpp"
#include "audio/playback.hpp"

#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace orro {
namespace {

class FlacSource : public FloatSource {
public:
    explicit FlacSource(const std::string& path)
    {
        decoder_ = FLAC__stream_decoder_new();
        if (!decoder_)
            throw PlaybackError("no memory for the FLAC decoder");
        std::FILE* file = open_track_file(path);
        // The decoder owns the stream from here on and closes it.
        if (FLAC__stream_decoder_init_FILE(decoder_, file, write_cb, metadata_cb, error_cb, this)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            std::fclose(file);
            FLAC__stream_decoder_delete(decoder_);
            throw PlaybackError("the FLAC decoder cannot start");
        }
        if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || rate_ <= 0 || channels_ <= 0) {
            // The file ran out while its header was read, the decoder having found the stream's start (it
            // loses the sync on bytes that are no FLAC stream): cut short, not another kind of file.
            const bool cut = !lost_sync_
                && FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM;
            FLAC__stream_decoder_delete(decoder_);
            throw PlaybackError(cut ? "the FLAC file is cut short before its audio" : "not a FLAC stream");
        }
    }
    ~FlacSource() override { FLAC__stream_decoder_delete(decoder_); }
    FlacSource(const FlacSource&) = delete;
    FlacSource& operator=(const FlacSource&) = delete;

    std::size_t read_float(float* dst, std::size_t frames) override
    {
        std::size_t done = 0;
        while (done < frames) {
            const std::size_t ch = static_cast<std::size_t>(channels_);
            const std::size_t have = (pending_.size() - pos_) / ch;
            if (have > 0) {
                const std::size_t n = std::min(have, frames - done);
                std::memcpy(dst + done * ch, pending_.data() + pos_, n * ch * sizeof(float));
                pos_ += n * ch;
                done += n;
                continue;
            }
            pending_.clear();
            pos_ = 0;
            if (ended_)
                break;
            const auto state = FLAC__stream_decoder_get_state(decoder_);
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED
                || !FLAC__stream_decoder_process_single(decoder_))
                ended_ = true;
        }
        return done;
    }

    std::optional<std::uint64_t> length_frames() const override
    {
        // STREAMINFO's count; 0 means the encoder did not know it.
        const FLAC__uint64 total = FLAC__stream_decoder_get_total_samples(decoder_);
        return total > 0 ? std::optional<std::uint64_t>(total) : std::nullopt;
    }

    std::uint64_t seek(std::uint64_t frame) override
    {
        pending_.clear();
        pos_ = 0;
        const FLAC__uint64 total = FLAC__stream_decoder_get_total_samples(decoder_);
        if (total > 0 && frame >= total) {
            ended_ = true;
            return total;
        }
        ended_ = false;
        // The decoder hands over the block that holds the frame from the frame on.
        if (FLAC__stream_decoder_seek_absolute(decoder_, frame))
            return frame;
        // A failed seek leaves the decoder needing a flush before it decodes again.
        if (FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_SEEK_ERROR)
            FLAC__stream_decoder_flush(decoder_);
        pending_.clear();
        throw PlaybackError("the FLAC stream cannot seek there");
    }

private:
    static FLAC__StreamDecoderWriteStatus write_cb(
        const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* self_)
    {
        auto* self = static_cast<FlacSource*>(self_);
        const unsigned channels = frame->header.channels;
        const unsigned bits = frame->header.bits_per_sample;
        // A stream whose frames change their layout midway is not one this player follows: it ends there.
        if (channels != static_cast<unsigned>(self->channels_) || bits == 0 || bits > 32)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        const float scale = 1.0f / static_cast<float>(std::uint64_t { 1 } << (bits - 1));
        const std::size_t n = frame->header.blocksize;
        self->pending_.resize(n * channels);
        for (std::size_t i = 0; i < n; ++i) {
            for (unsigned c = 0; c < channels; ++c)
                self->pending_[i * channels + c] = static_cast<float>(buffer[c][i]) * scale;
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata_cb(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* self_)
    {
        auto* self = static_cast<FlacSource*>(self_);
        if (m->type == FLAC__METADATA_TYPE_STREAMINFO) {
            self->rate_ = static_cast<long>(m->data.stream_info.sample_rate);
            self->channels_ = static_cast<int>(m->data.stream_info.channels);
        }
    }

    static void error_cb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self_)
    {
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC)
            static_cast<FlacSource*>(self_)->lost_sync_ = true;
    }

    FLAC__StreamDecoder* decoder_ = nullptr;
    std::vector<float> pending_; // decoded frames not yet handed out
    std::size_t pos_ = 0;
    bool ended_ = false;
    bool lost_sync_ = false; // the decoder met bytes that are no FLAC stream
};

} // namespace

std::unique_ptr<PcmSource> open_flac_source(const std::string& path)
{
    return std::make_unique<FlacSource>(path);
}

} // namespace orro
