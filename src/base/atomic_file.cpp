/*
 * Collects bytes in a temporary file and swaps it in by a rename. The constructor opens it, write
 * appends as often as needed, and commit comes once, last. fd_ links them: while it is not
 * negative, the destructor closes and unlinks the temporary; at -1 it leaves everything alone.
 */
#include "base/atomic_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace orro {

namespace {

[[noreturn]] void throw_errno(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

} // namespace

AtomicFile::AtomicFile(std::filesystem::path dir, std::string name)
    : dir_(std::move(dir))
    , target_(dir_ / name)
    , temporary_(dir_ / (name + ".tmp"))
{
    ::unlink(temporary_.c_str());
    // O_EXCL needs the name to be free, hence the unlink before it.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        throw_errno(errno, "cannot create " + temporary_.string());
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

void AtomicFile::write(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so ENOSPC is reported in its place.
        if (put <= 0)
            throw_errno(put < 0 ? errno : ENOSPC, "cannot write " + temporary_.string());
        done += static_cast<std::size_t>(put);
    }
}

void AtomicFile::commit()
{
    if (::fsync(fd_) != 0)
        throw_errno(errno, "cannot write " + temporary_.string());
    const int fd = fd_;
    // Given up before the close, so that the destructor cannot close the same number again; the
    // failure paths below therefore unlink the temporary themselves.
    fd_ = -1;
    if (::close(fd) != 0) {
        // Kept because unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary_.c_str());
        throw_errno(error, "cannot write " + temporary_.string());
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        throw_errno(error, "cannot rename " + temporary_.string());
    }
    // The new file is already in place, so a failure from here on raises nothing.
    const int dir_fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
}

void write_file_atomically(const std::filesystem::path& dir, const std::string& name, std::string_view bytes)
{
    AtomicFile file(dir, name);
    file.write(bytes);
    file.commit();
}

} // namespace orro
