#include "base/regular_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orro {

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& o) noexcept
{
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

OpenedFile open_regular_file(const std::string& path, LookFirst look)
{
    using Failure = OpenedFile::Failure;
    OpenedFile out;
    const auto failed = [&](Failure f, int err = 0) {
        out.fd = FileDescriptor();
        out.failure = f;
        out.error = err;
        return std::move(out);
    };
    struct stat st { };
    if (look == LookFirst::Yes && ::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return failed(Failure::Directory);
        if (!S_ISREG(st.st_mode))
            return failed(Failure::NotRegular);
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failed(Failure::Open, errno);
    out.fd = FileDescriptor(fd);
    if (::fstat(fd, &st) != 0)
        return failed(Failure::Examine, errno);
    if (S_ISDIR(st.st_mode))
        return failed(Failure::Directory);
    if (!S_ISREG(st.st_mode))
        return failed(Failure::NotRegular);
    out.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return out;
}

} // namespace orro
