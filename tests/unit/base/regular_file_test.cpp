// Opening a regular file without blocking: what each kind of path gives, looked at first or not, and that a
// FIFO with no writer never holds the open; each failure in a reader's words; the bounded reads.
#include "base/regular_file.hpp"
#include "support/files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orro {
namespace {

using Failure = OpenedFile::Failure;

// Five paths, one of each kind, go through the look alone and then through the open in both modes.
// The table holds what the open should give; the look differs from it only for the missing path.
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
    // Looked at without an open: the same kind, a path that cannot be looked at with the look's error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " (looked at only)");
        const OpenedFile looked = look_at_file(c.path);
        // A look opens nothing, so the missing path fails at the examining step: the table's Open
        // is expected as Examine here, with the same ENOENT.
        EXPECT_EQ(looked.failure, c.failure == Failure::Open ? Failure::Examine : c.failure);
        EXPECT_EQ(looked.error, c.error);
        // No descriptor comes back from a look, not even for the regular file.
        EXPECT_FALSE(looked.fd);
        EXPECT_EQ(looked.size, c.failure == Failure::None ? 5u : 0u);
    }
    for (const LookFirst look : { LookFirst::Yes, LookFirst::No }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path + (look == LookFirst::Yes ? " (looked at first)" : " (opened at once)"));
            // Both modes must agree with the table, so the missing path is reported as Open even
            // when it was looked at first.
            OpenedFile opened = open_regular_file(c.path, look);
            EXPECT_EQ(opened.failure, c.failure);
            EXPECT_EQ(opened.error, c.error);
            EXPECT_EQ(static_cast<bool>(opened.fd), c.failure == Failure::None);
            if (c.failure == Failure::None) {
                EXPECT_EQ(opened.size, 5u);
                char buf[8] = {};
                // Asking for 8 bytes gives the 5 in the file, which shows that the descriptor is
                // readable and still stands at the start.
                EXPECT_EQ(::read(opened.fd.get(), buf, sizeof buf), 5);
            }
        }
    }
}

TEST(RegularFileTest, ALinkIsFollowedUnlessRefused)
{
    test::TempDir dir;
    const std::string file = (dir.path() / "a").string();
    test::write_file(file, "12345");
    const std::string link = (dir.path() / "link").string();
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    const std::string to_device = (dir.path() / "device").string();
    ASSERT_EQ(::symlink("/dev/null", to_device.c_str()), 0);

    // The size is that of the file behind the link, 5 bytes, not that of the link itself.
    EXPECT_EQ(look_at_file(link).size, 5u);
    EXPECT_EQ(look_at_file(to_device).failure, Failure::NotRegular);
    EXPECT_EQ(open_regular_file(link).size, 5u);
    EXPECT_EQ(open_regular_file(to_device).failure, Failure::NotRegular);
    for (const std::string& path : { link, to_device }) {
        SCOPED_TRACE(path);
        // With links refused the target no longer matters: the link to a regular file and the one
        // to a device fail alike. ELOOP is the error the system gives when an open that must not
        // follow links meets one.
        const OpenedFile refused = open_regular_file(path, LookFirst::No, FollowLinks::No);
        EXPECT_EQ(refused.failure, Failure::Open);
        EXPECT_EQ(refused.error, ELOOP);
    }
    EXPECT_EQ(open_regular_file(file, LookFirst::No, FollowLinks::No).size, 5u);
}

TEST(RegularFileTest, TheDescriptorClosesWithItsOwnerAndMovesOnce)
{
    test::TempDir dir;
    const std::string file = (dir.path() / "a.mp3").string();
    std::ofstream(file) << "x";
    // The bare number outlives the block, so that it can be probed once its owner is gone.
    int fd = -1;
    {
        OpenedFile opened = open_regular_file(file);
        FileDescriptor moved = std::move(opened.fd);
        // The owner moved from must be left empty, or two destructors would close the same number.
        EXPECT_FALSE(opened.fd);
        fd = moved.get();
        struct stat st { };
        EXPECT_EQ(::fstat(fd, &st), 0);
    }
    struct stat st { };
    errno = 0;
    // Nothing may open a file between the end of the block and this call: the system hands out the
    // lowest free number, so a new open could take this one and fstat would succeed.
    EXPECT_NE(::fstat(fd, &st), 0);
    EXPECT_EQ(errno, EBADF);
}

TEST(RegularFileTest, EachFailureInTheReadersWords)
{
    test::TempDir dir;
    const std::string fifo = (dir.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Filled in by hand, because open_regular_file gives Open for a missing path, and an Examine
    // failure is hard to bring about with real files.
    OpenedFile examine;
    examine.failure = Failure::Examine;
    examine.error = EIO;
    // The system's error text goes where the braces stand; the last two entries have none, as
    // those failures carry no error number.
    const FailureWords own { .open = "cannot open: {}",
        .examine = "cannot examine: {}",
        .folder = "a folder",
        .not_regular = "a pipe or a device" };
    // Copied into a string at once, since a later strerror call may overwrite the text it returned
    // before.
    const std::string enoent = std::strerror(ENOENT);
    const std::string eio = std::strerror(EIO);
    // The default words are the same for a directory and a FIFO; only the caller's own words tell
    // them apart.
    const struct {
        OpenedFile file;
        std::string plain, worded;
    } cases[] = {
        { open_regular_file((dir.path() / "none").string()), enoent, "cannot open: " + enoent },
        { std::move(examine), eio, "cannot examine: " + eio },
        { open_regular_file(dir.path().string()), "not a regular file", "a folder" },
        { open_regular_file(fifo), "not a regular file", "a pipe or a device" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(describe_failure(c.file), c.plain);
        EXPECT_EQ(describe_failure(c.file, own), c.worded);
    }
    // Words without the system's text keep it out; a file that opened has nothing to say.
    EXPECT_EQ(describe_failure(cases[0].file, { .open = "cannot read the file" }), "cannot read the file");
    test::write_file(dir.path() / "a", "x");
    EXPECT_EQ(describe_failure(open_regular_file((dir.path() / "a").string()), own), "");
}

// Limits at, below and above the ten bytes, and zero: a read cut by its limit counts as a success,
// as does one that meets the end first.
TEST(RegularFileTest, AReadStopsAtTheLimitTheEndOrAnError)
{
    test::TempDir dir;
    const std::string path = (dir.path() / "a").string();
    test::write_file(path, "0123456789");
    const struct {
        std::size_t limit;
        std::string expected;
    } cases[] = { { 10, "0123456789" }, { 4, "0123" }, { 11, "0123456789" }, { 0, "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // Old content in the buffer shows that a read replaces it rather than appending, even with
        // a limit of 0, which must leave the text empty.
        std::string text = "old";
        const ReadResult r = read_file(open_regular_file(path), c.limit, text);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.size, c.expected.size());
        EXPECT_EQ(text, c.expected);
    }

    // Where the file ended, at an offset.
    char buf[8] = {};
    const OpenedFile file = open_regular_file(path);
    // From offset 7 of ten bytes only three are left, so the read comes back shorter than the
    // 8-byte buffer without an error.
    const ReadResult tail = read_at(file.fd.get(), 7, buf, sizeof buf);
    EXPECT_EQ(tail.error, 0);
    EXPECT_EQ(std::string(buf, tail.size), "789");
    // An offset beyond the end gives no bytes, just as the end itself does.
    EXPECT_EQ(read_at(file.fd.get(), 20, buf, sizeof buf).size, 0u);

    // A descriptor that cannot be read gives its error, and no bytes.
    const FileDescriptor folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Opening a directory for reading succeeds on its own; it is the read that fails, with EISDIR.
    ASSERT_TRUE(folder);
    const ReadResult failed = read_at(folder.get(), 0, buf, sizeof buf);
    EXPECT_EQ(failed.error, EISDIR);
    EXPECT_EQ(failed.size, 0u);
}

// The size noted at the open may be out of date by the time of the read, so it must neither bound
// the result nor make a shorter file an error.
TEST(RegularFileTest, AFileThatChangesAfterItsOpenIsReadAsItIsNow)
{
    test::TempDir dir;
    const std::string path = (dir.path() / "a").string();
    test::write_file(path, "abc");
    // Grown after the open past the size it had (and past the first small read): read to its end, up to the
    // limit.
    {
        const OpenedFile file = open_regular_file(path);
        const std::string more(10000, 'x');
        // The file is rewritten while its descriptor is open; the size noted at the open is still
        // 3.
        test::write_file(path, "abc" + more);
        std::vector<std::uint8_t> bytes;
        // 3 + 10000 bytes, well under the limit of 1 << 20.
        EXPECT_EQ(read_file(file, 1 << 20, bytes).size, 10003u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc" + more);
        // A second read of the same open file begins at its start again; had it gone on from the
        // end, it would find nothing. The buffer also shrinks from 10003 bytes to the 5000
        // allowed.
        EXPECT_EQ(read_file(file, 5000, bytes).size, 5000u);
        EXPECT_EQ(bytes.size(), 5000u);
    }
    // Shrunk: what is left, without an error.
    {
        const OpenedFile file = open_regular_file(path);
        // The file held 10003 bytes at this open, and now only the first two remain.
        ASSERT_EQ(::truncate(path.c_str(), 2), 0);
        std::string text;
        const ReadResult r = read_file(file, 1 << 20, text);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(text, "ab");
    }
}

} // namespace
} // namespace orro
