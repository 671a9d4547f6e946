// The resume state's writer: a write never holds the thread that hands the state over, states that wait are
// written as the newest one, a list's files go with its states until the list is written, and what waits
// at the end is written before the writer goes.
#include "app/resume_writer.hpp"
#include "support/files.hpp"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orro {
namespace {

// A write that records what it was given and, while held, waits (at most a few seconds, so that a writer
// that writes on the caller's thread fails the test rather than hangs it).
class Recorder {
public:
    ResumeWriter::Write write()
    {
        return [this](const ResumeState& state, std::uint64_t serial) {
            std::unique_lock lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(5), [this] { return !held_; });
            writes.push_back({ state.position_ms, serial, state.files, std::this_thread::get_id() });
            if (fail_next_) {
                fail_next_ = false;
                throw std::runtime_error("the disk is full");
            }
        };
    }
    void hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
        entered_ = false;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Waits until a write has begun (and is held).
    bool wait_entered()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return entered_; });
    }
    void fail_next() { fail_next_ = true; }

    struct Written {
        std::uint64_t position_ms;
        std::uint64_t serial;
        std::vector<std::string> files;
        std::thread::id thread;
    };
    std::vector<Written> writes;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool entered_ = false;
    bool fail_next_ = false;
};

ResumeState state_at(std::uint64_t position_ms, std::vector<std::string> files = {})
{
    ResumeState s;
    s.files = std::move(files);
    s.position_ms = position_ms;
    return s;
}

TEST(ResumeWriterTest, AHeldWriteHoldsNoCallerAndTheNewestWaitingStateIsWrittenWithItsListsFiles)
{
    Recorder disk;
    ResumeWriter writer(disk.write());
    disk.hold();
    writer.submit(state_at(1, { "a.mp3" }), 1);
    ASSERT_TRUE(disk.wait_entered());
    // While the first write is held, a new list and then a later state of it come: the caller goes on.
    writer.submit(state_at(2, { "b.mp3", "c.mp3" }), 2);
    writer.submit(state_at(3), 2);
    disk.release();
    writer.flush();
    ASSERT_EQ(disk.writes.size(), 2u) << "the state that waited was replaced by the newer one";
    EXPECT_NE(disk.writes[0].thread, std::this_thread::get_id()) << "written on a thread of its own";
    EXPECT_EQ(disk.writes[1].position_ms, 3u);
    EXPECT_EQ(disk.writes[1].serial, 2u);
    EXPECT_EQ(disk.writes[1].files, (std::vector<std::string> { "b.mp3", "c.mp3" }))
        << "the newest state carries the list that the one it replaced brought";
}

TEST(ResumeWriterTest, AFailedWriteIsToldOnceAndItsListGoesWithTheNextState)
{
    Recorder disk;
    ResumeWriter writer(disk.write());
    testing::internal::CaptureStdout();
    disk.fail_next();
    writer.submit(state_at(1, { "a.mp3" }), 7);
    writer.flush();
    disk.fail_next();
    writer.submit(state_at(2), 7);
    writer.flush();
    writer.submit(state_at(3), 7);
    writer.flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot save the state: the disk is full\n");
    ASSERT_EQ(disk.writes.size(), 3u);
    EXPECT_EQ(disk.writes[1].files, std::vector<std::string> { "a.mp3" }) << "the list is written again";
    EXPECT_EQ(disk.writes[2].files, std::vector<std::string> { "a.mp3" });
    writer.submit(state_at(4), 7);
    writer.flush();
    EXPECT_TRUE(disk.writes[3].files.empty()) << "once written, the list is not handed over again";
}

TEST(ResumeWriterTest, WhatWaitsWhenTheWriterGoesIsWritten)
{
    Recorder disk;
    {
        ResumeWriter writer(disk.write());
        disk.hold();
        writer.submit(state_at(1, { "a.mp3" }), 1);
        ASSERT_TRUE(disk.wait_entered());
        writer.submit(state_at(9), 1);
        disk.release();
    }
    ASSERT_EQ(disk.writes.size(), 2u);
    EXPECT_EQ(disk.writes[1].position_ms, 9u);
}

TEST(ResumeWriterTest, StatesReachTheStoreAsWritten)
{
    const test::TempDir dir;
    {
        ResumeWriter writer { ResumeStore(dir / "orro") };
        writer.submit(state_at(1500, { "/music/a.mp3", "/music/b.mp3" }), 1);
        writer.submit(state_at(2500), 1);
        writer.flush();
        std::string why;
        const auto saved = ResumeStore(dir / "orro").load(why);
        ASSERT_TRUE(saved) << why;
        EXPECT_EQ(saved->position_ms, 2500u);
        EXPECT_EQ(saved->files, (std::vector<std::string> { "/music/a.mp3", "/music/b.mp3" }));
    }
}

} // namespace
} // namespace orro
