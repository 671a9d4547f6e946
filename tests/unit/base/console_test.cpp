// The program's own output lines: names are escaped so that they cannot forge lines or drive a terminal, and
// a line that the output cannot take now is dropped instead of stopping the program.
#include "base/console.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace orro {
namespace {

TEST(ConsoleTest, ControlCharactersAreEscaped)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        { "plain/path name.mp3", "plain/path name.mp3" },
        { "a\nNo audio output: FORGED", "a\\nNo audio output: FORGED" },
        { "\x1b[2Jcleared\r\t", "\\x1B[2Jcleared\\r\\t" },
        { std::string("nul\0del\x7f", 8), "nul\\x00del\\x7F" },
        { "back\\slash stays", "back\\slash stays" },
        { "Sigur R\xc3\xb3s \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5",
            "Sigur R\xc3\xb3s \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5" },
        { "c1 \xc2\x9b"
          "31m csi",
            "c1 \\xC2\\x9B31m csi" }, // U+009B, the one-character CSI
        { "c1 ends \xc2\x80 \xc2\x9f", "c1 ends \\xC2\\x80 \\xC2\\x9F" }, // the first and last C1 controls
        { "nbsp \xc2\xa0 kept", "nbsp \xc2\xa0 kept" },
        { "bad \xff\xc3 utf8 \xe6\x97", "bad \\xFF\\xC3 utf8 \\xE6\\x97" },
        { "overlong \xc0\x8a surrogate \xed\xa0\x80", "overlong \\xC0\\x8A surrogate \\xED\\xA0\\x80" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(escape_controls(c.in), c.out);
}

// Standard output pointed at a pipe for a scope; the read end stays open unless closed.
class StdoutPipe {
public:
    StdoutPipe()
    {
        EXPECT_EQ(::pipe(fds_), 0);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(fds_[1], STDOUT_FILENO);
    }
    ~StdoutPipe()
    {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        ::close(fds_[1]);
        if (fds_[0] >= 0)
            ::close(fds_[0]);
    }
    StdoutPipe(const StdoutPipe&) = delete;
    StdoutPipe& operator=(const StdoutPipe&) = delete;

    void close_reader()
    {
        ::close(fds_[0]);
        fds_[0] = -1;
    }
    // Everything waiting in the pipe.
    std::string drain()
    {
        const int flags = ::fcntl(fds_[0], F_GETFL);
        ::fcntl(fds_[0], F_SETFL, flags | O_NONBLOCK);
        std::string out;
        char buf[4096];
        for (ssize_t n; (n = ::read(fds_[0], buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<std::size_t>(n));
        return out;
    }

private:
    int fds_[2] { -1, -1 };
    int saved_ = -1;
};

TEST(ConsoleTest, AFullPipeThatNobodyReadsLosesLinesButNeverBlocks)
{
    StdoutPipe out;
    const auto start = std::chrono::steady_clock::now();
    // Far more than a pipe holds (64 KiB): a blocking write would hang here for ever.
    const std::string line = "Error loading track " + std::string(200, 'x') + ": unreadable";
    for (int i = 0; i < 2000; ++i)
        print_line(line);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const std::string held = out.drain();
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held.size() % (line.size() + 1), 0u) << "only whole lines reach the pipe";
    EXPECT_EQ(held.substr(0, line.size() + 1), line + "\n");
    // Once it is read again, lines get through.
    print_line("after");
    EXPECT_EQ(out.drain(), "after\n");
}

TEST(ConsoleTest, AClosedPipeDoesNotEndTheProgram)
{
    ignore_sigpipe();
    StdoutPipe out;
    out.close_reader();
    print_line("nobody reads this"); // would end the program by SIGPIPE
    SUCCEED();
}

TEST(ConsoleTest, ALongLineIsCutOnACharacterBoundary)
{
    StdoutPipe out;
    std::string long_line;
    while (long_line.size() < 2 * MAX_LINE_BYTES)
        long_line += "\xc3\xa9"; // é
    print_line(long_line);
    const std::string held = out.drain();
    ASSERT_LE(held.size(), MAX_LINE_BYTES);
    EXPECT_EQ(held.back(), '\n');
    EXPECT_EQ(held.size() % 2, 1u) << "whole two-byte characters and the newline";
}

} // namespace
} // namespace orro
