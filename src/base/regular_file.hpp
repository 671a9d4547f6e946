// Opening a regular file for reading without blocking: a FIFO with no writer would block an ordinary open for
// ever, and a device may act on being opened. Every reader of a file that a user names or drops in a folder
// (the configuration, fonts, tracks) opens it here.
#pragma once

#include <cstdint>
#include <string>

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

// Whether to look at the path before opening it. With `Look`, a path that names something other than a
// regular file or a folder is refused without being opened (a device is never opened). Without, the open
// itself does not wait (O_NONBLOCK) and the opened file is checked; that saves a call per file where the
// caller listed a folder of regular files (on a slow share each call costs a round trip).
enum class LookFirst { No, Yes };

// Opens `path` read-only, close-on-exec, without becoming the controlling terminal and without waiting, and
// checks that what was opened is a regular file (also when the name was replaced in between). A call
// interrupted by a signal is retried.
OpenedFile open_regular_file(const std::string& path, LookFirst look = LookFirst::Yes);

} // namespace orro
