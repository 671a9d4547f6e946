// The music folder scan: lists the folder once, sorts the names by their bytes, and makes one record per
// ".mp3" name through the MP3 metadata reader.
#include "music_scan.hpp"

#include "mp3_tags.hpp"
#include "song_selector.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <exception>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>

namespace orro {
namespace {

const std::string UNKNOWN = "Unknown";

struct DirEntry {
    std::string name;
    unsigned char type; // d_type
};

class DirHandle {
public:
    explicit DirHandle(const std::string& path)
        : dir_(::opendir(path.c_str()))
    {
        if (!dir_)
            throw std::filesystem::filesystem_error(
                "cannot list the music folder", path, std::error_code(errno, std::system_category()));
    }
    ~DirHandle() { ::closedir(dir_); }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

std::vector<DirEntry> list_folder(const std::string& path)
{
    const DirHandle dir(path);
    std::vector<DirEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir.get());
        if (!e) {
            if (errno != 0)
                throw std::filesystem::filesystem_error(
                    "cannot list the music folder", path, std::error_code(errno, std::system_category()));
            break;
        }
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        entries.push_back({ std::string(name), e->d_type });
    }
    return entries;
}

// A regular file, or a link to one, is read; anything else (a folder, a FIFO that would block an open, a
// device, a dangling link) is not opened. Only entries whose type the listing leaves open are examined.
EntryKind entry_kind(const std::string& path, unsigned char type)
{
    if (type == DT_REG)
        return EntryKind::RegularFile;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return EntryKind::Other;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return EntryKind::Other;
    return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

} // namespace

bool has_mp3_suffix(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view end = name.substr(name.size() - 4);
    return end[0] == '.' && (end[1] == 'm' || end[1] == 'M') && (end[2] == 'p' || end[2] == 'P')
        && end[3] == '3';
}

std::string file_stem(std::string_view name)
{
    const std::string_view before = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
    if (before.find_first_not_of('.') == std::string_view::npos)
        return std::string(name);
    return std::string(before);
}

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

SharedText TextPool::intern(std::string text)
{
    if (text.empty())
        return {};
    const std::lock_guard lock(mutex_);
    const auto it = texts_.find(std::string_view(text));
    if (it != texts_.end())
        return it->second;
    SharedText shared(std::move(text));
    // The key views the shared text's own characters, which never move.
    texts_.emplace(std::string_view(shared.str()), shared);
    return shared;
}

namespace {

// The record for the entry `name` of the folder whose paths begin with `prefix`; `path` is the two joined.
ScannedTrack scan_entry(const SharedText& prefix, const std::string& name, const std::string& path,
    EntryKind kind, TextPool& names)
{
    ScannedTrack out;
    out.track.file = TrackPath(prefix, name);
    if (kind == EntryKind::RegularFile) {
        try {
            Mp3Metadata meta = read_mp3_metadata(path);
            const auto present_without_value = [](const TextValues& v) { return v && v->empty(); };
            if (meta.has_audio && !present_without_value(meta.title) && !present_without_value(meta.album)
                && !present_without_value(meta.artist)) {
                out.track.title = meta.title ? std::move(meta.title->front()) : file_stem(name);
                out.track.length = meta.length;
                out.track.album
                    = meta.album ? names.intern(std::move(meta.album->front())) : names.intern(UNKNOWN);
                out.track.artist
                    = meta.artist ? names.intern(std::move(meta.artist->front())) : names.intern(UNKNOWN);
                return out;
            }
        } catch (const std::exception&) {
            // An unreadable file gets the fallback record below, like one without audio.
        }
    }
    out.fallback = true;
    out.track.title = file_stem(name);
    out.track.length = 0.0;
    out.track.album = names.intern(UNKNOWN);
    out.track.artist = names.intern(UNKNOWN);
    return out;
}

} // namespace

ScannedTrack scan_file(std::string_view folder, const std::string& name, EntryKind kind, TextPool& names)
{
    const SharedText prefix = names.intern(join_path(folder, ""));
    return scan_entry(prefix, name, prefix.str() + name, kind, names);
}

namespace {

// The ".mp3" entries of the folder in the order of their names.
std::vector<DirEntry> mp3_entries(const std::string& music_dir)
{
    std::vector<DirEntry> entries = list_folder(music_dir);
    std::erase_if(entries, [](const DirEntry& e) { return !has_mp3_suffix(e.name); });
    // std::string compares as unsigned bytes: code point order for UTF-8 names.
    std::sort(
        entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

// Makes the record of every entry and hands record i to store(i, record). With more than one thread, a small
// pool reads the files: each takes the next name in order, so the disk sees the files nearly in name order,
// and each record goes to its own slot, so the result is the same whatever thread read which file. The
// calling thread reads as one of them and returns when all are done.
template <typename Store>
void scan_entries(
    const std::string& music_dir, const std::vector<DirEntry>& entries, unsigned threads, Store&& store)
{
    TextPool names;
    // Every path begins with the folder and its "/": one copy, shared by all the records.
    const SharedText prefix = names.intern(join_path(music_dir, ""));
    std::atomic<std::size_t> next { 0 };
    std::mutex failure_mutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            std::string path;
            for (std::size_t i = next++; i < entries.size(); i = next++) {
                const DirEntry& e = entries[i];
                path.assign(prefix.str()).append(e.name);
                const EntryKind kind = entry_kind(path, e.type);
                store(i, scan_entry(prefix, e.name, path, kind, names));
            }
        } catch (...) {
            // Only a failure outside the file's data (no memory) gets here; the scan fails as a whole.
            const std::lock_guard lock(failure_mutex);
            if (!failure)
                failure = std::current_exception();
            next = entries.size();
        }
    };

    std::vector<std::thread> pool;
    const std::size_t helpers = std::min<std::size_t>(threads > 0 ? threads - 1 : 0, entries.size() / 2);
    pool.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads: the ones running, and this one, do the rest
        }
    }
    work();
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

std::vector<ScannedTrack> scan_music_dir_detailed(const std::string& music_dir, unsigned threads)
{
    const std::vector<DirEntry> entries = mp3_entries(music_dir);
    std::vector<ScannedTrack> out(entries.size());
    scan_entries(
        music_dir, entries, threads, [&](std::size_t i, ScannedTrack&& s) { out[i] = std::move(s); });
    return out;
}

std::vector<Track> scan_music_dir(const std::string& music_dir, unsigned threads)
{
    const std::vector<DirEntry> entries = mp3_entries(music_dir);
    std::vector<Track> tracks(entries.size());
    scan_entries(music_dir, entries, threads,
        [&](std::size_t i, ScannedTrack&& s) { tracks[i] = std::move(s.track); });
    return tracks;
}

} // namespace orro
