// orro-scan: runs the player's music folder scan and prints what it found, one JSON object per line, so that
// users can see what the player will show (titles that fell back to the file name, missing or broken
// covers) and benchmarks can time the scan.
#include "base/console.hpp"
#include "base/utf8.hpp"
#include "base/version.hpp"
#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "covers/cover.hpp"
#include "library/collection.hpp"
#include "library/music_scan.hpp"
#include "library/playlist.hpp"
#include "library/track_groups.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The field names and exit statuses promised here are written out by hand in the print functions
// and in main, so a change on one side needs the same change on the other.
constexpr const char* HELP
    = R"(Usage: orro-scan [--summary | --covers | --playlists | --albums | --artists] [DIR]
       orro-scan --help | --version

Scans the music folder exactly as the Orro player does at start-up and prints what it found.

DIR is the folder to scan. Without it, orro-scan scans the configured `music_dir`, looking up the
configuration as the player does: orro.yaml in the per-user configuration folder ($XDG_CONFIG_HOME, else
~/.config), else orro.yaml beside the program; `music_dir` defaults to ./Music. (Unlike the player, it does
not print the configuration folder.)

Output, one JSON object per line:
  (default)   one line per track, in the player's order (file names sorted by code point):
                {"title": ..., "file": ..., "length": ..., "album": ..., "artist": ...}
              `length` is the playing time in seconds, with millisecond precision. A file that cannot be
              read as tagged MPEG audio gets the fallback record: its file name without ".mp3" as title,
              length 0, and "Unknown" as album and artist.
  --summary   instead, one line of counts and the time the scan took:
                {"tracks": ..., "albums": ..., "artists": ..., "fallback_records": ...,
                 "zero_length_tracks": ..., "scan_ms": ...}
              albums and artists count the distinct texts, "Unknown" included.
  --albums    instead, one line per album in the album screen's order:
                {"album": ..., "album_artist": ..., "tracks": [FILE, ...]}
              each album's tracks in the order its song list shows them (the same `file` texts as the
              track lines). `album_artist` is the album's album artist with `library.grouping:
              album_artist`, else "".
  --artists   likewise one line per artist of the artist screen: {"artist": ..., "tracks": [FILE, ...]}
  --covers    instead, one line per track with what the player reads from the file when it loads it:
                {"file": ..., "has_cover": ..., "cover_size": ..., "artist": ...}
              `has_cover` is true when the tag's first picture decodes as an image; `cover_size` is then
              its [width, height] as decoded, else null. `artist` is the tag's first lead-artist value, or
              null: without a tag, without that frame, or when the first picture cannot be decoded (the
              player reads the artist after the picture, so a broken picture loses it too). With
              `library.folder_cover`, "cover_file" names the cover file beside a track without a picture
              of its own (null when the picture is embedded or there is none).
  --playlists instead, one line per playlist (.m3u, .m3u8) of the folder, in the player's order, with the
              files of its entries that are tracks of the scan, in the playlist's order:
                {"name": ..., "file": ..., "tracks": [FILE, ...]}
              Each entry passed over (not a track of the scan) gets a line on standard error, as the player
              writes it.

The `library.*` keys of the configuration (the formats, recursive, id3v1, order, grouping and
folder_cover) are honoured as the player honours them, also when DIR is given.

Texts are written as they are in the tags and file names, except that bytes that are not valid UTF-8
become U+FFFD (the replacement character), so that every line is valid JSON.

Exit status: 0 after a scan; 1 when the folder cannot be listed, the configuration cannot be read or the
output cannot be written (a message goes to standard error); 2 for a wrong command line.
)";

// Appends `s` as a JSON string: quotes, backslashes and control characters escaped, and every byte that
// is not part of a well-formed UTF-8 sequence replaced by U+FFFD (one per maximal ill-formed part).
void append_json_string(std::string& out, std::string_view s)
{
    static constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";
    out += '"';
    std::size_t i = 0;
    // Each pass must use up at least one byte: one for ASCII, the decoded length for a good
    // sequence, and ill_formed_length for a bad one. A length of 0 would keep the loop from
    // ending.
    while (i < s.size()) {
        // char may be signed, and then a byte such as 0xC3 would be negative and pass the ASCII
        // test below.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        if (const auto ch = orro::utf8::decode_char(s.substr(i))) {
            out.append(s.substr(i, ch->length));
            i += ch->length;
        } else {
            out += REPLACEMENT;
            i += orro::utf8::ill_formed_length(s.substr(i));
        }
    }
    out += '"';
}

std::string json_string(std::string_view s)
{
    std::string out;
    append_json_string(out, s);
    return out;
}

// Gives a JSON number, so it is not quoted: 215.5 becomes 215.500. JSON needs a point as decimal
// mark, and printf takes that mark from the C locale, so a locale with a decimal comma would break
// the output.
std::string json_seconds(double seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", seconds);
    return buf;
}

void print_tracks(const std::vector<orro::ScannedTrack>& scanned)
{
    std::string line;
    for (const orro::ScannedTrack& s : scanned) {
        const orro::Track& t = s.track;
        line = "{\"title\": " + json_string(t.title()) + ", \"file\": " + json_string(t.file().str())
            + ", \"length\": " + json_seconds(t.length) + ", \"album\": " + json_string(t.album())
            + ", \"artist\": " + json_string(t.artist()) + "}\n";
        // The result is not looked at here. A failed write sets the error flag of stdout, which
        // stays set until finish_output() checks it at the end of main.
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

void print_summary(const std::vector<orro::ScannedTrack>& scanned, double scan_ms)
{
    // Texts are compared byte for byte, so "Abba" and "ABBA" count as two, and an empty text
    // counts as one. These counts do not go through group_tracks and can differ from the number of
    // lines that --albums or --artists print.
    std::set<std::string> albums;
    std::set<std::string> artists;
    std::size_t fallback = 0;
    std::size_t zero_length = 0;
    for (const orro::ScannedTrack& s : scanned) {
        albums.emplace(s.track.album());
        artists.emplace(s.track.artist());
        fallback += s.fallback ? 1 : 0;
        // The two counts are independent: a fallback record with length 0 adds to both, and a
        // tagged track with length 0 only to this one.
        zero_length += s.track.length == 0.0 ? 1 : 0;
    }
    std::printf("{\"tracks\": %zu, \"albums\": %zu, \"artists\": %zu, \"fallback_records\": %zu, "
                "\"zero_length_tracks\": %zu, \"scan_ms\": %.3f}\n",
        scanned.size(), albums.size(), artists.size(), fallback, zero_length, scan_ms);
}

// What the player's track load reads from the file (read_track_cover): the first picture, decoded as the
// player decodes it, then the first lead artist. The size given is the picture's own.
void print_covers(const std::vector<orro::ScannedTrack>& scanned, bool folder_cover)
{
    std::string line;
    for (const orro::ScannedTrack& s : scanned) {
        // This goes back to each file after the scan, one track at a time, and is not part of the
        // measured scan time.
        const orro::TrackCover cover = orro::read_track_cover(s.track.file().str(), folder_cover);
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "[" + std::to_string(...).
        line = "{\"file\": ";
        line += json_string(s.track.file().str());
        line += ", \"has_cover\": ";
        line += cover.picture ? "true" : "false";
        line += ", \"cover_size\": ";
        // The size is read only when there is a picture; otherwise the field is null, so a reader
        // of the output never sees a made-up [0, 0].
        if (cover.picture) {
            line += '[';
            line += std::to_string(cover.picture_size.x);
            line += ", ";
            line += std::to_string(cover.picture_size.y);
            line += ']';
        } else {
            line += "null";
        }
        line += ", \"artist\": ";
        // Null means that no artist was read, which stays distinct from an artist that is present
        // but empty, written as "".
        line += cover.artist ? json_string(*cover.artist) : "null";
        // With folder covers off the field is left out altogether. With them on it is in every
        // line, and null when no cover file was used.
        if (folder_cover) {
            line += ", \"cover_file\": ";
            line += cover.picture_file ? json_string(*cover.picture_file) : "null";
        }
        line += "}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

// The albums or artists as their screen groups and orders them: one line per group, its tracks' files.
void print_groups(
    const std::vector<orro::ScannedTrack>& scanned, bool albums, const orro::CollectionRules& rules)
{
    // The list holds pointers into `scanned`, as do the groups built from it, so `scanned` must
    // not grow or go away while they are in use.
    orro::TrackList all;
    all.reserve(scanned.size());
    for (const orro::ScannedTrack& s : scanned)
        all.push_back(&s.track);
    // The member pointer tells group_tracks which text of a track to group by, and the name beside
    // it stands in for tracks that lack that text.
    const orro::GroupBy by = albums
        ? orro::GroupBy { &orro::Track::album, "Unknown Album", orro::GroupBy::Kind::Album }
        : orro::GroupBy { &orro::Track::artist, "Unknown Artist", orro::GroupBy::Kind::Artist };
    const orro::TrackGroups groups = orro::group_tracks(all, by, rules);
    std::string line;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const orro::TrackList tracks = groups.tracks(g);
        if (albums) {
            // An album's name is taken from the first track of its group, so that track's spelling
            // stands for all of them. front() needs a group with at least one track.
            const std::string_view album = tracks.front()->album();
            line = "{\"album\": ";
            line += json_string(album.empty() ? by.unknown_name : album);
            line += ", \"album_artist\": ";
            std::string_view album_artist;
            // Without grouping by album artist the view stays empty and the field is written as
            // "", so each album line has the same fields.
            if (rules.by_album_artist) {
                album_artist = orro::grouping_album_artist(*tracks.front());
                // The test is on the folded name, not the raw one, so a value of which folding
                // leaves nothing is also shown as unknown.
                if (orro::fold_name(album_artist).empty())
                    album_artist = "Unknown Artist";
            }
            line += json_string(album_artist);
        } else {
            line = "{\"artist\": ";
            line += json_string(groups.name(g));
        }
        line += ", \"tracks\": [";
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (i != 0)
                line += ", ";
            line += json_string(tracks[i]->file().str());
        }
        line += "]}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

// The collection's keys as the player reads them (the player's copy is collection_settings, in screens/).
struct Collection {
    orro::ScanOptions scan;
    orro::CollectionRules rules;
    // These defaults are more than placeholders: main keeps a default-made Collection when a
    // folder is given and the configuration cannot be loaded.
    bool folder_cover = false;
};

Collection collection_of(const orro::Settings& settings)
{
    Collection c;
    c.scan.formats = orro::formats_named(settings.choices("library.formats"));
    c.scan.recursive = settings.boolean("library.recursive");
    c.scan.id3v1 = settings.boolean("library.id3v1");
    // Only the exact text "tags" turns tag order on, and any other value leaves it off. The
    // grouping below works the same way.
    c.rules.tag_order = settings.text("library.order") == "tags";
    c.rules.by_album_artist = settings.text("library.grouping") == "album_artist";
    // The scan gets one flag for both rules, so this must come after the two lines that set them.
    // Tag order alone or album artist grouping alone is enough to set it.
    c.scan.collection = c.rules.tag_order || c.rules.by_album_artist;
    c.folder_cover = settings.boolean("library.folder_cover");
    return c;
}

// The data written must all have reached the output: a full disk or a closed pipe is a failure, not a
// success with nothing written.
int finish_output()
{
    // The error flag may stem from an earlier fwrite while the flush itself succeeds. errno would
    // then hold an unrelated value, so it is cleared first, and a 0 left afterwards gives the
    // plain "write error".
    errno = 0;
    // Both tests are needed: fflush reports data that was still in the buffer, ferror a write that
    // failed earlier, while the lines were printed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // Saved at once, since building the message may itself change errno.
        const int error = errno;
        orro::print_error_line(std::string("orro-scan: cannot write the output: ")
            + (error ? std::strerror(error) : "write error"));
        return 1;
    }
    return 0;
}

void print_playlists(const std::string& dir, const std::vector<std::string>& files,
    const std::vector<orro::ScannedTrack>& scanned)
{
    // Entries are matched against the tracks of this scan. The playlists read refer back to them
    // by pointer, so `scanned` has to outlive the loop below.
    orro::TrackList tracks;
    tracks.reserve(scanned.size());
    for (const orro::ScannedTrack& s : scanned)
        tracks.push_back(&s.track);
    std::string line;
    for (const orro::Playlist& list : orro::read_playlists(dir, files, tracks)) {
        // The messages about a playlist go out before its own line but on the other stream. A
        // playlist with none of its entries found still gets a line, with an empty "tracks" list.
        for (const std::string& message : list.messages)
            orro::print_error_line(message);
        line = "{\"name\": " + json_string(list.name) + ", \"file\": " + json_string(list.file)
            + ", \"tracks\": [";
        for (std::size_t i = 0; i < list.tracks.size(); ++i) {
            if (i > 0)
                line += ", ";
            line += json_string(list.tracks[i]->file().str());
        }
        line += "]}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

// Prints the message and gives the exit status for a wrong command line, so that main can write
// `return usage_error(...)`.
int usage_error(const std::string& message)
{
    orro::print_error_line("orro-scan: " + message);
    orro::print_error_line("Try 'orro-scan --help'.");
    return 2;
}

} // namespace

// Runs in four steps: read the arguments, read the configuration, scan once, then print in the
// chosen mode. Nothing is scanned on a wrong command line, and each path that writes to standard
// output ends in finish_output(), so that a lost write changes the exit status.
int main(int argc, char** argv)
{
    // A closed pipe would otherwise end the process by signal before finish_output() could report
    // the failed write.
    orro::ignore_sigpipe();
    enum class Mode { Tracks, Summary, Covers, Playlists, Albums, Artists } mode = Mode::Tracks;
    std::optional<std::string> dir;
    // Set by "--". From then on each argument is taken as a folder, so a name that starts with a
    // dash can be given: `orro-scan -- --covers` scans the folder "--covers".
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Acted on as soon as it is met: later arguments are not looked at, but an error in an
        // earlier one has already ended the program.
        if (!options_done && arg == "--help") {
            std::fputs(HELP, stdout);
            return finish_output();
        }
        if (!options_done && arg == "--version") {
            std::printf("orro-scan %.*s\n", static_cast<int>(orro::program_version().size()),
                orro::program_version().data());
            return finish_output();
        }
        if (!options_done
            && (arg == "--summary" || arg == "--covers" || arg == "--playlists" || arg == "--albums"
                || arg == "--artists")) {
            const Mode m = arg == "--summary" ? Mode::Summary
                : arg == "--covers"           ? Mode::Covers
                : arg == "--playlists"        ? Mode::Playlists
                : arg == "--albums"           ? Mode::Albums
                                              : Mode::Artists;
            // Tracks doubles as "no mode chosen yet". Repeating an option is allowed: --albums
            // --albums passes, while --albums --covers is refused with status 2.
            if (mode != Mode::Tracks && mode != m)
                return usage_error(
                    "--summary, --covers, --playlists, --albums and --artists cannot be combined");
            mode = m;
        } else if (!options_done && arg == "--") {
            // Only the first "--" gets here; a second one is taken as the folder name.
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option " + std::string(arg));
        } else if (dir) {
            return usage_error("more than one folder given");
        } else {
            dir = std::string(arg);
        }
    }

    Collection collection;
    try {
        // Without a folder the configuration has to supply music_dir, so a failure to load or read
        // it goes to the outer handler and ends with status 1.
        if (!dir) {
            const orro::ConfigDict cfg = orro::load_config();
            const orro::Settings settings(cfg, orro::Reader::Scan);
            dir = settings.text("music_dir");
            collection = collection_of(settings);
        } else {
            // A folder given: the library's keys still come from the configuration, when there is one.
            try {
                const orro::ConfigDict cfg = orro::load_config();
                // The assignment happens only after every key has been read, so an exception
                // leaves all the defaults in place and not a mix of both.
                collection = collection_of(orro::Settings(cfg, orro::Reader::Scan));
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception& e) {
        orro::print_error_line(std::string("orro-scan: ") + e.what());
        return 1;
    }

    std::vector<orro::ScannedTrack> scanned;
    std::vector<std::string> playlist_files;
    std::vector<std::string> notes; // the folders a walk passed over: on standard error, apart from the JSON
    // Only the scan is timed, not the reading of the configuration or the printing. The steady
    // clock does not jump when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    try {
        orro::ScanOptions options = collection.scan;
        // The pointer asks the scan to collect playlist files as well. `playlist_files` is
        // declared outside the try block because print_playlists needs it later.
        if (mode == Mode::Playlists)
            options.playlists = &playlist_files;
        scanned = orro::scan_music_dir_detailed(*dir, orro::SCAN_THREADS, options, &notes);
    } catch (const std::filesystem::filesystem_error& e) {
        orro::print_error_line(
            "orro-scan: cannot read the music folder \"" + e.path1().string() + "\": " + e.code().message());
        return 1;
    }
    // Converts to milliseconds as a double, so that fractions survive: 1234567 ns become 1.234567,
    // printed as 1.235.
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;

    switch (mode) {
    case Mode::Tracks:
        print_tracks(scanned);
        break;
    case Mode::Summary:
        print_summary(scanned, took.count());
        break;
    case Mode::Covers:
        print_covers(scanned, collection.folder_cover);
        break;
    case Mode::Albums:
    case Mode::Artists:
        print_groups(scanned, mode == Mode::Albums, collection.rules);
        break;
    case Mode::Playlists:
        print_playlists(*dir, playlist_files, scanned);
        break;
    }
    // Folders passed over do not change the exit status, which depends only on whether the output
    // was written.
    for (const std::string& note : notes)
        orro::print_error_line("orro-scan: " + note);
    return finish_output();
}
