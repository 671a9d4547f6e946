// Opus through libopusfile: always 48 kHz, down-mixed to stereo by the library (any channel mapping), the
// pre-skip dropped and the last packet cut at the end granule as the stream says.
#include "audio/pcm_source.hpp"
#include "audio/pcm_source_internal.hpp"
#include "audio/playback.hpp"

#include <opusfile.h>

namespace orro {
namespace {

// fread can give 0 for a failure as well as for the end of the file, so ferror decides: the
// library takes a negative count as an error and 0 as the end.
int file_read(void* f, unsigned char* dst, int n)
{
    const std::size_t got = std::fread(dst, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(f));
    return std::ferror(static_cast<std::FILE*>(f)) ? -1 : static_cast<int>(got);
}
int file_seek(void* f, opus_int64 offset, int whence)
{
    return ::fseeko(static_cast<std::FILE*>(f), static_cast<off_t>(offset), whence);
}
opus_int64 file_tell(void* f)
{
    return ::ftello(static_cast<std::FILE*>(f));
}
int file_close(void* f)
{
    return std::fclose(static_cast<std::FILE*>(f));
}

// Owns the decoder handle, which in turn owns the stdio stream once opening has succeeded. Copying
// is deleted because two owners would free the same handle.
class OpusSource : public FloatSource {
public:
    explicit OpusSource(const std::string& path)
    {
        std::FILE* file = open_track_file(path);
        const OpusFileCallbacks callbacks { file_read, file_seek, file_tell, file_close };
        int err = 0;
        of_ = op_open_callbacks(file, &callbacks, nullptr, 0, &err);
        // On failure the library leaves the stream open, and a throwing constructor runs no
        // destructor, so the file is closed by hand here. After success op_free closes it through
        // file_close.
        if (!of_) {
            std::fclose(file);
            throw PlaybackError("not an Ogg Opus stream");
        }
        rate_ = 48000;
        channels_ = 2;
    }
    ~OpusSource() override { op_free(of_); }
    OpusSource(const OpusSource&) = delete;
    OpusSource& operator=(const OpusSource&) = delete;

    std::size_t read_float(float* dst, std::size_t frames) override
    {
        std::size_t done = 0;
        while (done < frames && !ended_) {
            // The library counts room in floats, not frames: 5760 stereo frames make 11520. The
            // cap also keeps the conversion to int in range for a large request.
            const int room = static_cast<int>(std::min<std::size_t>(frames - done, 5760) * 2);
            const int got = op_read_float_stereo(of_, dst + done * 2, room);
            if (got == OP_HOLE)
                continue; // a gap in the data: decoding goes on after it
            // Zero is the end and any other negative code a broken stream; both set ended_, so
            // later reads return 0 until a seek clears it.
            if (got <= 0) {
                ended_ = true;
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    std::optional<std::uint64_t> length_frames() const override
    {
        const opus_int64 total = op_pcm_total(of_, -1);
        // A negative total, as for a stream that cannot seek, becomes no length.
        return total >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(total)) : std::nullopt;
    }

    std::uint64_t seek(std::uint64_t frame) override
    {
        const opus_int64 total = op_pcm_total(of_, -1);
        const auto target = static_cast<opus_int64>(frame);
        // At or past the end the decoder is not moved: ended_ alone makes the next read return 0,
        // and the caller gets the total as the position reached.
        if (total >= 0 && target >= total) {
            ended_ = true;
            return static_cast<std::uint64_t>(total);
        }
        if (op_pcm_seek(of_, target) != 0)
            throw PlaybackError("the Opus stream cannot seek there");
        ended_ = false;
        return frame;
    }

private:
    OggOpusFile* of_ = nullptr;
    bool ended_ = false;
};

} // namespace

std::unique_ptr<PcmSource> open_opus_source(const std::string& path)
{
    return std::make_unique<OpusSource>(path);
}

} // namespace orro
