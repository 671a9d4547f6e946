// The record of one music file, made once by the folder scan and never changed.
#pragma once

#include <compare>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orro {

// An immutable text that records share: a library of 100,000 tracks names a few thousand albums and artists,
// and each name is kept once (TextPool) however many records hold it. Reads as a const std::string.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text)
        : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text)))
    {
    }
    SharedText(const char* text)
        : SharedText(std::string(text))
    {
    }

    const std::string& str() const { return text_ ? *text_ : empty_text(); }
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
    static const std::string& empty_text()
    {
        static const std::string empty;
        return empty;
    }

    std::shared_ptr<const std::string> text_;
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
