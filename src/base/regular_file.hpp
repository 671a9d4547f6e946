// Opening a regular file for reading without blocking: a FIFO with no writer would block an ordinary open for
// ever, and a device may act on being opened. Every reader of a file that a user names or drops in a folder
// (the configuration, fonts, tracks, pictures, playlists) opens it here, says why an open failed through
// describe_failure, and reads through read_at or read_file, which bound what they read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orro {

// An open file descriptor, closed with the object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& o) noexcept
        : fd_(o.release())
    {
    }
    FileDescriptor& operator=(FileDescriptor&& o) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives the descriptor up to the caller, who closes it.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

struct OpenedFile {
    enum class Failure {
        None,
        Open, // the open failed: `error` says why
        Examine, // the open file could not be examined (fstat): `error` says why
        Directory, // a folder, not a file
        NotRegular, // a FIFO, a device, a socket
    };
    FileDescriptor fd; // open only when `failure` is None
    Failure failure = Failure::None;
    int error = 0; // errno for Open and Examine
    std::uint64_t size = 0; // the file's size when open
};

// What `path` names, looked at without opening it, as open_regular_file looks before it opens: None for a
// regular file (with its size), Directory, NotRegular, or Examine with the errno of a look that failed (a
// missing file: ENOENT). A link is followed. Nothing is opened: `fd` stays closed.
OpenedFile look_at_file(const std::string& path);

// Whether to look at the path before opening it. With `Look`, a path that names something other than a
// regular file or a folder is refused without being opened (a device is never opened). Without, the open
// itself does not wait (O_NONBLOCK) and the opened file is checked; that saves a call per file where the
// caller listed a folder of regular files (on a slow share each call costs a round trip).
enum class LookFirst { No, Yes };

// Whether a link is followed. A file of our own that nothing else should name (the saved state) is read
// only under its own name: a link there fails the open with ELOOP.
enum class FollowLinks { No, Yes };

// Opens `path` read-only, close-on-exec, without becoming the controlling terminal and without waiting, and
// checks that what was opened is a regular file (also when the name was replaced in between). A call
// interrupted by a signal is retried. With FollowLinks::No the path is not looked at first.
OpenedFile open_regular_file(
    const std::string& path, LookFirst look = LookFirst::Yes, FollowLinks follow = FollowLinks::Yes);

// The words a reader gives each way an open fails. In each, "{}" stands for the system's text of the error
// (for Open and Examine, which carry one).
struct FailureWords {
    std::string_view open = "{}";
    std::string_view examine = "{}";
    std::string_view folder = "not a regular file";
    std::string_view not_regular = "not a regular file";
};

// Why `file` did not open, in the reader's words; empty when it opened.
std::string describe_failure(const OpenedFile& file, const FailureWords& words = {});

// What a read gave: the bytes that came, and the errno that ended it early (0 when the file's end or the
// bound did).
struct ReadResult {
    std::size_t size = 0;
    int error = 0;
};

// Reads up to `n` bytes of the open file at `offset` into `dst`, fewer only at the file's end or on an error.
// A call interrupted by a signal is retried.
ReadResult read_at(int fd, std::uint64_t offset, void* dst, std::size_t n);

// Reads `file` from its start, at most `limit` bytes, into `out`: to the file's end, the limit or an error,
// whichever comes first (what came before an error is kept). The buffer starts at the size the file had when
// opened, and grows, up to the limit, only when the file holds more. A reader that must know whether a file
// is larger than it takes asks for one byte more than it takes.
ReadResult read_file(const OpenedFile& file, std::size_t limit, std::string& out);
ReadResult read_file(const OpenedFile& file, std::size_t limit, std::vector<std::uint8_t>& out);

} // namespace orro
