// The saved state: written and read back whole, every damaged, foreign or odd file refused with a reason,
// and a writer killed at any moment leaving the last complete state.
#include "audio/resume_state.hpp"
#include "support/files.hpp"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orro {
namespace {

// Index 2 is the last of the three files. The kill test depends on that: its check that index + 1
// equals the list size must also hold for this state, in case a writer dies before its first save.
ResumeState sample_state()
{
    ResumeState s;
    // Names that are hard to store: a raw newline, a literal "%20" that must not come back as a
    // space, two-byte UTF-8 letters and a DEL byte.
    s.files = { "/music/01 One.mp3", "/music/a\nb%20c.mp3", "/music/\xC3\xA9t\xC3\xA9\x7F.mp3" };
    s.index = 2;
    s.position_ms = 61234;
    s.playing = true;
    s.volume = 35;
    s.shuffle = true;
    s.repeat = Repeat::All;
    return s;
}

void write_all(const std::filesystem::path& p, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the caller loads it.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename());
    // directory_iterator gives entries in no particular order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ResumeStoreTest, RoundTripsAndKeepsOnlyTheListItNames)
{
    test::TempDir tmp;
    ResumeStore store(tmp / "orro");
    std::string why;
    EXPECT_EQ(store.load(why), std::nullopt);
    EXPECT_EQ(why, "there is none");

    const ResumeState s = sample_state();
    store.save(s);
    EXPECT_EQ(store.load(why), s) << why;
    EXPECT_EQ(files_in(store.dir()).size(), 2U) << "the state and its list";

    // A new position alone leaves the list file as it is; a new list replaces it.
    ResumeState moved = s;
    moved.position_ms = 99000;
    moved.playing = false;
    moved.repeat = Repeat::One;
    store.save(moved);
    // A new store on the same folder has nothing in memory, so what it returns must come from
    // disk.
    EXPECT_EQ(ResumeStore(store.dir()).load(why), moved);
    ResumeState other = moved;
    other.files.push_back("/music/04.mp3");
    store.save(other);
    EXPECT_EQ(ResumeStore(store.dir()).load(why), other);
    EXPECT_EQ(files_in(store.dir()).size(), 2U) << "the old list is removed";

    // "100%" ends in a bare percent sign, which would read as an unfinished escape if escape() let
    // it through.
    for (const std::string& path : { std::string("plain"), std::string("%%\n\r\t\x01"), std::string("100%") })
        EXPECT_EQ(ResumeStore::unescape(ResumeStore::escape(path)), path);
    // Refused in turn: an escape with one digit, one whose digits are not hex, and a raw control
    // character, which escape() would have encoded.
    EXPECT_EQ(ResumeStore::unescape("%4"), std::nullopt);
    EXPECT_EQ(ResumeStore::unescape("%zz"), std::nullopt);
    EXPECT_EQ(ResumeStore::unescape("a\tb"), std::nullopt);
}

TEST(ResumeStoreTest, RefusesEveryDamagedOrOddFileWithAReason)
{
    test::TempDir tmp;
    const std::filesystem::path dir = tmp / "orro";
    ResumeStore(dir).save(sample_state());
    const std::filesystem::path state = dir / "state";
    std::filesystem::path list;
    for (const auto& name : files_in(dir))
        if (name.string().starts_with("list-"))
            list = dir / name;
    const std::string good_state = test::read_file(state);
    const std::string good_list = test::read_file(list);
    std::string why;

    // Cut short at every length, and every byte changed: refused each time.
    for (const auto& [file, good] : { std::pair { state, good_state }, std::pair { list, good_list } }) {
        // Starts at 0, so the empty file is covered, and stops one byte short of the whole file.
        for (std::size_t n = 0; n < good.size(); ++n) {
            write_all(file, good.substr(0, n));
            ASSERT_EQ(ResumeStore(dir).load(why), std::nullopt) << file << " cut at " << n;
            EXPECT_FALSE(why.empty());
        }
        for (std::size_t i = 0; i < good.size(); ++i) {
            std::string bad = good;
            // Flipping one bit always gives a different byte, often a plausible one: '0' (0x30)
            // becomes '4' (0x34), still a digit. Refusing bad syntax alone would not pass this.
            bad[i] = static_cast<char>(bad[i] ^ 0x04);
            write_all(file, bad);
            ASSERT_EQ(ResumeStore(dir).load(why), std::nullopt) << file << " byte " << i;
            EXPECT_FALSE(why.empty());
        }
        // Put back before the other file is damaged, so each refusal has a single cause.
        write_all(file, good);
    }
    ASSERT_TRUE(ResumeStore(dir).load(why)) << why;

    struct Case {
        const char* name;
        // An ASSERT that fails in here returns from the lambda only, and the loop below still goes
        // on to load.
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        { "huge", [&] { write_all(state, good_state + std::string(MAX_STATE_BYTES, '\n')); }, "more than" },
        { "a FIFO",
            [&] {
                std::filesystem::remove(state);
                // Opening a FIFO for reading normally waits for a writer, and there is none, so a
                // load that simply opened it would hang. mkfifo also fails on an existing name,
                // hence the remove first.
                ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0);
            },
            "not a regular file" },
        { "a folder",
            [&] {
                std::filesystem::remove(state);
                std::filesystem::create_directory(state);
            },
            "not a regular file" },
        { "a link elsewhere",
            [&] {
                // The target holds a good state, so only the link itself can be the reason for
                // refusal.
                write_all(tmp / "elsewhere", good_state);
                std::filesystem::remove(state);
                std::filesystem::create_symlink(tmp / "elsewhere", state);
            },
            "link" },
        { "its list missing", [&] { std::filesystem::remove(list); }, "cannot be read" },
        { "its list a FIFO",
            [&] {
                std::filesystem::remove(list);
                ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
            },
            "not a regular file" },
        { "its list changed", [&] { write_all(list, good_list + "/music/extra.mp3\n"); }, "changed" },
        { "empty", [&] { write_all(state, ""); }, "cut short" },
        { "binary", [&] { write_all(state, std::string("\0\xFF\n", 3)); }, "cut short" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        // The cases use the list path found at the top, so they rely on saving the same files
        // again giving the same list name.
        ResumeStore(dir).save(sample_state());
        c.make();
        EXPECT_EQ(ResumeStore(dir).load(why), std::nullopt);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // A state saved over it is read back.
        std::filesystem::remove_all(state);
        // Only the state was cleared. A missing, changed or FIFO list is still as the case left
        // it, so this save has to put the list right too, even though its contents are not new.
        ResumeStore(dir).save(sample_state());
        EXPECT_EQ(ResumeStore(dir).load(why), sample_state()) << why;
    }
}

TEST(ResumeStoreTest, AWriterKilledAtAnyMomentLeavesTheLastCompleteState)
{
    test::TempDir tmp;
    const std::filesystem::path dir = tmp / "orro";
    // A complete state exists before the first fork, so every load below must succeed, even if the
    // child is killed before saving anything.
    ResumeStore(dir).save(sample_state());
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay_us(0, 20000);
    // The folder is not reset between rounds: each writer starts on whatever the previous kill
    // left behind.
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves this block. It loops until killed or ends by _exit, so it runs
        // neither the checks below nor the destructor of tmp, which belongs to the parent.
        if (child == 0) {
            // Saves states whose list grows and whose position counts up, as fast as it can.
            ResumeStore store(dir);
            ResumeState s = sample_state();
            for (std::uint64_t i = 0;; ++i) {
                s.position_ms = i;
                // One save in three brings a new list (i = 0, 3, 6) and the two after it change
                // only the position, so kills can land in either kind of save.
                if (i % 3 == 0)
                    s.files.push_back("/music/" + std::to_string(i) + ".mp3");
                s.index = s.files.size() - 1;
                try {
                    store.save(s);
                } catch (...) {
                    ::_exit(2);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that caught an exception ends with _exit(2), which is not a signal, so a failing
        // save is not mistaken for a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed by itself, status " << status;
        std::string why;
        const std::optional<ResumeState> got = ResumeStore(dir).load(why);
        ASSERT_TRUE(got) << "round " << round << ": " << why;
        // Whatever was saved last is whole: its track is the last of its list, as every save wrote it.
        EXPECT_EQ(got->index + 1, got->files.size());
        // Writers only append, so the first file stays the same through all the rounds.
        EXPECT_EQ(got->files.front(), sample_state().files.front());
    }
}

} // namespace
} // namespace orro
