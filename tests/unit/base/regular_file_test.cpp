// Opening a regular file without blocking: what each kind of path gives, looked at first or not, and that a
// FIFO with no writer never holds the open.
#include "base/regular_file.hpp"
#include "support/files.hpp"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orro {
namespace {

using Failure = OpenedFile::Failure;

TEST(RegularFileTest, EachKindOfPathLookedAtFirstOrNot)
{
    test::TempDir dir;
    const std::string file = (dir.path() / "a.mp3").string();
    std::ofstream(file, std::ios::binary) << "12345";
    const std::string fifo = (dir.path() / "pipe.mp3").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = (dir.path() / "none.mp3").string();

    struct Case {
        std::string path;
        Failure failure;
        int error;
    };
    const Case cases[] = {
        { file, Failure::None, 0 },
        { missing, Failure::Open, ENOENT },
        { dir.path().string(), Failure::Directory, 0 },
        { fifo, Failure::NotRegular, 0 }, // opened without a writer, it would block for ever
        { "/dev/null", Failure::NotRegular, 0 },
    };
    for (const LookFirst look : { LookFirst::Yes, LookFirst::No }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path + (look == LookFirst::Yes ? " (looked at first)" : " (opened at once)"));
            OpenedFile opened = open_regular_file(c.path, look);
            EXPECT_EQ(opened.failure, c.failure);
            EXPECT_EQ(opened.error, c.error);
            EXPECT_EQ(static_cast<bool>(opened.fd), c.failure == Failure::None);
            if (c.failure == Failure::None) {
                EXPECT_EQ(opened.size, 5u);
                char buf[8] = {};
                EXPECT_EQ(::read(opened.fd.get(), buf, sizeof buf), 5);
            }
        }
    }
}

TEST(RegularFileTest, TheDescriptorClosesWithItsOwnerAndMovesOnce)
{
    test::TempDir dir;
    const std::string file = (dir.path() / "a.mp3").string();
    std::ofstream(file) << "x";
    int fd = -1;
    {
        OpenedFile opened = open_regular_file(file);
        FileDescriptor moved = std::move(opened.fd);
        EXPECT_FALSE(opened.fd);
        fd = moved.get();
        struct stat st { };
        EXPECT_EQ(::fstat(fd, &st), 0);
    }
    struct stat st { };
    errno = 0;
    EXPECT_NE(::fstat(fd, &st), 0);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
} // namespace orro
