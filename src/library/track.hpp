// The record of one music file, made once by the folder scan and never changed.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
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

struct Track {
    std::string title;
    std::string file;
    double length = 0.0; // playing time in seconds
    SharedText album;
    SharedText artist;

    bool operator==(const Track&) const = default;
};

// A list of tracks that refers to the records of the one scan, in the scan's order.
using TrackList = std::vector<const Track*>;

} // namespace orro
