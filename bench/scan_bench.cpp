// The music folder scan against the I/O floor and a TagLib-based scan, over generated libraries of 1,000 and
// 10,000 files, with a warm cache. Prints milliseconds per file and the ratio to the floor.
//
//   scan_bench [--libraries DIR] [benchmark options]   times the three scans (libraries made on first use)
//   scan_bench --memory ours|taglib FOLDER              resident memory with the folder's tracks loaded
#include "mp3_tags.hpp"
#include "song_selector.hpp"
#include "support/mp3_fixtures.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <id3v2frame.h>
#include <id3v2tag.h>
#include <iostream>
#include <map>
#include <mpegfile.h>
#include <mpegproperties.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <textidentificationframe.h>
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
// some with a cover of 30 to 300 KB), and an audio stream that is mostly short, sometimes a whole song.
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
        const bool cover = rng() % 100 < 30;
        const ByteVec picture = [&] {
            ByteVec p(30 * 1024 + rng() % (270 * 1024));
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
    const bool large = rng() % 100 < 10;
    audio.frames = large ? 7000 + static_cast<int>(rng() % 8000) : 60 + static_cast<int>(rng() % 200);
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

// The folder of `count` files under `root`, made once (a marker file tells that it is complete).
fs::path library(const fs::path& root, int count)
{
    const fs::path dir = root / ("library-" + std::to_string(count));
    const fs::path done = dir / ".complete";
    if (fs::exists(done))
        return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::cerr << "making " << dir << " ..." << std::endl;
    std::mt19937 rng(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        char name[64];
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
        if (n.size() >= 4 && n.substr(n.size() - 4) == ".mp3")
            names.emplace_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The I/O floor: list the folder, and read each file's first 64 KiB and last 128 bytes.
std::size_t floor_scan(const std::string& dir)
{
    static std::vector<char> head(64 * 1024);
    char tail[128];
    std::size_t bytes = 0;
    for (const std::string& name : sorted_mp3_names(dir)) {
        const std::string path = dir + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st { };
        ::fstat(fd, &st);
        const ssize_t a = ::pread(fd, head.data(), head.size(), 0);
        const ssize_t b = ::pread(fd, tail, sizeof tail, std::max<off_t>(0, st.st_size - 128));
        bytes += static_cast<std::size_t>(std::max<ssize_t>(a, 0) + std::max<ssize_t>(b, 0));
        ::close(fd);
    }
    return bytes;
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
        orro::Track t;
        t.file = dir + "/" + name;
        const std::string stem = name.substr(0, name.size() - 4);
        TagLib::MPEG::File f(t.file.c_str(), true, TagLib::AudioProperties::Average);
        bool no_value = false;
        if (f.isValid() && f.firstFrameOffset() >= 0 && f.audioProperties()) {
            TagLib::ID3v2::Tag* tag = f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr;
            t.title = taglib_first(tag, "TIT2", no_value);
            t.album = taglib_first(tag, "TALB", no_value);
            t.artist = taglib_first(tag, "TPE1", no_value);
            t.length = f.audioProperties()->lengthInMilliseconds() / 1000.0;
        } else {
            no_value = true;
        }
        if (no_value) {
            t = { stem, t.file, 0.0, "Unknown", "Unknown" };
        } else {
            t.title = t.title.empty() ? stem : t.title;
            t.album = t.album.empty() ? "Unknown" : t.album;
            t.artist = t.artist.empty() ? "Unknown" : t.artist;
        }
        tracks.push_back(std::move(t));
    }
    return tracks;
}

// ---------------------------------------------------------------------------------------------------------
// Reporting

struct Timing {
    int files = 0;
    double ms = 0; // per scan
};
std::map<std::string, std::map<int, Timing>> g_timings; // scan -> files -> timing

class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const std::string name = r.benchmark_name();
            const std::string scan = name.substr(0, name.find('/'));
            const int files = std::stoi(name.substr(name.find('/') + 1));
            const double ms = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
            g_timings[scan][files] = { files, ms };
        }
    }
};

void print_table()
{
    if (g_timings.count("floor") == 0)
        return;
    std::printf("\n%-8s %7s %12s %12s %10s\n", "scan", "files", "ms / scan", "ms / file", "x floor");
    for (const char* scan : { "floor", "ours", "taglib" }) {
        for (const auto& [files, t] : g_timings[scan]) {
            const double floor_ms = g_timings["floor"][files].ms;
            std::printf("%-8s %7d %12.2f %12.5f %10.2f\n", scan, files, t.ms, t.ms / files, t.ms / floor_ms);
        }
    }
    for (const char* scan : { "floor", "ours", "taglib" }) {
        const auto& m = g_timings[scan];
        if (m.count(1000) && m.count(10000))
            std::printf("growth %-7s ms/file at 10,000 over ms/file at 1,000: %.2f\n", scan,
                (m.at(10000).ms / 10000) / (m.at(1000).ms / 1000));
    }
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
    std::size_t strings = 0;
    for (const orro::Track& t : tracks)
        strings += t.title.capacity() + t.file.capacity() + t.album.capacity() + t.artist.capacity();
    std::printf("{\"scan\": \"%s\", \"tracks\": %zu, \"rss_before_kib\": %ld, \"rss_after_kib\": %ld, "
                "\"peak_rss_kib\": %ld, \"track_list_kib\": %zu}\n",
        which.c_str(), tracks.size(), before, after, status_kib("VmHWM:"),
        (tracks.capacity() * sizeof(orro::Track) + strings) / 1024);
    return 0;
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
    benchmark::DoNotOptimize(floor_scan(d));
    benchmark::DoNotOptimize(orro::scan_music_dir(d));
    std::vector<double> floor_ms, ours_ms;
    const auto time_ms = [](auto&& fn) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    for (int round = 0; round < 21; ++round) {
        floor_ms.push_back(time_ms([&] { benchmark::DoNotOptimize(floor_scan(d)); }));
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
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--memory" && i + 2 < argc)
            return memory_report(argv[i + 1], argv[i + 2]);
        if (a == "--erased-folder" && i + 1 < argc)
            return ff_folder_report(argv[i + 1]);
        if (a == "--libraries" && i + 1 < argc)
            root = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    int rest_argc = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_argc, rest.data());

    for (const int files : { 1000, 10000 }) {
        const std::string dir = library(root, files).string();
        // A warm cache: every scan once before the timing.
        benchmark::DoNotOptimize(floor_scan(dir));
        benchmark::DoNotOptimize(orro::scan_music_dir(dir));
        benchmark::DoNotOptimize(taglib_scan(dir));
        const auto reg = [&](const char* name, auto fn) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(files)).c_str(),
                [dir, fn](benchmark::State& state) {
                    for (auto _ : state)
                        benchmark::DoNotOptimize(fn(dir));
                    state.SetItemsProcessed(
                        state.iterations() * static_cast<std::int64_t>(sorted_mp3_names(dir).size()));
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(2.0);
        };
        reg("floor", floor_scan);
        reg("ours", orro::scan_music_dir);
        reg("taglib", taglib_scan);
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_table();
    return 0;
}
