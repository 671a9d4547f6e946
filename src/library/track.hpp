// The record of one music file, made once by the folder scan and never changed.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orro {

// The texts of one scan in a few large blocks, one after the other, each as its size (seven bits a byte, low
// bits first, the top bit set on every byte but the last) then its bytes: the files' names, the titles and
// each distinct album and artist name once. A text of under 128 bytes costs its bytes and one more, not a
// block of its own with the allocator's overhead and rounding, nor a std::string object in its record. The
// store also keeps the folder part of the paths, once. Shared by every record that refers to it (a count
// beside it); texts are only added, never removed or moved, and may be added from several threads at once and
// read from any thread while others add.
class TextStore {
public:
    // A store for the texts of the files in `folder` (given with its closing "/", if any), held once by the
    // caller.
    static TextStore* make(std::string folder) { return new TextStore(std::move(folder)); }
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    void retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    std::string_view folder() const { return folder_; }
    // Copies the texts in, one right after the other; returns where the first one's size lies, valid for as
    // long as the store. `next` then leads from each text to the one after it.
    const char* add(std::initializer_list<std::string_view> texts);
    const char* add(std::string_view text) { return add({ text }); }

    // The text whose size lies at `at` (null: the empty text).
    static std::string_view text(const char* at)
    {
        if (!at)
            return {};
        std::uint32_t size = 0;
        unsigned shift = 0;
        auto byte = static_cast<unsigned char>(*at++);
        while (byte & 0x80U) {
            size |= std::uint32_t { byte & 0x7FU } << shift;
            shift += 7;
            byte = static_cast<unsigned char>(*at++);
        }
        size |= std::uint32_t { byte } << shift;
        return { at, size };
    }
    // Where the text after the one at `at` (added in the same call) lies.
    static const char* next(const char* at)
    {
        const std::string_view t = text(at);
        return t.data() + t.size();
    }
    // The bytes a text of `size` bytes takes in a store.
    static constexpr std::size_t stored_size(std::size_t size) { return size_bytes(size) + size; }

private:
    explicit TextStore(std::string folder)
        : folder_(std::move(folder))
    {
    }
    static constexpr std::size_t size_bytes(std::size_t size)
    {
        std::size_t n = 1;
        for (; size >= 0x80U; size >>= 7)
            ++n;
        return n;
    }
    // Blocks grow from a small first one (a single record) to this size (a scan's thousands).
    static constexpr std::size_t MAX_BLOCK = 64 * 1024;

    std::atomic<std::uint32_t> refs_ { 1 };
    const std::string folder_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_size_ = 0;
    std::size_t used_ = 0; // bytes taken in the last block
};

inline const char* TextStore::add(std::initializer_list<std::string_view> texts)
{
    std::size_t need = 0;
    for (const std::string_view t : texts) {
        if (t.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("a text of more than 4 GiB");
        need += stored_size(t.size());
    }
    const std::lock_guard lock(mutex_);
    if (blocks_.empty() || used_ + need > block_size_) {
        block_size_
            = std::max(need, blocks_.empty() ? std::size_t { 256 } : std::min(2 * block_size_, MAX_BLOCK));
        blocks_.push_back(std::make_unique<char[]>(block_size_));
        used_ = 0;
    }
    char* const first = blocks_.back().get() + used_;
    char* at = first;
    for (const std::string_view t : texts) {
        std::size_t size = t.size();
        for (; size >= 0x80U; size >>= 7)
            *at++ = static_cast<char>((size & 0x7FU) | 0x80U);
        *at++ = static_cast<char>(size);
        if (!t.empty())
            std::memcpy(at, t.data(), t.size());
        at += t.size();
    }
    used_ += need;
    return first;
}

// The path of a track's file, kept as two parts: the folder part, one copy shared by every track of the
// folder, and the file's name, kept in the folder's TextStore (16 bytes, the name's bytes and its size in
// the store). A library of 100,000 tracks then holds the folder path once instead of 100,000
// times. Reads as one text: str() joins the parts, and comparisons and output see the joined text. A copy
// shares the store and the name's bytes.
class TrackPath {
public:
    TrackPath() = default;
    // A whole path; the folder part is everything up to its last "/".
    TrackPath(std::string_view path);
    TrackPath(const std::string& path)
        : TrackPath(std::string_view(path))
    {
    }
    TrackPath(const char* path)
        : TrackPath(std::string_view(path))
    {
    }
    // The name in the store's folder (the name is copied into the store).
    TrackPath(TextStore& store, std::string_view name);
    // The name already in the store at `at` (as TextStore::add answered; null: no name).
    static TrackPath stored(TextStore& store, const char* at)
    {
        TrackPath p;
        store.retain();
        p.store_ = &store;
        p.name_ = at;
        return p;
    }
    TrackPath(const TrackPath& other) noexcept
        : store_(other.store_)
        , name_(other.name_)
    {
        if (store_)
            store_->retain();
    }
    TrackPath(TrackPath&& other) noexcept
        : store_(std::exchange(other.store_, nullptr))
        , name_(std::exchange(other.name_, nullptr))
    {
    }
    TrackPath& operator=(TrackPath other) noexcept
    {
        std::swap(store_, other.store_);
        std::swap(name_, other.name_);
        return *this;
    }
    ~TrackPath()
    {
        if (store_)
            store_->release();
    }

    std::string_view folder() const { return store_ ? store_->folder() : std::string_view(); }
    std::string_view name() const;
    std::string str() const;
    operator std::string() const { return str(); }
    std::size_t size() const { return folder().size() + name().size(); }
    bool empty() const { return size() == 0; }

    friend bool operator==(const TrackPath& a, std::string_view b)
    {
        const std::string_view folder = a.folder();
        return b.size() == a.size() && b.starts_with(folder) && b.substr(folder.size()) == a.name();
    }
    friend bool operator==(const TrackPath& a, const std::string& b) { return a == std::string_view(b); }
    friend bool operator==(const TrackPath& a, const char* b) { return a == std::string_view(b); }
    friend bool operator==(const TrackPath& a, const TrackPath& b)
    {
        return a.store_ == b.store_ ? a.name() == b.name() : a == std::string_view(b.str());
    }
    friend std::ostream& operator<<(std::ostream& out, const TrackPath& p)
    {
        return out << p.folder() << p.name();
    }

private:
    TextStore* store_ = nullptr; // null for an empty path
    const char* name_ = nullptr; // in the store: the name's size then its bytes; null for none
};

inline TrackPath::TrackPath(TextStore& store, std::string_view name)
    : store_(&store)
{
    store.retain();
    if (!name.empty())
        name_ = store.add(name);
}

inline TrackPath::TrackPath(std::string_view path)
{
    const std::size_t cut = path.rfind('/') + 1;
    TextStore* store = TextStore::make(std::string(path.substr(0, cut)));
    *this = TrackPath(*store, path.substr(cut));
    store->release(); // the path holds it now
}

inline std::string_view TrackPath::name() const
{
    return TextStore::text(name_);
}

inline std::string TrackPath::str() const
{
    std::string path;
    path.reserve(size());
    path.append(folder()).append(name());
    return path;
}

// What the tags tell of a track's place in its album: its track and disc numbers (0: not given; at most
// MAX_NUMBER) and whether the album is a compilation.
struct TrackNumbers {
    static constexpr unsigned MAX_NUMBER = 65535;
    std::uint16_t track = 0;
    std::uint16_t disc = 0;
    bool compilation = false;
    friend bool operator==(const TrackNumbers&, const TrackNumbers&) = default;
};

// The record of one file: its texts lie in a TextStore, shared with the other records of its scan (the
// record holds the store and four places in it, the numbers and the length, 56 bytes in all), and read as
// views valid for as long as the record or a copy of it.
class Track {
public:
    Track() = default;
    // A record with a store of its own for its texts (records not made by a scan).
    Track(std::string_view title, std::string_view file, double length_, std::string_view album,
        std::string_view artist);
    // The same with what the tags tell of the track's place in a collection; the album artist is a text of
    // its own store.
    Track(std::string_view title, std::string_view file, double length_, std::string_view album,
        std::string_view artist, std::string_view album_artist, const TrackNumbers& numbers);
    // A record of a scan: at `entry` in `store` lie the file's name then the title; `album`, `artist` and
    // `album_artist` are texts of the same store (null: empty).
    Track(TextStore& store, const char* entry, double length_, const char* album, const char* artist,
        const char* album_artist = nullptr, const TrackNumbers& numbers = {})
        : store_(&store)
        , entry_(entry)
        , album_(album)
        , artist_(artist)
        , album_artist_(album_artist)
        , numbers_(numbers)
        , length(length_)
    {
        store.retain();
    }
    Track(const Track& other) noexcept
        : store_(other.store_)
        , entry_(other.entry_)
        , album_(other.album_)
        , artist_(other.artist_)
        , album_artist_(other.album_artist_)
        , numbers_(other.numbers_)
        , length(other.length)
    {
        if (store_)
            store_->retain();
    }
    Track(Track&& other) noexcept
        : store_(std::exchange(other.store_, nullptr))
        , entry_(std::exchange(other.entry_, nullptr))
        , album_(std::exchange(other.album_, nullptr))
        , artist_(std::exchange(other.artist_, nullptr))
        , album_artist_(std::exchange(other.album_artist_, nullptr))
        , numbers_(other.numbers_)
        , length(other.length)
    {
    }
    Track& operator=(Track other) noexcept
    {
        std::swap(store_, other.store_);
        std::swap(entry_, other.entry_);
        std::swap(album_, other.album_);
        std::swap(artist_, other.artist_);
        std::swap(album_artist_, other.album_artist_);
        std::swap(numbers_, other.numbers_);
        std::swap(length, other.length);
        return *this;
    }
    ~Track()
    {
        if (store_)
            store_->release();
    }

    std::string_view title() const
    {
        return entry_ ? TextStore::text(TextStore::next(entry_)) : std::string_view();
    }
    TrackPath file() const { return store_ ? TrackPath::stored(*store_, entry_) : TrackPath(); }
    std::string_view album() const { return TextStore::text(album_); }
    std::string_view artist() const { return TextStore::text(artist_); }
    // The album artist of the tags (ID3v2 TPE2, ALBUMARTIST, aART); empty when they give none.
    std::string_view album_artist() const { return TextStore::text(album_artist_); }
    // The track's and disc's numbers in their album (ID3v2 TRCK and TPOS, TRACKNUMBER and DISCNUMBER, trkn
    // and disk); 0 when not given.
    unsigned track_number() const { return numbers_.track; }
    unsigned disc_number() const { return numbers_.disc; }
    // Whether the tags mark the track as part of a compilation (TCMP, COMPILATION, cpil).
    bool compilation() const { return numbers_.compilation; }
    const TrackNumbers& numbers() const { return numbers_; }

    // Equal texts, numbers and lengths, in one store or two.
    friend bool operator==(const Track& a, const Track& b)
    {
        return a.title() == b.title() && a.file() == b.file() && a.length == b.length
            && a.album() == b.album() && a.artist() == b.artist() && a.album_artist() == b.album_artist()
            && a.numbers_ == b.numbers_;
    }

private:
    TextStore* store_ = nullptr; // null for an empty record
    const char* entry_ = nullptr; // the file's name, then the title
    const char* album_ = nullptr;
    const char* artist_ = nullptr;
    const char* album_artist_ = nullptr;
    TrackNumbers numbers_;

public:
    double length = 0.0; // playing time in seconds
};

inline Track::Track(std::string_view title, std::string_view file, double length_, std::string_view album,
    std::string_view artist)
    : length(length_)
{
    const std::size_t cut = file.rfind('/') + 1;
    store_ = TextStore::make(std::string(file.substr(0, cut)));
    entry_ = store_->add({ file.substr(cut), title });
    album_ = album.empty() ? nullptr : store_->add(album);
    artist_ = artist.empty() ? nullptr : store_->add(artist);
}

inline Track::Track(std::string_view title, std::string_view file, double length_, std::string_view album,
    std::string_view artist, std::string_view album_artist, const TrackNumbers& numbers)
    : Track(title, file, length_, album, artist)
{
    album_artist_ = album_artist.empty() ? nullptr : store_->add(album_artist);
    numbers_ = numbers;
}

// A list of tracks that refers to the records of the one scan, in the scan's order.
using TrackList = std::vector<const Track*>;

} // namespace orro
