// The music folder scan: lists the folder once, sorts the names by their bytes, and makes one record per
// name of a format taken (library.formats) through the reader of its format.
#include "library/music_scan.hpp"

#include "base/console.hpp"
#include "base/regular_file.hpp"
#include "library/mp3_tags.hpp"
#include "library/playlist.hpp"
#include "library/tag_reader.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>

namespace orro {
namespace {

constexpr std::string_view UNKNOWN = "Unknown";

// A file that takes a reading thread longer than this is waited for, not worked on: a warm local file takes
// well under a tenth of it, a file on a network share with 1 ms a round trip several times it.
constexpr std::chrono::microseconds SLOW_FILE { 2000 };
// How many of its own files the calling thread reads between two looks at the pace.
constexpr std::size_t GROWTH_CHECK = 8;

// The ".mp3" entries of a folder: every name in one block, one after the other, and each entry's place in it
// with its d_type. One allocation for all the names, and a sort that moves 8-byte entries: a name is at most
// 255 bytes (a path in a tree walk at most 17 of them and their "/"), and the block at most 2^40 bytes.
struct Listing {
    struct Entry {
        Entry(std::size_t offset_, std::size_t size_, unsigned char type_)
            : offset(offset_ & ((std::uint64_t { 1 } << 40) - 1))
            , size(static_cast<std::uint16_t>(size_))
            , type(type_)
        {
        }
        std::uint64_t offset : 40;
        std::uint64_t size : 16;
        std::uint64_t type : 8;
    };
    static_assert(sizeof(Entry) == 8);
    std::string names;
    std::vector<Entry> entries;

    std::string_view name(const Entry& e) const { return { names.data() + e.offset, e.size }; }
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

// The names of the playlists a listing comes across (the paths from the music folder), when asked for.
using PlaylistNames = std::vector<std::string>*;

Listing list_entries(
    const std::string& path, FormatSet formats, const ScanProgress* progress, PlaylistNames playlists)
{
    const DirHandle dir(path);
    Listing listing;
    for (;;) {
        if (progress && progress->stop.load(std::memory_order_relaxed))
            return {};
        errno = 0;
        const dirent* e = ::readdir(dir.get());
        if (!e) {
            if (errno != 0)
                throw std::filesystem::filesystem_error(
                    "cannot list the music folder", path, std::error_code(errno, std::system_category()));
            break;
        }
        const std::string_view name(e->d_name);
        if (!takes_name(formats, name)) {
            // "._" files are a copy's resource forks, never a playlist.
            if (playlists && has_playlist_suffix(name) && !name.starts_with("._")
                && playlists->size() < MAX_PLAYLISTS)
                playlists->emplace_back(name);
            continue;
        }
        listing.entries.emplace_back(listing.names.size(), name.size(), e->d_type);
        listing.names.append(name);
    }
    return listing;
}

// Texts in the order of paths, folder by folder: bytes compared unsigned, with "/" before every other byte,
// so that a folder's files and sub-folders sort by their names ("A/x" before "A b/y", as "A" before "A b").
bool path_less(std::string_view a, std::string_view b)
{
    const auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return rank(a[i]) < rank(b[i]);
    return a.size() < b.size();
}

// The lines about the folders a walk passes over: the first MAX_SCAN_NOTES, then how many more.
class WalkNotes {
public:
    explicit WalkNotes(std::vector<std::string>* out)
        : out_(out)
    {
    }
    ~WalkNotes()
    {
        if (count_ > MAX_SCAN_NOTES)
            write("Passed over " + std::to_string(count_ - MAX_SCAN_NOTES) + " more folders");
    }
    WalkNotes(const WalkNotes&) = delete;
    WalkNotes& operator=(const WalkNotes&) = delete;
    void add(const std::string& line)
    {
        if (++count_ <= MAX_SCAN_NOTES)
            write(line);
    }

private:
    void write(const std::string& line)
    {
        if (out_)
            out_->push_back(line);
        else
            print_line(line);
    }
    std::vector<std::string>* out_;
    std::size_t count_ = 0;
};

// The ".mp3" entries of the tree under `root`, each named by its path from the root. Folders are read in
// the order of their paths, so that a folder that two paths lead to (a linked folder) is read under the
// first path; each folder is read once (known by its device and inode), down to MAX_SCAN_DEPTH. Hidden
// folders and entries whose names begin with "._" are passed over. The root's failure is raised; a folder
// below it that cannot be read (gone, not readable, a path too long) gets a line and is passed over, and is
// named in `unlisted` when given (also one whose listing broke off).
Listing list_tree(const std::string& root, FormatSet formats, const ScanProgress* progress,
    std::vector<std::string>* notes, PlaylistNames playlists, std::vector<std::string>* unlisted)
{
    WalkNotes walk_notes(notes);
    const std::string base = join_path(root, "");
    Listing listing;
    std::set<std::pair<dev_t, ino_t>> read;
    struct Folder {
        std::string rel; // "" for the root, else its path from the root and a "/"
        unsigned depth;
    };
    std::vector<Folder> pending { { "", 0 } };
    std::size_t folders = 1; // the ones taken, read or pending
    bool too_many_folders = false;
    bool too_many_files = false;
    std::vector<std::string> subfolders;
    while (!pending.empty()) {
        if (progress && progress->stop.load(std::memory_order_relaxed))
            return {};
        const Folder folder = std::move(pending.back());
        pending.pop_back();
        const std::string path = base + folder.rel;
        DIR* raw = ::opendir(path.c_str());
        if (!raw) {
            const std::error_code error(errno, std::system_category());
            if (folder.rel.empty())
                throw std::filesystem::filesystem_error("cannot list the music folder", root, error);
            walk_notes.add("Cannot read the folder " + path + ": " + error.message());
            if (unlisted)
                unlisted->push_back(folder.rel);
            continue;
        }
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(raw, &::closedir);
        struct stat st { };
        if (::fstat(::dirfd(raw), &st) == 0 && !read.emplace(st.st_dev, st.st_ino).second)
            continue; // read already, by another path
        subfolders.clear();
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(raw);
            if (!e) {
                if (errno != 0) {
                    const std::error_code error(errno, std::system_category());
                    if (folder.rel.empty())
                        throw std::filesystem::filesystem_error("cannot list the music folder", root, error);
                    walk_notes.add("Cannot read all of the folder " + path + ": " + error.message());
                    if (unlisted)
                        unlisted->push_back(folder.rel);
                }
                break;
            }
            const std::string_view name(e->d_name);
            if (name == "." || name == ".." || name.starts_with("._"))
                continue;
            bool is_folder = e->d_type == DT_DIR;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)
                is_folder = look_at_file(path + std::string(name)).failure == OpenedFile::Failure::Directory;
            if (is_folder) {
                if (name.starts_with('.'))
                    continue; // a hidden folder
                subfolders.emplace_back(name);
                continue;
            }
            if (!takes_name(formats, name)) {
                if (playlists && has_playlist_suffix(name) && playlists->size() < MAX_PLAYLISTS)
                    playlists->push_back(folder.rel + std::string(name));
                continue;
            }
            if (listing.entries.size() >= MAX_SCAN_FILES) {
                too_many_files = true;
                continue;
            }
            listing.entries.emplace_back(listing.names.size(), folder.rel.size() + name.size(), e->d_type);
            listing.names.append(folder.rel).append(name);
        }
        if (subfolders.empty())
            continue;
        if (folder.depth >= MAX_SCAN_DEPTH) {
            walk_notes.add("Not reading the folders in " + path + ": deeper than "
                + std::to_string(MAX_SCAN_DEPTH) + " folders");
            continue;
        }
        // Pushed last to first, so that the first by its path is read next.
        std::sort(subfolders.begin(), subfolders.end(), path_less);
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            if (folders >= MAX_SCAN_FOLDERS) {
                too_many_folders = true;
                break;
            }
            ++folders;
            pending.push_back({ folder.rel + *it + "/", folder.depth + 1 });
        }
    }
    if (too_many_folders)
        walk_notes.add("Read only the first " + std::to_string(MAX_SCAN_FOLDERS) + " folders of " + root);
    if (too_many_files)
        walk_notes.add("Took only the first " + std::to_string(MAX_SCAN_FILES) + " .mp3 files of " + root);
    return listing;
}

// A regular file, or a link to one, is read; anything else (a folder, a FIFO that would block an open, a
// device, a dangling link) is not opened. Only entries whose type the listing leaves open are examined.
EntryKind entry_kind(const std::string& path, unsigned char type)
{
    if (type == DT_REG)
        return EntryKind::RegularFile;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return EntryKind::Other;
    return look_at_file(path).failure == OpenedFile::Failure::None ? EntryKind::RegularFile
                                                                   : EntryKind::Other;
}

} // namespace

bool scan_order_less(bool recursive, std::string_view a, std::string_view b)
{
    // Texts compare as unsigned bytes: code point order for UTF-8 names.
    return recursive ? path_less(a, b) : a < b;
}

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
    const std::size_t suffix = std::max<std::size_t>(suffix_length(name), 4);
    const std::string_view before = name.substr(0, name.size() >= suffix ? name.size() - suffix : 0);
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

const char* TextPool::intern(std::string_view text)
{
    if (text.empty())
        return nullptr;
    const std::size_t hash = std::hash<std::string_view> {}(text);
    Shard& shard = shards_[hash % SHARDS];
    const std::lock_guard lock(shard.mutex);
    if (2 * (shard.used + 1) > shard.slots.size())
        grow(shard);
    const std::size_t mask = shard.slots.size() - 1;
    // The low bits chose the shard: the slot comes from the others.
    for (std::size_t i = (hash / SHARDS) & mask;; i = (i + 1) & mask) {
        Slot& slot = shard.slots[i];
        if (!slot.text) {
            slot.hash = hash;
            slot.text = store_.add(text);
            ++shard.used;
            return slot.text;
        }
        if (slot.hash == hash && TextStore::text(slot.text) == text)
            return slot.text;
    }
}

void TextPool::grow(Shard& shard)
{
    std::vector<Slot> old
        = std::exchange(shard.slots, std::vector<Slot>(std::max<std::size_t>(64, 2 * shard.slots.size())));
    const std::size_t mask = shard.slots.size() - 1;
    for (Slot& s : old) {
        if (!s.text)
            continue;
        std::size_t i = (s.hash / SHARDS) & mask;
        while (shard.slots[i].text)
            i = (i + 1) & mask;
        shard.slots[i] = s;
    }
}

namespace {

// The store of one scan's texts, held by the scan while it runs; each record holds it too.
class TextStoreHold {
public:
    explicit TextStoreHold(std::string folder)
        : store_(TextStore::make(std::move(folder)))
    {
    }
    ~TextStoreHold() { store_->release(); }
    TextStoreHold(const TextStoreHold&) = delete;
    TextStoreHold& operator=(const TextStoreHold&) = delete;
    TextStore& get() const { return *store_; }

private:
    TextStore* store_;
};

// The record for the entry `name` of the folder whose texts `store` keeps; `path` is the two joined.
// The record for the entry `name` (a path from the folder in a tree walk) of the folder whose texts
// `store` keeps; `path` is the two joined.
ScannedTrack scan_entry(TextStore& store, std::string_view name, const std::string& path, EntryKind kind,
    TextPool& names, const ScanOptions& options)
{
    ScannedTrack out;
    const std::string_view file_name = name.substr(name.rfind('/') + 1);
    if (kind == EntryKind::RegularFile) {
        // MP3 through its own reader with the options it knows; the other formats through the reading front,
        // their collection fields kept only when asked for.
        const auto record = [&](auto& meta) {
            const auto present_without_value = [](const TextValues& v) { return v && v->empty(); };
            if (meta.has_audio && !present_without_value(meta.title) && !present_without_value(meta.album)
                && !present_without_value(meta.artist)) {
                const std::string title = meta.title ? std::move(meta.title->front()) : file_stem(file_name);
                const char* album
                    = names.intern(meta.album ? std::string_view(meta.album->front()) : UNKNOWN);
                const char* artist
                    = names.intern(meta.artist ? std::string_view(meta.artist->front()) : UNKNOWN);
                const char* album_artist = meta.album_artist && !meta.album_artist->empty()
                    ? names.intern(meta.album_artist->front())
                    : nullptr;
                // A number beyond the record's range is no number, as parse_position has it.
                const auto number = [](int n) {
                    return static_cast<std::uint16_t>(
                        n > 0 && n <= static_cast<int>(TrackNumbers::MAX_NUMBER) ? n : 0);
                };
                TrackNumbers numbers;
                numbers.track = number(meta.track_number);
                numbers.disc = number(meta.disc_number);
                numbers.compilation = meta.compilation;
                out.track = Track(
                    store, store.add({ name, title }), meta.length, album, artist, album_artist, numbers);
                return true;
            }
            return false;
        };
        try {
            if (format_of_name(file_name).value_or(AudioFormat::Mp3) == AudioFormat::Mp3) {
                Mp3Request request;
                request.collection = options.collection;
                request.id3v1 = options.id3v1;
                Mp3Metadata meta = read_mp3_metadata(path, request);
                if (record(meta))
                    return out;
            } else {
                AudioTags meta = read_track_tags(path, options.formats);
                if (!options.collection) {
                    meta.album_artist.reset();
                    meta.compilation = false;
                    meta.track_number = meta.disc_number = 0;
                }
                if (record(meta))
                    return out;
            }
        } catch (const std::exception&) {
            // An unreadable file gets the fallback record below, like one without audio.
        }
    }
    out.fallback = true;
    const char* unknown = names.intern(UNKNOWN);
    out.track = Track(store, store.add({ name, file_stem(file_name) }), 0.0, unknown, unknown);
    return out;
}

} // namespace

ScannedTrack scan_file(
    std::string_view folder, const std::string& name, EntryKind kind, const ScanOptions& options)
{
    const TextStoreHold store(join_path(folder, ""));
    TextPool names(store.get());
    return scan_entry(store.get(), name, join_path(store.get().folder(), name), kind, names, options);
}

namespace {

// The ".mp3" entries of the folder (or its tree) in the order of their names (or paths).
Listing mp3_entries(const std::string& music_dir, ScanProgress* progress, const ScanOptions& options,
    std::vector<std::string>* notes, std::vector<std::string>* unlisted = nullptr)
{
    Listing listing = options.recursive
        ? list_tree(music_dir, options.formats, progress, notes, options.playlists, unlisted)
        : list_entries(music_dir, options.formats, progress, options.playlists);
    std::sort(listing.entries.begin(), listing.entries.end(),
        [&](const Listing::Entry& a, const Listing::Entry& b) {
            return scan_order_less(options.recursive, listing.name(a), listing.name(b));
        });
    if (options.playlists)
        std::sort(options.playlists->begin(), options.playlists->end(), path_less);
    if (progress) {
        progress->total.store(listing.entries.size(), std::memory_order_relaxed);
        progress->listed.store(true, std::memory_order_release);
    }
    return listing;
}

// The size and modification time of what `path` names (a link followed), and its kind; false when it cannot
// be looked at.
bool stamp_of(const std::string& path, FileStamp& stamp, EntryKind& kind)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    kind = S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
    return true;
}

// Makes the record of every entry and hands record i to store(i, record). With more than one thread, a small
// pool reads the files: each takes the next name in order, so the disk sees the files nearly in name order,
// and each record goes to its own slot, so the result is the same whatever thread read which file. The
// calling thread reads as one of them and returns when all are done. `make(i, name, path, texts, names)`
// makes entry i's record (by default it reads the file).
template <typename Store, typename Make>
void scan_entries(const std::string& music_dir, const Listing& listing, unsigned threads, Store&& store,
    ScanProgress* progress, Make&& make)
{
    const std::vector<Listing::Entry>& entries = listing.entries;
    // Every path begins with the folder and its "/": one copy, shared by all the records.
    const TextStoreHold texts(join_path(music_dir, ""));
    const std::string_view prefix = texts.get().folder();
    TextPool names(texts.get());
    std::atomic<std::size_t> next { 0 };
    std::atomic<std::size_t> finished { 0 };
    std::mutex failure_mutex;
    std::exception_ptr failure;
    const auto stopped = [&] { return progress && progress->stop.load(std::memory_order_relaxed); };
    const auto scan_one = [&](std::size_t i, std::string& path) {
        const std::string_view name = listing.name(entries[i]);
        path.assign(prefix).append(name);
        store(i, make(i, name, path, texts.get(), names));
        finished.fetch_add(1, std::memory_order_relaxed);
        if (progress)
            progress->done.fetch_add(1, std::memory_order_relaxed);
    };
    const auto fail = [&] {
        // Only a failure outside the file's data (no memory) gets here; the scan fails as a whole.
        const std::lock_guard lock(failure_mutex);
        if (!failure)
            failure = std::current_exception();
        next = entries.size();
    };
    const auto work = [&] {
        try {
            std::string path;
            for (std::size_t i = next++; i < entries.size() && !stopped(); i = next++)
                scan_one(i, path);
        } catch (...) {
            fail();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(SLOW_SCAN_THREADS);
    const auto add_helpers = [&](std::size_t count) {
        for (std::size_t t = 0; t < count; ++t) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break; // no more threads: the ones running, and this one, do the rest
            }
        }
    };
    add_helpers(std::min<std::size_t>(threads > 0 ? threads - 1 : 0, entries.size() / 2));

    // The calling thread reads too, and watches how long a file takes: when each thread spends more than
    // SLOW_FILE on a file, the time goes in waiting for the file system (a network share, a slow card), and
    // more reads in flight hide the waits: the pool grows to SLOW_SCAN_THREADS at once (doubling step by step
    // spent a good part of a short scan at the smaller sizes). A scan asked to run on one thread stays on it.
    const auto started = std::chrono::steady_clock::now();
    try {
        std::string path;
        std::size_t mine = 0;
        for (std::size_t i = next++; i < entries.size() && !stopped(); i = next++) {
            scan_one(i, path);
            if (threads < 2 || ++mine % GROWTH_CHECK != 0 || pool.size() + 1 >= SLOW_SCAN_THREADS)
                continue;
            const std::size_t done = finished.load(std::memory_order_relaxed);
            const auto busy = (std::chrono::steady_clock::now() - started) * (pool.size() + 1);
            const std::size_t left = entries.size() - std::min(entries.size(), next.load());
            if (busy > SLOW_FILE * done && left > 2 * (pool.size() + 1))
                add_helpers(SLOW_SCAN_THREADS - pool.size() - 1);
        }
    } catch (...) {
        fail();
    }
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Entry i's record, its file read; with `stamps`, the entry is looked at first and its stamp kept there.
auto reader(const Listing& listing, const ScanOptions& options, std::vector<FileStamp>* stamps)
{
    return [&listing, &options, stamps](std::size_t i, std::string_view name, const std::string& path,
               TextStore& texts, TextPool& names) {
        EntryKind kind = EntryKind::Other;
        if (!stamps || !stamp_of(path, (*stamps)[i], kind))
            kind = entry_kind(path, static_cast<unsigned char>(listing.entries[i].type));
        ScannedTrack scanned = scan_entry(texts, name, path, kind, names, options);
        if (stamps)
            (*stamps)[i].fallback = scanned.fallback;
        return scanned;
    };
}

} // namespace

std::vector<ScannedTrack> scan_music_dir_detailed(const std::string& music_dir, unsigned threads,
    const ScanOptions& options, std::vector<std::string>* notes)
{
    const Listing listing = mp3_entries(music_dir, nullptr, options, notes);
    std::vector<ScannedTrack> out(listing.entries.size());
    if (options.stamps)
        options.stamps->assign(listing.entries.size(), {});
    scan_entries(
        music_dir, listing, threads, [&](std::size_t i, ScannedTrack&& s) { out[i] = std::move(s); }, nullptr,
        reader(listing, options, options.stamps));
    return out;
}

std::vector<Track> scan_music_dir(
    const std::string& music_dir, unsigned threads, ScanProgress* progress, const ScanOptions& options)
{
    const Listing listing = mp3_entries(music_dir, progress, options, nullptr);
    std::vector<Track> tracks(listing.entries.size());
    if (options.stamps)
        options.stamps->assign(listing.entries.size(), {});
    scan_entries(
        music_dir, listing, threads, [&](std::size_t i, ScannedTrack&& s) { tracks[i] = std::move(s.track); },
        progress, reader(listing, options, options.stamps));
    return tracks;
}

namespace {

// The name of a record's file from the music folder (`prefix`: the folder and its "/").
std::string_view name_from(const Track& track, std::string_view prefix, std::string& buffer)
{
    const TrackPath file = track.file();
    if (file.folder() == prefix)
        return file.name();
    buffer = file.str();
    return std::string_view(buffer).substr(std::min(prefix.size(), buffer.size()));
}

// Whether a name lies in one of the folders (each with its "/"; "" is the music folder itself).
bool in_folders(std::string_view name, const std::vector<std::string>& folders)
{
    return std::any_of(
        folders.begin(), folders.end(), [&](const std::string& f) { return name.starts_with(f); });
}

} // namespace

Revalidation revalidate_music_dir(const std::string& music_dir, const std::vector<Track>& tracks,
    const std::vector<FileStamp>& stamps, unsigned threads, ScanProgress* progress,
    const ScanOptions& options, std::vector<std::string>* notes)
{
    assert(stamps.size() == tracks.size());
    ScanOptions listed_options = options;
    listed_options.stamps = nullptr;
    Revalidation out;
    const Listing listing = mp3_entries(music_dir, progress, listed_options, notes, &out.unlisted);
    const std::string prefix = join_path(music_dir, "");

    // The earlier records come in the order the listing is sorted in: one walk through both pairs each
    // listed entry with the record of its name, if any.
    const std::size_t n = listing.entries.size();
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::vector<std::size_t> earlier(n, NONE);
    std::vector<std::size_t> kept; // earlier records of unlisted folders, no longer listed
    std::size_t matched = 0;
    {
        std::string buffer;
        std::size_t j = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view name = listing.name(listing.entries[i]);
            for (; j < tracks.size(); ++j) {
                const std::string_view old = name_from(tracks[j], prefix, buffer);
                if (!scan_order_less(options.recursive, old, name)) {
                    if (old == name) {
                        earlier[i] = j++;
                        ++matched;
                    }
                    break;
                }
                if (in_folders(old, out.unlisted))
                    kept.push_back(j);
            }
        }
        for (; j < tracks.size(); ++j)
            if (in_folders(name_from(tracks[j], prefix, buffer), out.unlisted))
                kept.push_back(j);
    }

    std::vector<ScannedTrack> fresh(n);
    std::vector<FileStamp> fresh_stamps(n);
    std::vector<char> read_again(n, 0);
    scan_entries(
        music_dir, listing, threads, [&](std::size_t i, ScannedTrack&& s) { fresh[i] = std::move(s); },
        progress,
        [&](std::size_t i, std::string_view name, const std::string& path, TextStore& texts,
            TextPool& names) {
            const std::size_t j = earlier[i];
            EntryKind kind = EntryKind::Other;
            FileStamp& stamp = fresh_stamps[i];
            const bool looked = stamp_of(path, stamp, kind);
            if (j != NONE && (!looked || stamp.same_file(stamps[j]))) {
                // Unchanged, or not to be looked at just now (a share that fails a call): as it was.
                stamp = stamps[j];
                return ScannedTrack { tracks[j], stamps[j].fallback };
            }
            if (!looked)
                kind = entry_kind(path, static_cast<unsigned char>(listing.entries[i].type));
            read_again[i] = 1;
            ScannedTrack scanned = scan_entry(texts, name, path, kind, names, options);
            stamp.fallback = scanned.fallback;
            return scanned;
        });
    if (progress && progress->stop.load(std::memory_order_relaxed))
        return out;

    // The records of the listing, with the kept ones at their places in the order.
    out.tracks.reserve(n + kept.size());
    out.stamps.reserve(n + kept.size());
    std::string buffer;
    std::string other;
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view name = listing.name(listing.entries[i]);
        for (; k < kept.size()
             && scan_order_less(options.recursive, name_from(tracks[kept[k]], prefix, buffer), name);
             ++k) {
            out.tracks.push_back(tracks[kept[k]]);
            out.stamps.push_back(stamps[kept[k]]);
        }
        const std::size_t j = earlier[i];
        if (read_again[i]) {
            out.restamped = true;
            if (j == NONE || !(fresh[i].track == tracks[j]) || fresh[i].fallback != stamps[j].fallback)
                out.changed = true;
        }
        out.tracks.push_back(std::move(fresh[i].track));
        out.stamps.push_back(fresh_stamps[i]);
    }
    for (; k < kept.size(); ++k) {
        out.tracks.push_back(tracks[kept[k]]);
        out.stamps.push_back(stamps[kept[k]]);
    }
    if (matched + kept.size() != tracks.size())
        out.changed = true; // a record dropped
    if (out.tracks.size() != tracks.size())
        out.changed = true;
    return out;
}

} // namespace orro
