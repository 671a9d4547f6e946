// The file access of the MP3 reader (inside library/ only): the opened file, one read buffer over it, the
// sizes of its reads and the byte-order helpers that the ID3v2 and MPEG units share. Every read is bounded by
// the file's size and counted.
#pragma once

#include "base/bytes.hpp"
#include "base/regular_file.hpp"
#include "library/mp3_tags.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orro::mp3 {

using Bytes = std::span<const std::uint8_t>;

// The first read of a file: enough for a tag without pictures and the first audio frames after it.
constexpr std::size_t HEAD_SIZE = 16 * 1024;
// Later reads (after a picture, at the first frame, in the middle of the stream).
constexpr std::size_t WINDOW_SIZE = 8 * 1024;

using bytes::be24;
using bytes::be32;
using bytes::le32;
using bytes::syncsafe32;

// A regular file opened for reading. Raises Mp3Error when it cannot be opened, examined or read, or is not a
// regular file.
class File {
public:
    explicit File(const std::string& path);
    ~File();
    // Gives the open file up to the caller, who reads it on (the file reads nothing more).
    FileDescriptor release();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::uint64_t size() const { return size_; }
    std::uint64_t bytes_read() const { return bytes_read_; }

    // Reads up to `n` bytes at `offset`; fewer only at the end of the file.
    std::size_t read_at(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const;

    // The bytes [offset, offset + n), clipped to the file's end, in a vector of their own.
    std::vector<std::uint8_t> copy(std::uint64_t offset, std::size_t n) const;

private:
    [[noreturn]] void fail(const char* what) const;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    mutable std::uint64_t bytes_read_ = 0;
};

// One buffer over the file: a request that the buffer covers costs nothing, any other reads the file from the
// requested offset on. A returned span is valid until the next request. The buffer is kept by the thread for
// its next window (a scan reads thousands of files), unless it grew past SPARE_SIZE.
class Window {
public:
    static constexpr std::size_t SPARE_SIZE = 64 * 1024;

    explicit Window(const File& file);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The bytes [offset, offset + n), clipped to the file's end. When they are not buffered, at least
    // `read_size` bytes are read from `offset` on.
    Bytes at(std::uint64_t offset, std::size_t n, std::size_t read_size = WINDOW_SIZE);

    // Every buffered byte from `offset` on, at least `min_n` (clipped to the file's end): when fewer are
    // buffered, `read_size` bytes are read from `offset` on.
    Bytes from(std::uint64_t offset, std::size_t min_n, std::size_t read_size);

    // Whether [offset, offset + n) is buffered.
    bool holds(std::uint64_t offset, std::size_t n) const
    {
        return offset >= start_ && offset - start_ <= len_ && n <= len_ - (offset - start_);
    }

private:
    const File& file_;
    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t cap_ = 0;
    std::uint64_t start_ = 0;
    std::size_t len_ = 0;
};

} // namespace orro::mp3
