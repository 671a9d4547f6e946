// Playlists: a bounded read of the file, its lines turned into paths, the paths matched against the library.
#include "library/playlist.hpp"

#include "base/regular_file.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace orro {
namespace {

// Gives 0 to 15 for a hex digit of either case ("c" is 99 - 97 + 10 = 12) and -1 for any other
// character, so that percent_decoded can tell a bad digit from the digit 0.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%20" and the like decoded; a "%" not followed by two hex digits stays as it is.
std::string percent_decoded(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The bound needs both digits inside the text: "%20" at the very end is decoded, "%2" is
        // copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hex_value(s[i + 1]);
            const int lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // With the loop's own step this passes all three characters, and the decoded one
                // is not looked at again: "%2520" becomes "%20", not a space.
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Whether a line names something by a scheme ("http://", "smb://"): only "file://" names a file.
bool has_scheme(std::string_view line)
{
    const std::size_t colon = line.find("://");
    if (colon == std::string_view::npos || colon == 0)
        return false;
    return std::all_of(line.begin(), line.begin() + std::ptrdiff_t(colon), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+'
            || c == '-' || c == '.';
    });
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The "\r" is what a CR LF ending leaves once the text is split at "\n".
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string shown(std::string_view line)
{
    std::string out(line.substr(0, utf8::prefix_within(line, 200)));
    if (out.size() < line.size())
        out += "...";
    return out;
}

} // namespace

bool has_playlist_suffix(std::string_view name)
{
    return utf8::ends_with_ascii_folded(name, ".m3u") || utf8::ends_with_ascii_folded(name, ".m3u8");
}

std::string playlist_name(std::string_view file)
{
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    std::string_view name = file.substr(file.rfind('/') + 1);
    name.remove_suffix(utf8::ends_with_ascii_folded(name, ".m3u8") ? 5
            : utf8::ends_with_ascii_folded(name, ".m3u")           ? 4
                                                                   : 0);
    return std::string(name);
}

std::vector<std::string> parse_playlist(
    std::string_view text, std::string_view folder, bool utf8_only, std::vector<std::string>* skipped)
{
    // Left in place, the mark would become part of the first line: "#EXTM3U" would no longer start
    // with "#" and would be taken for a path.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // Decided once for the whole text, so a single invalid sequence makes every line Latin-1.
    const bool latin1 = !utf8_only && !utf8::is_valid(text);
    const std::filesystem::path base { std::string(folder) };
    std::vector<std::string> entries;
    // Only kept entries count towards the limit; directives and passed-over lines do not.
    while (!text.empty() && entries.size() < PLAYLIST_MAX_ENTRIES) {
        // A last line without "\n" gives npos, which min turns into the rest of the text. The same
        // bound two lines down stops the removal of the "\n" from running past the end.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        // Measured on the raw bytes, before Latin-1 conversion or percent decoding can change the
        // length.
        if (line.size() > PLAYLIST_MAX_LINE) {
            if (skipped)
                skipped->push_back("a line of " + std::to_string(line.size()) + " bytes");
            continue;
        }
        std::string path = latin1 ? utf8::from_latin1(line) : std::string(line);
        if (path.starts_with("file://")) {
            // file:///music/a.mp3 and file://localhost/music/a.mp3; another host is no file of ours.
            std::string_view rest = std::string_view(path).substr(7);
            // Removes nine of the ten characters matched: the "/" must stay, as it makes the path
            // absolute and passes the next test.
            if (rest.starts_with("localhost/"))
                rest.remove_prefix(9);
            if (!rest.starts_with("/")) {
                if (skipped)
                    skipped->push_back(shown(path) + " (not on this machine)");
                continue;
            }
            // `rest` points into `path`, so the decoded text has to be a string of its own before
            // it replaces `path`.
            path = percent_decoded(rest);
        } else if (has_scheme(path)) {
            if (skipped)
                skipped->push_back(shown(path) + " (not a file)");
            continue;
        } else if (path.find('/') == std::string::npos && path.find('\\') != std::string::npos) {
            // Written on Windows: "Album\01 Song.mp3".
            std::replace(path.begin(), path.end(), '\\', '/');
        }
        // Tested after the decoding, since "%00" in a file address turns into a zero byte only
        // there.
        if (path.find('\0') != std::string::npos) {
            if (skipped)
                skipped->push_back("a line holding a zero byte");
            continue;
        }
        std::filesystem::path p { path };
        if (p.is_relative())
            p = base / p;
        entries.push_back(p.lexically_normal().string());
    }
    // Text is left over only when the loop stopped at the entry limit.
    if (skipped && !trimmed(text).empty())
        skipped->push_back("the entries after the first " + std::to_string(PLAYLIST_MAX_ENTRIES));
    return entries;
}

TrackPaths::TrackPaths(const TrackList& tracks)
{
    by_path_.reserve(tracks.size());
    for (const Track* t : tracks)
        by_path_.emplace_back(key(t->file().str()), t);
    // Stable, so of several tracks with the same key the one first in the list is the one `find`
    // returns. The entries hold plain pointers: the tracks must outlive this object.
    std::stable_sort(
        by_path_.begin(), by_path_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::string TrackPaths::key(std::string_view path)
{
    std::filesystem::path p { std::string(path) };
    if (p.is_relative()) {
        // When the working folder can't be had, the path stays relative and is only normalised.
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec)
            p = cwd / p;
    }
    return p.lexically_normal().string();
}

const Track* TrackPaths::find(const std::string& path) const
{
    // Needs the constructor's sorting. The path is not passed through `key` here, so a caller must
    // give it in that form already.
    const auto it = std::lower_bound(by_path_.begin(), by_path_.end(), path,
        [](const auto& entry, const std::string& p) { return entry.first < p; });
    return it != by_path_.end() && it->first == path ? it->second : nullptr;
}

Playlist read_playlist(const std::string& file, const TrackPaths& library)
{
    Playlist list;
    list.name = playlist_name(file);
    list.file = file;

    OpenedFile opened = open_regular_file(file);
    if (opened.failure != OpenedFile::Failure::None) {
        list.messages.push_back("Playlist " + file + " not read: "
            + describe_failure(
                opened, { .folder = "it is a folder", .not_regular = "it is not a regular file" }));
        return list;
    }
    std::string text;
    const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(opened.size, PLAYLIST_MAX_BYTES));
    if (const ReadResult read = read_file(opened, taken, text); read.error != 0) {
        list.messages.push_back("Playlist " + file + " not read: " + std::strerror(read.error));
        return list;
    }
    // When the part read holds no "\n" at all, nothing of it is kept.
    if (opened.size > PLAYLIST_MAX_BYTES) {
        // The last line is cut: drop it rather than take a part of a path.
        text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n'));
        list.messages.push_back(
            "Playlist " + file + ": only its first " + std::to_string(PLAYLIST_MAX_BYTES) + " bytes read");
    }

    // Made absolute first, so that relative entries joined to this folder have the same form as
    // the keys in `library`.
    const std::string folder = std::filesystem::path(TrackPaths::key(file)).parent_path().string();
    std::vector<std::string> skipped;
    const std::vector<std::string> entries
        = parse_playlist(text, folder, utf8::ends_with_ascii_folded(file, ".m3u8"), &skipped);
    std::size_t passed_over = 0;
    // Counts each call but writes only the first PLAYLIST_MAX_MESSAGES. With the cut-file line and
    // the closing count, a playlist has at most PLAYLIST_MAX_MESSAGES + 2 messages, the bound
    // read_scan_cache checks; raise both together.
    auto pass_over = [&](const std::string& what) {
        if (passed_over++ < PLAYLIST_MAX_MESSAGES)
            list.messages.push_back("Playlist " + list.name + ": passed over " + what);
    };
    // These come before the unmatched entries below, so the messages do not follow the file's
    // order.
    for (const std::string& s : skipped)
        pass_over(s);
    for (const std::string& path : entries) {
        if (const Track* t = library.find(path))
            list.tracks.push_back(t);
        else
            pass_over(shown(path) + " (not a track of the music folder)");
    }
    // With 13 passed over, ten have their own line and this one says "3 more entries".
    if (passed_over > PLAYLIST_MAX_MESSAGES)
        list.messages.push_back("Playlist " + list.name + ": passed over "
            + std::to_string(passed_over - PLAYLIST_MAX_MESSAGES) + " more entries");
    return list;
}

std::vector<Playlist> read_playlists(
    const std::string& music_dir, const std::vector<std::string>& files, const TrackList& tracks)
{
    std::vector<Playlist> lists;
    if (files.empty())
        return lists;
    // Built once and shared, so the tracks are keyed and sorted a single time for all the
    // playlists.
    const TrackPaths library(tracks);
    std::string folder(music_dir);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    lists.reserve(std::min(files.size(), MAX_PLAYLISTS));
    for (const std::string& file : files) {
        // The limit applies in the order of `files`, before the sorting; a playlist that could not
        // be read takes a place too.
        if (lists.size() >= MAX_PLAYLISTS)
            break;
        lists.push_back(read_playlist(folder + file, library));
    }
    // "a/mix.m3u" and "b/mix.m3u" are both shown as "mix"; the file path then decides.
    std::stable_sort(lists.begin(), lists.end(), [](const Playlist& a, const Playlist& b) {
        return a.name != b.name ? a.name < b.name : a.file < b.file;
    });
    return lists;
}

} // namespace orro
