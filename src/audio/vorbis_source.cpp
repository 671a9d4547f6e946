// Ogg Vorbis through libvorbisfile: float frames at the stream's rate, the last page's granule position
// cutting the padding of the last packet. A chained file whose later links change the rate or the channels
// ends where the change comes.
#include "audio/pcm_source.hpp"
#include "audio/pcm_source_internal.hpp"
#include "audio/playback.hpp"

#include <vorbis/vorbisfile.h>

namespace orro {
namespace {

// These four functions give libvorbisfile its stdio access: f is the FILE* handed to
// ov_open_callbacks, and the signatures are the ones ov_callbacks asks for.
std::size_t file_read(void* dst, std::size_t size, std::size_t n, void* f)
{
    return std::fread(dst, size, n, static_cast<std::FILE*>(f));
}
int file_seek(void* f, ogg_int64_t offset, int whence)
{
    return ::fseeko(static_cast<std::FILE*>(f), static_cast<off_t>(offset), whence);
}
int file_close(void* f)
{
    return std::fclose(static_cast<std::FILE*>(f));
}
long file_tell(void* f)
{
    return static_cast<long>(::ftello(static_cast<std::FILE*>(f)));
}

class VorbisSource : public FloatSource {
public:
    explicit VorbisSource(const std::string& path)
    {
        std::FILE* file = open_track_file(path);
        const ov_callbacks callbacks { file_read, file_seek, file_close, file_tell };
        // A failed open leaves the FILE* with the caller, hence the fclose. After a successful one
        // vf_ owns it, and ov_clear closes it through file_close.
        if (ov_open_callbacks(file, &vf_, nullptr, 0, callbacks) != 0) {
            std::fclose(file);
            throw PlaybackError("not an Ogg Vorbis stream");
        }
        const vorbis_info* info = ov_info(&vf_, -1);
        if (!info || info->rate <= 0 || info->channels <= 0) {
            // The destructor does not run when the constructor throws, so vf_ and its file are
            // released here.
            ov_clear(&vf_);
            throw PlaybackError("not an Ogg Vorbis stream");
        }
        rate_ = static_cast<long>(info->rate);
        // Negative for a stream that cannot seek, which length_frames turns into no length.
        total_ = ov_pcm_total(&vf_, -1);
        channels_ = info->channels;
    }
    ~VorbisSource() override { ov_clear(&vf_); }
    VorbisSource(const VorbisSource&) = delete;
    VorbisSource& operator=(const VorbisSource&) = delete;

    // Loops because one decode call often yields fewer frames than asked. A count below `frames`
    // means that the stream has ended, and later calls give 0 until a seek clears ended_.
    std::size_t read_float(float* dst, std::size_t frames) override
    {
        std::size_t done = 0;
        const auto ch = static_cast<std::size_t>(channels_);
        while (done < frames && !ended_) {
            float** pcm = nullptr;
            int link = 0;
            const long got = ov_read_float(
                &vf_, &pcm, static_cast<int>(std::min<std::size_t>(frames - done, 4096)), &link);
            if (got == OV_HOLE)
                continue; // a gap in the data: decoding goes on after it
            // 0 is the end of the stream; a negative code other than OV_HOLE ends it the same way,
            // with the frames already copied still returned.
            if (got <= 0) {
                ended_ = true;
                break;
            }
            const vorbis_info* info = ov_info(&vf_, link);
            // Checked before the copy, so no frame of a differing link reaches dst, whose layout
            // rests on channels_.
            if (!info || info->channels != channels_ || info->rate != rate_) {
                ended_ = true;
                break;
            }
            // The decoder gives one array per channel and dst is interleaved: in stereo with done
            // = 100, i = 3 and c = 1 the sample lands at 103 * 2 + 1 = 207.
            for (long i = 0; i < got; ++i) {
                for (std::size_t c = 0; c < ch; ++c)
                    dst[(done + static_cast<std::size_t>(i)) * ch + c] = pcm[c][i];
            }
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    std::optional<std::uint64_t> length_frames() const override
    {
        return total_ >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(total_)) : std::nullopt;
    }

    std::uint64_t seek(std::uint64_t frame) override
    {
        const ogg_int64_t total = ov_pcm_total(&vf_, -1);
        const auto target = static_cast<ogg_int64_t>(frame);
        // At or past the end the decoder is not moved; ended_ alone makes the next read give 0.
        // With a total of 1000, seek(1500) returns 1000.
        if (total >= 0 && target >= total) {
            ended_ = true;
            return static_cast<std::uint64_t>(total);
        }
        if (ov_pcm_seek(&vf_, target) != 0)
            throw PlaybackError("the Vorbis stream cannot seek there");
        // Cleared only once the seek has succeeded; left set, it would keep read_float silent
        // after a seek back from the end.
        ended_ = false;
        return frame;
    }

private:
    OggVorbis_File vf_ {};
    ogg_int64_t total_ = -1; // frames of the whole file (all its links); -1 when the file does not say
    bool ended_ = false;
};

} // namespace

std::unique_ptr<PcmSource> open_vorbis_source(const std::string& path)
{
    return std::make_unique<VorbisSource>(path);
}

} // namespace orro
