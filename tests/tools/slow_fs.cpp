// A read-only view of a folder through FUSE that waits a fixed time in every call, as a network share or a
// slow card would: the live tests and the latency benchmark read a music folder through it.
//
//   slow_fs SOURCE MOUNTPOINT DELAY_US [FUSE options, e.g. -f]
//
// Every call (lookup, attributes, listing, open, read, release) sleeps DELAY_US microseconds before it
// answers. The kernel's caches of names and attributes are turned off, so that each open of a file goes
// through a lookup again. Calls are answered by several threads at once, like a server that has many
// requests in flight. Unmount with `fusermount3 -u MOUNTPOINT`.
//
// With SLOW_FS_HOLD=FILE in the environment, a share that hangs on command: while FILE exists, every read
// of a file whose name begins with "hang" waits (the call does not return until FILE is removed).
#define FUSE_USE_VERSION 35
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string source;
long delay_us = 0;
const char* hold_file = nullptr;

// While the hold file exists, a read of a "hang" file does not return.
void hold_if_asked(const char* path)
{
    if (!hold_file)
        return;
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    if (std::strncmp(name, "hang", 4) != 0)
        return;
    while (::access(hold_file, F_OK) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void wait_a_while()
{
    if (delay_us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
}

std::string real_path(const char* path)
{
    return source + path;
}

void* slow_init(fuse_conn_info*, fuse_config* cfg)
{
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->use_ino = 1;
    return nullptr;
}

int slow_getattr(const char* path, struct stat* st, fuse_file_info*)
{
    wait_a_while();
    return ::lstat(real_path(path).c_str(), st) == 0 ? 0 : -errno;
}

int slow_readlink(const char* path, char* buf, size_t size)
{
    wait_a_while();
    const ssize_t n = ::readlink(real_path(path).c_str(), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

int slow_readdir(
    const char* path, void* buf, fuse_fill_dir_t filler, off_t, fuse_file_info*, fuse_readdir_flags)
{
    wait_a_while();
    DIR* dir = ::opendir(real_path(path).c_str());
    if (!dir)
        return -errno;
    while (const dirent* e = ::readdir(dir)) {
        struct stat st { };
        st.st_ino = e->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(e->d_type));
        if (filler(buf, e->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    ::closedir(dir);
    return 0;
}

int slow_open(const char* path, fuse_file_info* fi)
{
    wait_a_while();
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = ::open(real_path(path).c_str(), fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int slow_read(const char* path, char* buf, size_t size, off_t offset, fuse_file_info* fi)
{
    wait_a_while();
    hold_if_asked(path);
    const ssize_t n = ::pread(static_cast<int>(fi->fh), buf, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int slow_release(const char*, fuse_file_info* fi)
{
    wait_a_while();
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int slow_statfs(const char* path, struct statvfs* st)
{
    wait_a_while();
    return ::statvfs(real_path(path).c_str(), st) == 0 ? 0 : -errno;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT DELAY_US [FUSE options]\n", argv[0]);
        return 2;
    }
    char* real = ::realpath(argv[1], nullptr);
    if (!real) {
        std::perror(argv[1]);
        return 2;
    }
    source = real;
    std::free(real);
    delay_us = std::strtol(argv[3], nullptr, 10);
    hold_file = std::getenv("SLOW_FS_HOLD");

    fuse_operations ops {};
    ops.init = slow_init;
    ops.getattr = slow_getattr;
    ops.readlink = slow_readlink;
    ops.readdir = slow_readdir;
    ops.open = slow_open;
    ops.read = slow_read;
    ops.release = slow_release;
    ops.statfs = slow_statfs;

    std::vector<char*> args { argv[0], argv[2] };
    for (int i = 4; i < argc; ++i)
        args.push_back(argv[i]);
    static char ro[] = "-oro,default_permissions";
    args.push_back(ro);
    return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
