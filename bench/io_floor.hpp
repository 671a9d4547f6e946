// The I/O floor that the scan benchmarks measure the scan against: each file's first 64 KiB and last 128
// bytes read, by `threads` threads taking the files in order from a shared counter, as the scan does.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orro::bench {

// `path_of(i)` names the i-th of `count` files; returns the bytes read.
template <class PathOf>
std::size_t read_heads_and_tails(std::size_t count, const PathOf& path_of, unsigned threads)
{
    std::atomic<std::size_t> next { 0 };
    std::atomic<std::size_t> total { 0 };
    const auto work = [&] {
        std::vector<char> head(64 * 1024);
        char tail[128];
        std::size_t bytes = 0;
        for (std::size_t i = next++; i < count; i = next++) {
            decltype(auto) path = path_of(i);
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st { };
            ::fstat(fd, &st);
            const ssize_t a = ::pread(fd, head.data(), head.size(), 0);
            const ssize_t b = ::pread(fd, tail, sizeof tail, std::max<off_t>(0, st.st_size - 128));
            bytes += static_cast<std::size_t>(std::max<ssize_t>(a, 0) + std::max<ssize_t>(b, 0));
            ::close(fd);
        }
        total += bytes;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return total;
}

} // namespace orro::bench
