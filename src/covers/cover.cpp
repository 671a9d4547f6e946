#include "covers/cover.hpp"

#include "gfx/picture_load.hpp"
#include "library/tag_reader.hpp"

#include <chrono>
#include <system_error>
#include <utility>

namespace orro {

TrackCover read_track_cover(const std::string& path)
{
    TrackCover cover;
    // Tags and pictures are outside data: whatever goes wrong, the track shows without what was not read.
    try {
        CoverAndArtist tag = read_cover_and_artist(path);
        if (!tag.has_tag)
            return cover;
        if (tag.picture) {
            const std::span<const std::uint8_t> bytes(*tag.picture);
            try {
                DrawSurface picture = decode_cover(bytes);
                const auto own = image_size(bytes);
                cover.picture_size = own
                    ? Point { static_cast<int>(own->width), static_cast<int>(own->height) }
                    : picture.size();
                cover.picture = std::move(picture);
            } catch (const ImageRefused&) {
            }
        }
        if (tag.artist)
            cover.artist = std::move(*tag.artist); // cut to MAX_TEXT_CHARS by the reader
    } catch (...) {
    }
    return cover;
}

ShownCover load_shown_cover(const std::string& path)
{
    ShownCover shown { read_track_cover(path), std::nullopt, {} };
    if (shown.cover.picture) {
        try {
            shown.rounded = make_rounded_cover(*shown.cover.picture);
        } catch (const std::exception& e) {
            shown.failure = e.what();
        }
    }
    return shown;
}

CoverJob::CoverJob(std::string path, const CoverReader& read)
    : path_(std::move(path))
{
    CoverReader reader = read ? read : CoverReader(load_shown_cover);
    try {
        done_ = std::async(std::launch::async, reader, path_);
    } catch (const std::system_error&) {
        done_ = std::async(std::launch::deferred, reader, path_);
    }
}

bool CoverJob::ready() const
{
    return done_.valid() && done_.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
}

ShownCover CoverJob::take()
{
    return done_.get();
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
