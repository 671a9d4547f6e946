// The record of one music file, made once by the folder scan and never changed.
#pragma once

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orro {

// An immutable text that records share: a library of 100,000 tracks names a few thousand albums and artists,
// and each name is kept once (TextPool) however many records hold it. Reads as a const std::string.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text)
        : text_(text.empty() ? nullptr : new Block { { 1 }, std::move(text) })
    {
    }
    SharedText(const char* text)
        : SharedText(std::string(text))
    {
    }
    SharedText(const SharedText& other) noexcept
        : text_(other.text_)
    {
        if (text_)
            text_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText&& other) noexcept
        : text_(std::exchange(other.text_, nullptr))
    {
    }
    SharedText& operator=(SharedText other) noexcept
    {
        std::swap(text_, other.text_);
        return *this;
    }
    ~SharedText()
    {
        if (text_ && text_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete text_;
    }

    const std::string& str() const { return text_ ? text_->text : empty_text(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return !text_; }
    std::size_t size() const { return str().size(); }
    // Whether two texts are the one copy (texts from one pool are equal exactly when they are).
    bool same_copy(const SharedText& other) const { return text_ == other.text_; }

    friend bool operator==(const SharedText& a, const SharedText& b)
    {
        return a.text_ == b.text_ || a.str() == b.str();
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b)
    {
        return a.str() <=> b.str();
    }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.str(); }

private:
    // One pointer per holder, the count beside the text: half the size of a std::shared_ptr in every record.
    struct Block {
        std::atomic<std::uint32_t> refs;
        const std::string text;
    };

    static const std::string& empty_text()
    {
        static const std::string empty;
        return empty;
    }

    Block* text_ = nullptr;
};

// The folder part of the paths of one scan, and the names of its files one after the other in a few large
// blocks (each name its size, a std::uint32_t, then its bytes): a name costs its bytes and four more, not a
// block of its own with the allocator's overhead and rounding. Shared by every path that refers to it (a
// count beside it); names are only added, never removed, and may be added from several threads at once.
class PathStore {
public:
    // A store for the paths in `folder` (given with its closing "/", if any), held once by the caller.
    static PathStore* make(std::string folder) { return new PathStore(std::move(folder)); }
    PathStore(const PathStore&) = delete;
    PathStore& operator=(const PathStore&) = delete;

    void retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    std::string_view folder() const { return folder_; }
    // Copies a name in; returns where its size and bytes lie, valid for as long as the store.
    const char* add(std::string_view name);

private:
    explicit PathStore(std::string folder)
        : folder_(std::move(folder))
    {
    }
    // Blocks grow from a small first one (a single path) to this size (a scan's thousands).
    static constexpr std::size_t MAX_BLOCK = 64 * 1024;

    std::atomic<std::uint32_t> refs_ { 1 };
    const std::string folder_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_size_ = 0;
    std::size_t used_ = 0; // bytes taken in the last block
};

inline const char* PathStore::add(std::string_view name)
{
    const auto size = static_cast<std::uint32_t>(name.size());
    const std::size_t need = sizeof size + name.size();
    const std::lock_guard lock(mutex_);
    if (blocks_.empty() || used_ + need > block_size_) {
        block_size_
            = std::max(need, blocks_.empty() ? std::size_t { 256 } : std::min(2 * block_size_, MAX_BLOCK));
        blocks_.push_back(std::make_unique<char[]>(block_size_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, &size, sizeof size);
    std::memcpy(at + sizeof size, name.data(), name.size());
    used_ += need;
    return at;
}

// The path of a track's file, kept as two parts: the folder part, one copy shared by every track of the
// folder, and the file's name, kept in the folder's PathStore (16 bytes in the record, the name's bytes and
// four more in the store). A library of 100,000 tracks then holds the folder path once instead of 100,000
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
    TrackPath(PathStore& store, std::string_view name);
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
    PathStore* store_ = nullptr; // null for an empty path
    const char* name_
        = nullptr; // in the store: the name's size (a std::uint32_t) then its bytes; null for none
};

inline TrackPath::TrackPath(PathStore& store, std::string_view name)
    : store_(&store)
{
    store.retain();
    if (!name.empty())
        name_ = store.add(name);
}

inline TrackPath::TrackPath(std::string_view path)
{
    const std::size_t cut = path.rfind('/') + 1;
    PathStore* store = PathStore::make(std::string(path.substr(0, cut)));
    *this = TrackPath(*store, path.substr(cut));
    store->release(); // the path holds it now
}

inline std::string_view TrackPath::name() const
{
    if (!name_)
        return {};
    std::uint32_t size = 0;
    std::memcpy(&size, name_, sizeof size);
    return { name_ + sizeof size, size };
}

inline std::string TrackPath::str() const
{
    std::string path;
    path.reserve(size());
    path.append(folder()).append(name());
    return path;
}

struct Track {
    std::string title;
    TrackPath file;
    double length = 0.0; // playing time in seconds
    SharedText album;
    SharedText artist;

    bool operator==(const Track&) const = default;
};

// A list of tracks that refers to the records of the one scan, in the scan's order.
using TrackList = std::vector<const Track*>;

} // namespace orro
