#include "covers/cover.hpp"

#include "gfx/picture_load.hpp"
#include "gfx/platform.hpp"
#include "library/collection.hpp"
#include "library/tag_reader.hpp"

#include <utility>

namespace orro {

namespace {

// Decodes the bytes into the cover's picture; a picture that a limit refuses leaves none.
void decode_into(TrackCover& cover, std::span<const std::uint8_t> bytes)
{
    try {
        DrawSurface picture = decode_cover(bytes);
        const auto own = image_size(bytes);
        cover.picture_size
            = own ? Point { static_cast<int>(own->width), static_cast<int>(own->height) } : picture.size();
        cover.picture = std::move(picture);
    } catch (const ImageRefused&) {
    }
}

// What the platform keeps for the cover's thread goes with the work (also when it fails).
struct ThreadStateRelease {
    ThreadStateRelease() = default;
    ThreadStateRelease(const ThreadStateRelease&) = delete;
    ThreadStateRelease& operator=(const ThreadStateRelease&) = delete;
    ~ThreadStateRelease() { release_thread_state(); }
};

} // namespace

TrackCover read_track_cover(const std::string& path, bool folder_cover)
{
    TrackCover cover;
    // Tags and pictures are outside data: whatever goes wrong, the track shows without what was not read.
    bool embedded = false;
    try {
        CoverAndArtist tag = read_cover_and_artist(path);
        if (!tag.has_tag && !folder_cover)
            return cover;
        if (tag.picture) {
            embedded = true;
            decode_into(cover, *tag.picture);
        }
        if (tag.artist)
            cover.artist = std::move(*tag.artist); // cut to MAX_TEXT_CHARS by the reader
    } catch (...) {
        if (embedded || !folder_cover)
            return cover;
    }
    if (embedded || !folder_cover)
        return cover;
    try {
        const std::optional<std::string> file = find_folder_cover(path);
        if (!file)
            return cover;
        cover.picture_file = file;
        if (const auto bytes = read_folder_cover(*file))
            decode_into(cover, *bytes);
    } catch (...) {
        // A broken cover file: no picture, the grey square.
    }
    return cover;
}

ShownCover load_shown_cover(const std::string& path, bool folder_cover)
{
    ShownCover shown { read_track_cover(path, folder_cover), std::nullopt, {} };
    if (shown.cover.picture) {
        try {
            shown.rounded = make_rounded_cover(*shown.cover.picture);
        } catch (const std::exception& e) {
            shown.failure = e.what();
        }
    }
    return shown;
}

CoverJob::CoverJob(std::string path, const CoverReader& read, std::chrono::milliseconds wait)
    : path_(std::move(path))
{
    CoverReader reader = read ? read : CoverReader([](const std::string& p) { return load_shown_cover(p); });
    (void)loader_.start(
        [reader = std::move(reader), path = path_] {
            const ThreadStateRelease release;
            return reader(path);
        },
        wait);
}

DrawSurface decode_cover(std::span<const std::uint8_t> bytes)
{
    return load_picture(bytes, { COVER_SIZE, COVER_SIZE });
}

DrawSurface make_rounded_cover(const DrawSurface& picture)
{
    // The mask's transparent corners cut the picture's.
    DrawSurface cover = smooth_scale(picture, COVER_SIZE, COVER_SIZE);
    DrawSurface mask(COVER_SIZE, COVER_SIZE);
    draw_rect(mask, { 255, 255, 255, 255 }, { 0, 0, COVER_SIZE, COVER_SIZE }, 0, COVER_RADIUS);
    blit_minimum(cover, mask, { 0, 0 });
    return cover;
}

} // namespace orro
