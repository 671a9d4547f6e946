/*
 * Turns the raw texts of a track's tags into values a list can be grouped and sorted by, and finds
 * and reads a cover picture kept beside a track. The tag half works on text and tracks in memory:
 * numbers and flags are parsed after trimming, names are folded, and a track list is rebuilt in
 * tag order. The cover half works on paths: the track's folder is listed for the best-ranked cover
 * name, then the album's folder if the first is a disc's, and the path found can be read under a
 * size limit. Bad input gives 0, false or nullopt.
 */
#include "library/collection.hpp"

#include "base/regular_file.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <numeric>
#include <tuple>
#include <unistd.h>

namespace orro {

namespace {

constexpr std::string_view SPACES = " \t\r\n";

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(SPACES);
    if (first == std::string_view::npos)
        return {};
    // The result views the caller's characters, so it lives only as long as they do. A character
    // outside SPACES exists here, so the search from the end finds one too: " 3 " has both at 1, a
    // length of 1.
    return text.substr(first, text.find_last_not_of(SPACES) - first + 1);
}

} // namespace

unsigned parse_position(std::string_view text)
{
    text = trimmed(text);
    const std::size_t slash = text.find('/');
    // Without a slash the count is npos and the whole text is taken; " 3 / 12 " gives "3", and
    // "/12" gives an empty number.
    const std::string_view number = trimmed(text.substr(0, slash));
    if (number.empty())
        return 0;
    unsigned value = 0;
    for (const char c : number) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so an overlong number ends here and not after the value has
        // wrapped.
        if (value > TrackNumbers::MAX_NUMBER)
            return 0;
    }
    return value;
}

// Looks at the digits without converting them, so length cannot overflow: "01" is true, "00" and
// "1a" are false.
bool parse_compilation(std::string_view text)
{
    text = trimmed(text);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos
        && text.find_first_not_of('0') != std::string_view::npos;
}

std::string_view grouping_album_artist(const Track& track)
{
    // An album artist of blanks alone counts as absent; any other is returned untrimmed.
    if (!trimmed(track.album_artist()).empty())
        return track.album_artist();
    if (track.compilation())
        return VARIOUS_ARTISTS;
    return track.artist();
}

std::string fold_name(std::string_view name)
{
    return utf8::fold_case(trimmed(name));
}

std::string sort_key(std::string_view name)
{
    return utf8::fold(trimmed(name));
}

void detail::order_by_tags(TrackList& tracks, const std::vector<std::size_t>& album_first)
{
    using Key = std::tuple<std::size_t, bool, unsigned, unsigned, std::size_t>;
    std::vector<Key> keys(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track* t = tracks[i];
        const unsigned track = t ? t->track_number() : 0;
        const unsigned disc = t && t->disc_number() != 0 ? t->disc_number() : 1;
        // The list place ends each key, so no two are equal and the unstable std::sort gives one
        // fixed order. A song without a track number has its disc dropped as well, so it follows
        // the numbered songs of all the album's discs.
        keys[i] = track != 0 ? Key { album_first[i], false, disc, track, i }
                             : Key { album_first[i], true, 0, 0, i };
    }
    std::vector<std::size_t> order(tracks.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    TrackList sorted;
    sorted.reserve(tracks.size());
    for (const std::size_t i : order)
        sorted.push_back(tracks[i]);
    tracks = std::move(sorted);
}

namespace {

// The first cover file (by FOLDER_COVER_NAMES) in `folder`, a path that ends in '/'.
std::optional<std::string> cover_in_folder(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    const std::unique_ptr<DIR, int (*)(DIR*)> hold(dir, &::closedir);
    constexpr std::size_t NONE = std::size(FOLDER_COVER_NAMES);
    std::size_t best = NONE;
    std::string best_name;
    std::size_t seen = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (++seen > MAX_COVER_FOLDER_ENTRIES)
            break;
        const std::string_view name(e->d_name);
        std::size_t rank = 0;
        for (; rank < NONE; ++rank) {
            // Only the entry's letters are lowered below, so the names in the table must stay in
            // lower case.
            const std::string_view want = FOLDER_COVER_NAMES[rank];
            if (name.size() == want.size()
                && std::equal(name.begin(), name.end(), want.begin(), [](char a, char b) {
                       return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                   }))
                break;
        }
        // Of two spellings of one name (Cover.jpg, cover.JPG) the first by its bytes, whatever the listing's
        // order.
        if (rank == NONE || rank > best || (rank == best && folder + std::string(name) >= best_name))
            continue;
        // Only a regular file, or a link to one: a folder or a FIFO of that name is passed over.
        const std::string path = folder + std::string(name);
        // Entries not reported as regular, links among them, cost a further look, made only for a
        // name that would win. One that fails leaves the best so far in place.
        if (e->d_type != DT_REG && look_at_file(path).failure != OpenedFile::Failure::None)
            continue;
        best = rank;
        best_name = path;
    }
    if (best == NONE)
        return std::nullopt;
    return best_name;
}

} // namespace

bool is_disc_folder(std::string_view name)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t i = 0;
    for (const std::string_view word : { "disc", "disk", "cd" }) {
        if (name.size() >= word.size()
            && std::equal(
                word.begin(), word.end(), name.begin(), [&](char w, char c) { return w == lower(c); })) {
            i = word.size();
            break;
        }
    }
    if (i == 0)
        return false;
    // Skips one separator at most: "Disc 1" passes, "Disc - 1" does not.
    if (i < name.size() && (name[i] == ' ' || name[i] == '_' || name[i] == '-' || name[i] == '.'))
        ++i;
    const std::size_t digits = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9')
        ++i;
    if (i == digits)
        return false;
    // After the number, the end or a word of its own ("Disc 2 - Live", "CD1 (Bonus)").
    return i == name.size() || name[i] == ' ' || name[i] == '_' || name[i] == '-' || name[i] == '.';
}

std::optional<std::string> find_folder_cover(std::string_view track_path)
{
    const std::size_t cut = track_path.rfind('/');
    if (cut == std::string_view::npos)
        return cover_in_folder("./");
    const std::string folder(track_path.substr(0, cut + 1));
    if (std::optional<std::string> found = cover_in_folder(folder))
        return found;
    // A disc of an album kept in folders of its own ("Album/Disc 1/"): the album's folder above it.
    const std::string_view parent_path = track_path.substr(0, cut);
    const std::size_t up = parent_path.rfind('/');
    // For "Album/Disc 1/a.mp3" the name tested is "Disc 1" and the folder searched next is
    // "Album/"; for "Disc 1/a.mp3" it is "./".
    if (!is_disc_folder(up == std::string_view::npos ? parent_path : parent_path.substr(up + 1)))
        return std::nullopt;
    return cover_in_folder(
        up == std::string_view::npos ? std::string("./") : std::string(track_path.substr(0, up + 1)));
}

std::optional<std::vector<std::uint8_t>> read_folder_cover(const std::string& path)
{
    try {
        const OpenedFile file = open_regular_file(path);
        // The size is checked before the bytes are read, so an oversized file costs no memory.
        if (file.failure != OpenedFile::Failure::None || file.size > MAX_FOLDER_COVER_BYTES)
            return std::nullopt;
        // A file that shrank meanwhile, or a read that failed: what came.
        std::vector<std::uint8_t> bytes;
        (void)read_file(file, static_cast<std::size_t>(file.size), bytes);
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt; // no memory for it
    }
}

} // namespace orro
