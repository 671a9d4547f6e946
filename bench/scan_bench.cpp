// The music folder scan against the I/O floor, read by one thread and by SCAN_THREADS threads, and against a
// TagLib-based scan, over generated libraries of 1,000, 10,000 and 100,000 files. Prints milliseconds per
// scan, per file, and the ratios to the floors (medians over the repetitions).
//
//   scan_bench [--libraries DIR] [--sizes 1000,10000,100000] [--repeats N] [--sweep] [--mixed] [benchmark
//   options]
//                                         warm cache: each scan once untimed, then timed
//   scan_bench --interleaved [--libraries DIR] [--sizes ...] [--repeats N]
//                                         warm cache, in rounds that time each scan once in turn (drifts of
//                                         the machine's load touch every scan alike): the side-by-side ratios
//   scan_bench --cold [--libraries DIR] [--sizes ...] [--repeats N]
//                                         cold: the page cache is dropped before every scan (as root:
//                                         /proc/sys/vm/drop_caches; where that is not allowed, every file's
//                                         cached pages are evicted with posix_fadvise, which leaves the
//                                         folder listing and the inodes cached)
//   scan_bench --memory ours|taglib FOLDER resident memory with the folder's tracks loaded
//   scan_bench --floor THREADS FOLDER      the milliseconds of one floor scan of the folder (for the start-up
//                                         benchmark's floor)
//
// The libraries (made on first use, each under DIR/short-N) are short files, about 25 KB on average, so that
// the 100,000 files take under 3 GB. With --mixed, every mode works on mixed libraries instead (DIR/mixed-N):
// MP3 files as above for 60 %, then FLAC 15 %, AAC in MP4 10 % (half with the movie atom after the media),
// Opus 8 % and Ogg Vorbis 7 %, tagged as taggers write them (fields beyond the three, padding, one in ten
// with a cover) with some 25 KB of stand-in audio; the scan takes every format.
#include "io_floor.hpp"
#include "library/mp3_tags.hpp"
#include "library/music_scan.hpp"
#include "support/format_fixtures.hpp"
#include "support/mp3_fixtures.hpp"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fileref.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <id3v2frame.h>
#include <id3v2tag.h>
#include <iostream>
#include <malloc.h>
#include <map>
#include <mpegfile.h>
#include <mpegproperties.h>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tag.h>
#include <textidentificationframe.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace orro::fixtures;

namespace {

// ---------------------------------------------------------------------------------------------------------
// Generated libraries

const std::vector<std::string> WORDS = { "Blue", "Night", "River", "Song", "Light", "Echo", "Dream", "Fire",
    "Ghost", "Heart", "Summer", "Rain", "Golden", "City", "Ocean", "Silver", "Shadow", "Morning", "Wild",
    "Paper", "Glass", "Electric", "Quiet", "Storm", "Café", "Señor", "Über", "Ночь", "Звезда", "Ωραία" };

std::string words(std::mt19937& rng, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out += ' ';
        out += WORDS[rng() % WORDS.size()];
    }
    return out;
}

bool latin1_only(const std::string& s)
{
    // Fits Latin-1 when every lead byte is ASCII, C2 or C3.
    for (const char ch : s) {
        if (static_cast<unsigned char>(ch) >= 0xC4)
            return false;
    }
    return true;
}

// One file of the library: realistic tags (most with text frames beyond the three the scan reads, padding,
// one in ten with a cover of 20 to 80 KB), and a short audio stream, as one is after a long song's header
// frame.
ByteVec library_file(std::mt19937& rng, int index)
{
    const int artist_no = index % 97;
    const int album_no = index % 331;
    std::mt19937 names(static_cast<std::uint32_t>(artist_no * 7919 + album_no));
    const std::string artist = "The " + words(names, 2);
    const std::string album = words(names, 3);
    const std::string title = words(rng, 1 + static_cast<int>(rng() % 4));

    ByteVec tag;
    const auto kind = rng() % 100;
    if (kind >= 10) { // 90 % tagged
        TagParams t;
        t.version = kind < 70 ? 3 : 4;
        const auto enc = [&](const std::string& s) {
            if (t.version == 4)
                return Enc::Utf8;
            return latin1_only(s) ? Enc::Latin1 : Enc::Utf16;
        };
        const bool cover = rng() % 100 < 10;
        const ByteVec picture = [&] {
            ByteVec p(20 * 1024 + rng() % (60 * 1024));
            for (std::size_t i = 0; i < p.size(); i += 4)
                p[i] = static_cast<std::uint8_t>(rng());
            p[0] = 0xFF;
            p[1] = 0xD8;
            return p;
        }();
        // Some writers put the picture first, most after the texts.
        if (cover && rng() % 4 == 0)
            t.frames.push_back(apic_frame(picture, "image/jpeg"));
        t.frames.push_back(text_frame("TIT2", { title }, enc(title)));
        t.frames.push_back(text_frame("TPE1", { artist }, enc(artist)));
        t.frames.push_back(text_frame("TALB", { album }, enc(album)));
        t.frames.push_back(text_frame("TRCK", { std::to_string(1 + index % 12) }, Enc::Latin1));
        t.frames.push_back(
            text_frame(t.version == 3 ? "TYER" : "TDRC", { std::to_string(1960 + index % 60) }, Enc::Latin1));
        t.frames.push_back(text_frame("TCON", { "Rock" }, Enc::Latin1));
        t.frames.push_back(
            raw_frame("COMM", concat({ { 0 }, bytes_of("eng"), { 0 }, bytes_of(words(rng, 8)) })));
        if (cover && t.frames.front().id != "APIC")
            t.frames.push_back(apic_frame(picture, "image/jpeg"));
        t.padding = 512 + rng() % 4096;
        tag = id3v2_tag(t);
    }

    StreamParams audio;
    const bool large = rng() % 100 < 2;
    audio.frames = large ? 300 + static_cast<int>(rng() % 300) : 20 + static_cast<int>(rng() % 40);
    const auto header = rng() % 100;
    if (header < 80) {
        audio.header = rng() % 2 ? StreamHeader::Info : StreamHeader::Xing;
        audio.lame = true;
        audio.bitrates = audio.header == StreamHeader::Info ? std::vector<int> { 128 }
                                                            : std::vector<int> { 96, 160, 192, 128 };
    } else if (header < 92 || large) {
        audio.bitrates = { 192 }; // constant bitrate without a header frame
    } else if (header < 97) {
        audio.bitrates = { 64, 128, 256, 160 }; // variable bitrate without a header frame: walked
    } else {
        audio.header = StreamHeader::Vbri;
        audio.bitrates = { 112, 160 };
    }
    ByteVec file = concat({ tag, mpeg_stream(audio) });
    if (rng() % 100 < 30) {
        const ByteVec v1 = id3v1_tag(title, artist, album);
        file.insert(file.end(), v1.begin(), v1.end());
    }
    return file;
}

ByteVec stand_in_audio(std::mt19937& rng, std::size_t n)
{
    ByteVec out(n);
    for (std::size_t i = 0; i < n; i += 4)
        out[i] = static_cast<std::uint8_t>(rng());
    return out;
}

ByteVec cover_bytes(std::mt19937& rng)
{
    ByteVec p = stand_in_audio(rng, 20 * 1024 + rng() % (60 * 1024));
    p[0] = 0xFF;
    p[1] = 0xD8;
    return p;
}

// An MP4 sound track: its header, handler, AAC sample entry, time-to-sample, sample-size and chunk tables,
// and an edit list that drops the encoder's delay.
ByteVec mp4_track(std::uint32_t samples)
{
    using namespace orro::test;
    const std::uint32_t frames = samples / 1024 + 2;
    ByteVec sizes = concat({ be32(0), be32(0), be32(frames) });
    for (std::uint32_t i = 0; i < frames; ++i) {
        const ByteVec s = be32(370 + i % 50);
        sizes.insert(sizes.end(), s.begin(), s.end());
    }
    const ByteVec entry = concat({ ByteVec(6, 0), ByteVec { 0, 1 }, ByteVec(8, 0), ByteVec { 0, 2, 0, 16 },
        be32(0), be32(44100u << 16), atom("esds", ByteVec(40, 3)) });
    return atom("trak",
        { atom("edts",
              full_atom(
                  "elst", 0, concat({ be32(1), be32(samples * 1000 / 44100), be32(1024), be32(0x10000) }))),
            atom("mdia",
                { full_atom(
                      "mdhd", 0, concat({ be32(0), be32(0), be32(44100), be32(frames * 1024), be32(0) })),
                    full_atom("hdlr", 0, concat({ be32(0), bytes_of("soun"), ByteVec(13, 0) })),
                    atom("minf",
                        atom("stbl",
                            { full_atom("stsd", 0, concat({ be32(1), atom("mp4a", entry) })),
                                full_atom("stts", 0, concat({ be32(1), be32(frames), be32(1024) })),
                                full_atom("stsz", 0, sizes),
                                full_atom("stco", 0, concat({ be32(1), be32(4096) })) })) }) });
}

// One file of a mixed library and its suffix: the format is chosen by the file's index.
std::pair<ByteVec, std::string> mixed_file(std::mt19937& rng, int index)
{
    using namespace orro::test;
    const int pick = index % 100;
    if (pick < 60)
        return { library_file(rng, index), ".mp3" };
    const int artist_no = index % 97;
    const int album_no = index % 331;
    std::mt19937 names(static_cast<std::uint32_t>(artist_no * 7919 + album_no));
    const std::string artist = "The " + words(names, 2);
    const std::string album = words(names, 3);
    const std::string title = words(rng, 1 + static_cast<int>(rng() % 4));
    const bool cover = rng() % 100 < 10;
    const auto samples = static_cast<std::uint32_t>(44100 + rng() % 441000);
    const std::size_t audio_bytes = 15 * 1024 + rng() % (20 * 1024);
    const std::string track = std::to_string(1 + index % 12);
    const std::string comment = words(rng, 8);
    const auto comments = [&] {
        return vorbis_comments(
            { "TITLE=" + title, "ARTIST=" + artist, "ALBUM=" + album, "TRACKNUMBER=" + track,
                "DATE=" + std::to_string(1960 + index % 60), "GENRE=Rock", "COMMENT=" + comment });
    };
    if (pick < 75) {
        ByteVec file = cover
            ? flac_file({ flac_block(0, flac_streaminfo(44100, 2, samples), false),
                flac_block(4, comments(), false), flac_block(6, flac_picture(cover_bytes(rng)), false),
                flac_block(1, ByteVec(8192, 0), true) })
            : flac_file({ flac_block(0, flac_streaminfo(44100, 2, samples), false),
                flac_block(4, comments(), false), flac_block(1, ByteVec(8192, 0), true) });
        const ByteVec audio = stand_in_audio(rng, audio_bytes);
        file.insert(file.end(), audio.begin(), audio.end());
        return { file, ".flac" };
    }
    if (pick < 85) {
        ByteVec items = concat({ ilst_item("\xa9nam", 1, bytes_of(title)),
            ilst_item("\xa9"
                      "ART",
                1, bytes_of(artist)),
            ilst_item("\xa9"
                      "alb",
                1, bytes_of(album)),
            ilst_item("\xa9too", 1, bytes_of("Lavf59.27.100")),
            ilst_item(
                "trkn", 0, ByteVec { 0, 0, 0, static_cast<std::uint8_t>(1 + index % 12), 0, 12, 0, 0 }) });
        if (cover) {
            const ByteVec c = ilst_item("covr", 13, cover_bytes(rng));
            items.insert(items.end(), c.begin(), c.end());
        }
        const ByteVec moov = atom("moov",
            { full_atom("mvhd", 0,
                  concat({ be32(0), be32(0), be32(1000), be32(samples * 1000 / 44100), ByteVec(80, 0) })),
                mp4_track(samples),
                atom("udta",
                    full_atom("meta", 0,
                        concat(
                            { full_atom("hdlr", 0, concat({ be32(0), bytes_of("mdirappl"), ByteVec(9, 0) })),
                                atom("ilst", items), atom("free", ByteVec(1024, 0)) }))) });
        const ByteVec ftyp = atom("ftyp", concat({ bytes_of("M4A "), be32(512), bytes_of("M4A isomiso2") }));
        const ByteVec mdat = atom("mdat", stand_in_audio(rng, audio_bytes));
        return { index % 2 ? concat({ ftyp, moov, mdat }) : concat({ ftyp, mdat, moov }), ".m4a" };
    }
    const bool opus = pick < 93;
    const auto serial = static_cast<std::uint32_t>(rng());
    const ByteVec head = opus ? opus_head(2, 312) : vorbis_id(44100, 2);
    const ByteVec tags = opus
        ? concat({ bytes_of("OpusTags"), comments() })
        : concat({ ByteVec { 3, 'v', 'o', 'r', 'b', 'i', 's' }, comments(), ByteVec { 1 } });
    std::vector<ByteVec> second { tags };
    if (!opus) {
        ByteVec setup = stand_in_audio(rng, 3000);
        const ByteVec magic { 5, 'v', 'o', 'r', 'b', 'i', 's' };
        std::copy(magic.begin(), magic.end(), setup.begin());
        second.push_back(setup);
    }
    ByteVec file = concat({ ogg_page(serial, 0, 0, 2, { head }), ogg_page(serial, 1, 0, 0, second) });
    const std::size_t pages = audio_bytes / 4000 + 1;
    for (std::size_t i = 0; i < pages; ++i) {
        const std::uint64_t granule = (opus ? 312 : 0) + samples * (i + 1) / pages;
        const ByteVec page = ogg_page(serial, static_cast<std::uint32_t>(2 + i), granule,
            i + 1 == pages ? 4 : 0, { stand_in_audio(rng, 4000) });
        file.insert(file.end(), page.begin(), page.end());
    }
    return { file, opus ? ".opus" : ".ogg" };
}

bool g_mixed = false; // --mixed: the libraries mix the formats

// The folder of `count` files under `root`, made once (a marker file tells that it is complete).
fs::path library(const fs::path& root, int count)
{
    const fs::path dir = root / ((g_mixed ? "mixed-" : "short-") + std::to_string(count));
    const fs::path done = dir / ".complete";
    if (fs::exists(done))
        return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::cerr << "making " << dir << " ..." << std::endl;
    std::mt19937 rng(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        char name[64];
        if (g_mixed) {
            auto [bytes, suffix] = mixed_file(rng, i);
            std::snprintf(name, sizeof name, "%05d %s%s", i, i % 3 ? "track" : "Song", suffix.c_str());
            write_file(dir / name, bytes);
            continue;
        }
        std::snprintf(name, sizeof name, "%05d %s.mp3", i, i % 3 ? "track" : "Song");
        write_file(dir / name, library_file(rng, i));
    }
    std::ofstream(done) << count << "\n";
    return dir;
}

// ---------------------------------------------------------------------------------------------------------
// The three scans

std::vector<std::string> sorted_mp3_names(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        throw std::runtime_error("cannot list " + dir);
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n(e->d_name);
        if (orro::format_of_name(n))
            names.emplace_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The I/O floor: list the folder, and read each file's first 64 KiB and last 128 bytes, by `threads` threads
// taking the files in name order from a shared counter, as the scan does.
std::size_t floor_scan(const std::string& dir, unsigned threads)
{
    const std::vector<std::string> names = sorted_mp3_names(dir);
    return orro::bench::read_heads_and_tails(
        names.size(), [&](std::size_t i) { return dir + "/" + names[i]; }, threads);
}

std::string taglib_first(TagLib::ID3v2::Tag* tag, const char* id, bool& no_value)
{
    if (!tag)
        return {};
    const auto& frames = tag->frameList(id);
    if (frames.isEmpty())
        return {};
    auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
    if (!text || text->fieldList().isEmpty()) {
        no_value = true;
        return {};
    }
    return text->fieldList().front().to8Bit(true);
}

// The same records made through TagLib: what a scan built on it costs.
std::vector<orro::Track> taglib_scan(const std::string& dir)
{
    std::vector<orro::Track> tracks;
    for (const std::string& name : sorted_mp3_names(dir)) {
        const std::string path = dir + "/" + name;
        std::string title;
        std::string album;
        std::string artist;
        double length = 0.0;
        const std::string stem = orro::file_stem(name);
        if (!name.ends_with(".mp3")) {
            // The other formats through TagLib's own choice of reader.
            const TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
            if (ref.isNull() || !ref.audioProperties()) {
                tracks.push_back({ stem, path, 0.0, "Unknown", "Unknown" });
                continue;
            }
            const auto text = [](const TagLib::String& s, const std::string& fallback) {
                return s.isEmpty() ? fallback : s.to8Bit(true);
            };
            tracks.push_back({ text(ref.tag()->title(), stem), path,
                ref.audioProperties()->lengthInMilliseconds() / 1000.0, text(ref.tag()->album(), "Unknown"),
                text(ref.tag()->artist(), "Unknown") });
            continue;
        }
        TagLib::MPEG::File f(path.c_str(), true, TagLib::AudioProperties::Average);
        bool no_value = false;
        if (f.isValid() && f.firstFrameOffset() >= 0 && f.audioProperties()) {
            TagLib::ID3v2::Tag* tag = f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr;
            title = taglib_first(tag, "TIT2", no_value);
            album = taglib_first(tag, "TALB", no_value);
            artist = taglib_first(tag, "TPE1", no_value);
            length = f.audioProperties()->lengthInMilliseconds() / 1000.0;
        } else {
            no_value = true;
        }
        if (no_value) {
            tracks.push_back({ stem, path, 0.0, "Unknown", "Unknown" });
        } else {
            tracks.push_back({ title.empty() ? stem : title, path, length, album.empty() ? "Unknown" : album,
                artist.empty() ? "Unknown" : artist });
        }
    }
    return tracks;
}

// ---------------------------------------------------------------------------------------------------------
// The scans compared, by name: the floors by 1 and SCAN_THREADS threads, ours by 1 thread and by the default
// number, and TagLib (not at 100,000 files, where it alone would take minutes).

using ScanFn = std::function<std::size_t(const std::string&)>;

struct Scan {
    std::string name;
    ScanFn run;
};

std::size_t ours(const std::string& dir, unsigned threads)
{
    orro::ScanOptions options;
    options.formats = orro::FormatSet::all();
    return orro::scan_music_dir(dir, threads, nullptr, options).size();
}

std::vector<Scan> scans_for(int files, bool sweep)
{
    const unsigned n = orro::SCAN_THREADS;
    const std::string nt = std::to_string(n) + "t";
    std::vector<Scan> out {
        { "floor-1t", [](const std::string& d) { return floor_scan(d, 1); } },
        { "floor-" + nt, [n](const std::string& d) { return floor_scan(d, n); } },
        { "ours-1t", [](const std::string& d) { return ours(d, 1); } },
        { "ours-" + nt, [n](const std::string& d) { return ours(d, n); } },
    };
    if (sweep) {
        for (const unsigned t : { 2u, 3u, 6u, 8u }) {
            if (t == n)
                continue;
            const std::string tt = std::to_string(t) + "t";
            out.push_back({ "floor-" + tt, [t](const std::string& d) { return floor_scan(d, t); } });
            out.push_back({ "ours-" + tt, [t](const std::string& d) { return ours(d, t); } });
        }
    }
    if (files <= 10000)
        out.push_back({ "taglib", [](const std::string& d) { return taglib_scan(d).size(); } });
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Reporting

std::map<int, std::map<std::string, double>> g_ms; // files -> scan -> median ms per scan
std::vector<std::string> g_order; // scan names in the order first seen

void note(int files, const std::string& scan, double ms)
{
    if (std::find(g_order.begin(), g_order.end(), scan) == g_order.end())
        g_order.push_back(scan);
    g_ms[files][scan] = ms;
}

class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            // One repetition: its own time; several: the median aggregate.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            const std::string name = r.run_name.function_name;
            const std::string scan = name.substr(0, name.find('/'));
            const int files = std::stoi(name.substr(name.find('/') + 1));
            const double ms = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
            note(files, scan, ms);
        }
    }
};

void print_table(const char* title)
{
    const std::string floor1 = "floor-1t";
    const std::string floorn = "floor-" + std::to_string(orro::SCAN_THREADS) + "t";
    std::printf("\n%s\n%-10s %7s %12s %12s %12s %12s\n", title, "scan", "files", "ms / scan", "ms / file",
        "x floor-1t", ("x " + floorn).c_str());
    for (const std::string& scan : g_order) {
        for (const auto& [files, by_scan] : g_ms) {
            const auto it = by_scan.find(scan);
            if (it == by_scan.end())
                continue;
            const double ms = it->second;
            const auto ratio = [&](const std::string& floor) {
                const auto f = by_scan.find(floor);
                return f == by_scan.end() ? 0.0 : ms / f->second;
            };
            std::printf("%-10s %7d %12.2f %12.5f %12.2f %12.2f\n", scan.c_str(), files, ms, ms / files,
                ratio(floor1), ratio(floorn));
        }
    }
}

// Drops what the page cache holds of the library: all of it as root, else each file's pages.
std::string evict(const std::string& dir)
{
    ::sync();
    if (std::FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w")) {
        const bool ok = std::fputs("3\n", f) >= 0;
        if (std::fclose(f) == 0 && ok)
            return "drop_caches";
    }
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    return "posix_fadvise";
}

// Each round times every scan once, the scans in turn, so that drifts of the machine's load touch all of them
// alike; the table shows the medians. Cold: the cache is dropped before each scan. Warm: every scan runs
// once before the first round.
int interleaved_runs(const fs::path& root, const std::vector<int>& sizes, int repeats, bool cold)
{
    std::string how;
    for (const int files : sizes) {
        const std::string dir = library(root, files).string();
        const std::vector<Scan> scans = scans_for(files, false);
        std::map<std::string, std::vector<double>> times;
        if (!cold)
            for (const Scan& scan : scans)
                if (scan.name != "taglib")
                    benchmark::DoNotOptimize(scan.run(dir));
        for (int r = 0; r < repeats; ++r) {
            for (const Scan& scan : scans) {
                if (scan.name == "taglib")
                    continue;
                if (cold)
                    how = evict(dir);
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(scan.run(dir));
                const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
                times[scan.name].push_back(ms.count());
                std::fprintf(stderr, "%s %s/%d: %.1f ms\n", cold ? "cold" : "warm", scan.name.c_str(), files,
                    ms.count());
            }
        }
        for (auto& [name, t] : times) {
            std::sort(t.begin(), t.end());
            note(files, name, t[t.size() / 2]);
        }
    }
    const std::string title = cold
        ? "Cold cache (evicted by " + how + "), medians of " + std::to_string(repeats) + " interleaved rounds"
        : "Warm cache, medians of " + std::to_string(repeats) + " interleaved rounds";
    print_table(title.c_str());
    return 0;
}

long status_kib(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

int memory_report(const std::string& which, const std::string& dir)
{
    const long before = status_kib("VmRSS:");
    std::vector<orro::Track> tracks = which == "taglib" ? taglib_scan(dir) : orro::scan_music_dir(dir);
    const long after = status_kib("VmRSS:");
    ::malloc_trim(0);
    const long trimmed = status_kib("VmRSS:");
    std::size_t strings = 0;
    // The texts' bytes in their stores, each with its size: a name and a title per track, and each album and
    // artist text once (a scan keeps one copy of each).
    std::set<const char*> names;
    for (const orro::Track& t : tracks) {
        strings += orro::TextStore::stored_size(t.title().size())
            + orro::TextStore::stored_size(t.file().name().size());
        for (const std::string_view n : { t.album(), t.artist() }) {
            if (names.insert(n.data()).second)
                strings += orro::TextStore::stored_size(n.size());
        }
    }
    std::printf("{\"scan\": \"%s\", \"tracks\": %zu, \"rss_before_kib\": %ld, \"rss_after_kib\": %ld, "
                "\"rss_trimmed_kib\": %ld, \"peak_rss_kib\": %ld, \"track_list_kib\": %zu}\n",
        which.c_str(), tracks.size(), before, after, trimmed, status_kib("VmHWM:"),
        (tracks.capacity() * sizeof(orro::Track) + strings) / 1024);
    return 0;
}

std::vector<int> parse_sizes(const std::string& text)
{
    std::vector<int> sizes;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        sizes.push_back(std::stoi(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return sizes;
}

// Erased flash reads as 0xFF: a folder of 300 files of 64 KiB of 0xFF, scanned against the I/O floor of the
// same files, in interleaved rounds with a warm cache. Prints the median of each and their ratio.
int ff_folder_report(const fs::path& dir)
{
    fs::create_directories(dir);
    const std::vector<char> ff(64 * 1024, static_cast<char>(0xFF));
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "erased-%03d.mp3", i);
        const fs::path path = dir / name;
        if (!fs::exists(path) || fs::file_size(path) != ff.size())
            std::ofstream(path, std::ios::binary).write(ff.data(), static_cast<std::streamsize>(ff.size()));
    }
    const std::string d = dir.string();
    benchmark::DoNotOptimize(floor_scan(d, 1));
    benchmark::DoNotOptimize(orro::scan_music_dir(d));
    std::vector<double> floor_ms, ours_ms;
    const auto time_ms = [](auto&& fn) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    for (int round = 0; round < 21; ++round) {
        floor_ms.push_back(time_ms([&] { benchmark::DoNotOptimize(floor_scan(d, 1)); }));
        ours_ms.push_back(time_ms([&] { benchmark::DoNotOptimize(orro::scan_music_dir(d)); }));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double f = median(floor_ms);
    const double o = median(ours_ms);
    std::printf(
        "300 files of 64 KiB of 0xFF (median of 21 interleaved rounds): I/O floor %.2f ms, scan %.2f ms, "
        "%.2fx the floor\n",
        f, o, o / f);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path root = "bench-libraries";
    std::vector<int> sizes { 1000, 10000, 100000 };
    int repeats = 5;
    bool cold = false;
    bool interleaved = false;
    bool sweep = false;
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--memory" && i + 2 < argc)
            return memory_report(argv[i + 1], argv[i + 2]);
        if (a == "--floor" && i + 2 < argc) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(floor_scan(argv[i + 2], static_cast<unsigned>(std::stoi(argv[i + 1]))));
            const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
            std::printf("%.3f\n", ms.count());
            return 0;
        }
        if (a == "--erased-folder" && i + 1 < argc)
            return ff_folder_report(argv[i + 1]);
        if (a == "--libraries" && i + 1 < argc)
            root = argv[++i];
        else if (a == "--sizes" && i + 1 < argc)
            sizes = parse_sizes(argv[++i]);
        else if (a == "--repeats" && i + 1 < argc)
            repeats = std::max(1, std::stoi(argv[++i]));
        else if (a == "--cold")
            cold = true;
        else if (a == "--interleaved")
            interleaved = true;
        else if (a == "--sweep")
            sweep = true;
        else if (a == "--mixed")
            g_mixed = true;
        else
            rest.push_back(argv[i]);
    }
    if (cold || interleaved)
        return interleaved_runs(root, sizes, repeats, cold);
    int rest_argc = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_argc, rest.data());

    for (const int files : sizes) {
        const std::string dir = library(root, files).string();
        const std::size_t count = sorted_mp3_names(dir).size();
        for (const Scan& scan : scans_for(files, sweep)) {
            benchmark::DoNotOptimize(scan.run(dir)); // a warm cache: every scan once before the timing
            benchmark::RegisterBenchmark((scan.name + "/" + std::to_string(files)).c_str(),
                [dir, count, run = scan.run](benchmark::State& state) {
                    for (auto _ : state)
                        benchmark::DoNotOptimize(run(dir));
                    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.5)
                ->Repetitions(repeats)
                ->ReportAggregatesOnly(repeats > 1);
        }
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_table(("Warm cache, medians of " + std::to_string(repeats) + " repetitions").c_str());
    return 0;
}
