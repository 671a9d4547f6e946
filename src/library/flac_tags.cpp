// The FLAC reader: the metadata blocks after "fLaC" (and after any ID3v2 tag some writers put in front):
// STREAMINFO for the stream's rate and length, the Vorbis comments, the first PICTURE block. The blocks are
// walked by their headers; padding, seek tables and pictures that are not asked for are passed over unread.
// The audio is confirmed by the first frame's sync code right after the last block.
#include "base/bytes.hpp"
#include "library/audio_tags.hpp"
#include "library/id3v2.hpp"
#include "library/mp3_file.hpp"
#include "library/vorbis_comment.hpp"

namespace orro {
namespace {

enum : std::uint8_t { STREAMINFO = 0, VORBIS_COMMENT = 4, PICTURE = 6 };

// How many ID3v2 tags in front of "fLaC" are passed over.
constexpr int MAX_LEADING_TAGS = 16;

} // namespace

AudioTags read_flac_tags(const std::string& path, const ReadRequest& want)
{
    const mp3::File file(path);
    mp3::Window window(file);
    AudioTags out;
    std::uint64_t pos = 0;
    for (int i = 0; i < MAX_LEADING_TAGS; ++i) {
        const auto tag = mp3::parse_tag_header(window.at(pos, 10, mp3::HEAD_SIZE));
        if (!tag)
            break;
        pos += tag->total;
    }
    const mp3::Bytes magic = window.at(pos, 4, mp3::HEAD_SIZE);
    if (magic.size() < 4 || magic[0] != 'f' || magic[1] != 'L' || magic[2] != 'a' || magic[3] != 'C') {
        out.bytes_read = file.bytes_read();
        return out;
    }
    pos += 4;

    bool stream_ok = false;
    std::uint64_t total_samples = 0;
    bool last = false;
    std::optional<std::vector<std::uint8_t>> comment_picture;
    for (std::size_t block = 0; block < MAX_FLAC_BLOCKS && !last; ++block) {
        const mp3::Bytes h = window.at(pos, 4);
        if (h.size() < 4)
            break;
        last = (h[0] & 0x80) != 0;
        const std::uint8_t type = h[0] & 0x7F;
        const std::uint32_t len = bytes::be24(h.data() + 1);
        const std::uint64_t body = pos + 4;
        if (len > file.size() - std::min(file.size(), body))
            break; // a block that runs past the file
        pos = body + len;
        if (block == 0) {
            // STREAMINFO comes first, 34 bytes: block sizes, frame sizes, then 20 bits of sample rate, 3 of
            // channels - 1, 5 of bits per sample - 1 and 36 of the sample count.
            if (type != STREAMINFO || len < 34)
                break;
            const mp3::Bytes s = window.at(body, 34);
            if (s.size() < 34)
                break;
            const std::uint8_t* p = s.data() + 10;
            out.sample_rate = (std::uint32_t { p[0] } << 12) | (std::uint32_t { p[1] } << 4) | (p[2] >> 4);
            out.channels = ((p[2] >> 1) & 7) + 1;
            total_samples = (std::uint64_t { p[3] & 0x0Fu } << 32) | bytes::be32(p + 4);
            stream_ok = out.sample_rate > 0;
            continue;
        }
        if (type == VORBIS_COMMENT && !out.has_tag) {
            tags::RangeSource src(window, body, pos);
            AudioTags comments;
            read_vorbis_comments(src, want, comments);
            comment_picture = std::move(comments.picture);
            comments.picture = std::move(out.picture);
            comments.sample_rate = out.sample_rate;
            comments.channels = out.channels;
            out = std::move(comments);
        } else if (type == PICTURE && want.picture && !out.picture) {
            tags::RangeSource src(window, body, pos);
            out.picture = tags::flac_picture_data(src);
        }
    }
    // A PICTURE block comes before a picture kept in the comments.
    if (!out.picture)
        out.picture = std::move(comment_picture);
    if (stream_ok && last) {
        // The first frame: a 14-bit sync code, a reserved 0 and the blocking strategy.
        const mp3::Bytes frame = window.at(pos, 2);
        out.has_audio = frame.size() == 2 && frame[0] == 0xFF && (frame[1] & 0xFE) == 0xF8;
    }
    if (out.has_audio)
        out.length = static_cast<double>(total_samples) / out.sample_rate;
    out.bytes_read = file.bytes_read();
    return out;
}

} // namespace orro
