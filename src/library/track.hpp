// The record of one music file, made once by the folder scan and never changed.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <cstring>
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

// The path of a track's file, kept as two parts: the folder part, one copy shared by every track of the
// folder, and the file's name in a block of its own (a size and the bytes, 8 bytes in the record). A library
// of 100,000 tracks then holds the folder path once instead of 100,000 times. Reads as one text: str() joins
// the parts, and comparisons and output see the joined text.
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
    // The folder part as given (with its closing "/", if any: nothing is added) and the name.
    TrackPath(SharedText folder, std::string_view name);
    TrackPath(const TrackPath& other);
    TrackPath(TrackPath&& other) noexcept
        : folder_(std::move(other.folder_))
        , name_(std::exchange(other.name_, nullptr))
    {
    }
    TrackPath& operator=(TrackPath other) noexcept
    {
        std::swap(folder_, other.folder_);
        std::swap(name_, other.name_);
        return *this;
    }
    ~TrackPath() { delete[] name_; }

    std::string_view folder() const { return folder_.str(); }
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
        return a.folder_.same_copy(b.folder_) ? a.name() == b.name() : a == std::string_view(b.str());
    }
    friend std::ostream& operator<<(std::ostream& out, const TrackPath& p)
    {
        return out << p.folder() << p.name();
    }

private:
    SharedText folder_;
    char* name_ = nullptr; // the name's size (a std::uint32_t) then its bytes; null for an empty name
};

inline TrackPath::TrackPath(SharedText folder, std::string_view name)
    : folder_(std::move(folder))
{
    if (name.empty())
        return;
    const auto size = static_cast<std::uint32_t>(name.size());
    name_ = new char[sizeof size + name.size()];
    std::memcpy(name_, &size, sizeof size);
    std::memcpy(name_ + sizeof size, name.data(), name.size());
}

inline TrackPath::TrackPath(std::string_view path)
    : TrackPath(std::string(path.substr(0, path.rfind('/') + 1)), path.substr(path.rfind('/') + 1))
{
}

inline TrackPath::TrackPath(const TrackPath& other)
    : TrackPath(other.folder_, other.name())
{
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
