/*
 * Turns a path into an open descriptor that is known to be a regular file, then reads it by offset
 * into memory. Opening checks the type through the path where asked, and again through the
 * descriptor, so the second answer holds for the very file that will be read. Failures travel as
 * values in OpenedFile and ReadResult, and describe_failure turns the former into text. Reading
 * goes through read_at, which keeps no position, so the growing reader passes its own running
 * total as the offset.
 */
#include "base/regular_file.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace orro {

FileDescriptor::~FileDescriptor()
{
    // Descriptor 0 is a valid one, so only negative values mean that nothing is held.
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& o) noexcept
{
    // Without this test, a self-assignment would close the descriptor and then keep its number.
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

namespace {

// The failure that a file of mode `mode` gives a reader of regular files.
OpenedFile::Failure failure_of_mode(mode_t mode)
{
    if (S_ISDIR(mode))
        return OpenedFile::Failure::Directory;
    return S_ISREG(mode) ? OpenedFile::Failure::None : OpenedFile::Failure::NotRegular;
}

} // namespace

OpenedFile look_at_file(const std::string& path)
{
    OpenedFile out;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        out.failure = OpenedFile::Failure::Examine;
        out.error = errno;
        return out;
    }
    out.failure = failure_of_mode(st.st_mode);
    if (out.failure == OpenedFile::Failure::None)
        out.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return out;
}

OpenedFile open_regular_file(const std::string& path, LookFirst look, FollowLinks follow)
{
    using Failure = OpenedFile::Failure;
    OpenedFile out;
    // `err` is taken by value before the descriptor is closed, so a close that sets errno cannot
    // change the reported cause. The move is needed because OpenedFile holds a move-only
    // descriptor.
    const auto failed = [&](Failure f, int err = 0) {
        out.fd = FileDescriptor();
        out.failure = f;
        out.error = err;
        return std::move(out);
    };
    // A path that cannot be looked at is opened all the same: the open says why it fails.
    if (look == LookFirst::Yes && follow == FollowLinks::Yes) {
        const OpenedFile looked = look_at_file(path);
        if (looked.failure == Failure::Directory || looked.failure == Failure::NotRegular)
            return failed(looked.failure);
    }
    const int flags
        = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow == FollowLinks::No ? O_NOFOLLOW : 0);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failed(Failure::Open, errno);
    // Owned before fstat, so that each failure below closes it through `failed`.
    out.fd = FileDescriptor(fd);
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return failed(Failure::Examine, errno);
    if (const Failure f = failure_of_mode(st.st_mode); f != Failure::None)
        return failed(f);
    out.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return out;
}

std::string describe_failure(const OpenedFile& file, const FailureWords& words)
{
    std::string_view text;
    switch (file.failure) {
    case OpenedFile::Failure::None:
        return {};
    case OpenedFile::Failure::Open:
        text = words.open;
        break;
    case OpenedFile::Failure::Examine:
        text = words.examine;
        break;
    case OpenedFile::Failure::Directory:
        text = words.folder;
        break;
    case OpenedFile::Failure::NotRegular:
        text = words.not_regular;
        break;
    }
    std::string out(text);
    // Only the first "{}" is replaced, and text without one is returned unchanged.
    if (const std::size_t at = out.find("{}"); at != std::string::npos)
        out.replace(at, 2, std::system_category().message(file.error));
    return out;
}

ReadResult read_at(int fd, std::uint64_t offset, void* dst, std::size_t n)
{
    ReadResult r;
    auto* out = static_cast<std::uint8_t*>(dst);
    while (r.size < n) {
        // One pread may give less than was asked: for 10000 bytes, a first 4096 leaves 5904 to be
        // read at `offset` + 4096.
        const ssize_t got = ::pread(fd, out + r.size, n - r.size, static_cast<off_t>(offset + r.size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            r.error = errno;
            break;
        }
        if (got == 0)
            break;
        r.size += static_cast<std::size_t>(got);
    }
    return r;
}

namespace {

template <typename Buffer> ReadResult read_file_into(const OpenedFile& file, std::size_t limit, Buffer& out)
{
    // The size when opened is the likely one: the buffer takes it at once, and the file's end is then found
    // with a small read rather than a larger buffer.
    constexpr std::size_t PROBE = 4096;
    // The minimum is taken in 64 bits, before narrowing, so a huge size cannot wrap where size_t
    // is smaller.
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.size, limit)));
    ReadResult total = read_at(file.fd.get(), 0, out.data(), out.size());
    // A buffer left partly empty means the end was reached, so only a full one below the limit is
    // probed. A size of 0 also counts as full and goes on to the probe.
    while (total.error == 0 && total.size == out.size() && total.size < limit) {
        std::uint8_t probe[PROBE];
        const ReadResult more
            = read_at(file.fd.get(), total.size, probe, std::min(PROBE, limit - total.size));
        total.error = more.error;
        if (more.size == 0)
            break;
        // The file grew, or gave no size: room for as much again, up to the limit.
        const std::size_t grown = std::min(limit, std::max(total.size * 2, total.size + PROBE));
        // From 0 bytes this gives 4096, from 1000 it gives 5096 and from 10000 it gives 20000,
        // each capped by the limit. The probed bytes fit, since the probe was held to the same
        // limit.
        out.resize(grown);
        std::copy(probe, probe + more.size, reinterpret_cast<std::uint8_t*>(out.data()) + total.size);
        total.size += more.size;
        if (total.error != 0)
            break;
        const ReadResult rest
            = read_at(file.fd.get(), total.size, out.data() + total.size, out.size() - total.size);
        total.size += rest.size;
        total.error = rest.error;
    }
    // Drops the zero-filled tail that resize made and no read filled.
    out.resize(total.size);
    return total;
}

} // namespace

ReadResult read_file(const OpenedFile& file, std::size_t limit, std::string& out)
{
    return read_file_into(file, limit, out);
}

ReadResult read_file(const OpenedFile& file, std::size_t limit, std::vector<std::uint8_t>& out)
{
    return read_file_into(file, limit, out);
}

} // namespace orro
