// covers/: what joins the tag readers of library/ and the picture decoding of gfx/, between them and the
// screens: orro-scan reports covers through it without linking any screen. Of ours it includes base/,
// library/ and gfx/.
//
// A track's cover: its picture and artist read from the tag, the picture decoded small and rounded.
// The player shows what this unit gives it, and orro-scan --covers reports the same.
#pragma once

#include "base/load_on_thread.hpp"
#include "gfx/surface.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace orro {

// The cover is a square of COVER_SIZE pixels with corners of COVER_RADIUS.
constexpr int COVER_SIZE = 192;
constexpr int COVER_RADIUS = 8;

// What a track's tag gives its cover when the track is loaded.
struct TrackCover {
    std::optional<DrawSurface> picture; // the first attached picture, decoded by decode_cover
    Point picture_size; // the picture's own size, as its header announces it (with a picture only)
    std::optional<std::string> artist; // the first value of the first lead-artist frame
    std::optional<std::string> picture_file; // the cover file the picture came from, if it was one
};

// Reads the first attached picture, decodes it, then reads the first lead-artist value; never throws. Any
// failure ends the reading where it happened, so a picture that cannot be decoded loses the artist too. A
// picture that a limit refuses is not a broken one: there is no picture, and the artist is still read.
// With `folder_cover`, a track without a picture of its own takes the first cover file of its folder
// (find_folder_cover), decoded the same way; one that cannot be decoded leaves no picture.
TrackCover read_track_cover(const std::string& path, bool folder_cover = false);

// Picture bytes decoded reduced to about the cover's size (at least COVER_SIZE on each side, at most about
// twice; never enlarged). Raises ImageRefused when a limit stops it, GfxError for a broken picture.
[[nodiscard]] DrawSurface decode_cover(std::span<const std::uint8_t> bytes);

// The cover as it is shown: the picture stretched (not cropped) to the COVER_SIZE square, its corners cut
// round by a mask (minimum blend). Throws when the picture cannot be scaled (for example an empty one).
[[nodiscard]] DrawSurface make_rounded_cover(const DrawSurface& picture);

// What the player shows of a track's cover: the tag's picture and artist, and the picture rounded.
struct ShownCover {
    TrackCover cover;
    std::optional<DrawSurface> rounded;
    std::string failure; // why rounding failed, when it did
};
// Reads the cover (read_track_cover, with the folder's cover file when `folder_cover`) and rounds its
// picture; never throws.
ShownCover load_shown_cover(const std::string& path, bool folder_cover = false);

using CoverReader = std::function<ShownCover(const std::string& path)>;

// A track's cover loaded on a thread of its own (load_shown_cover, or the reader given), so that the frames
// go on meanwhile: a read that hangs on a share never holds the caller beyond `wait`. Dropping a job waits
// for nothing; a cover that comes back for a job dropped is freed on its own thread.
class CoverJob {
public:
    explicit CoverJob(std::string path, const CoverReader& read = {},
        std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    CoverJob(const CoverJob&) = delete;
    CoverJob& operator=(const CoverJob&) = delete;

    const std::string& path() const { return path_; }
    bool ready() const { return loader_.ready(); }
    // Waits up to `wait` for the cover: whether it is ready.
    bool wait(std::chrono::milliseconds wait) { return loader_.wait(wait); }
    // The cover once it is ready; once. Nothing before.
    std::optional<ShownCover> take() { return loader_.take(); }

private:
    std::string path_;
    LoadOnThread<ShownCover> loader_;
};

} // namespace orro
