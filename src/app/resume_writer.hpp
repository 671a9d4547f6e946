// The resume state's writes (each file flushed to the disk, renamed, the folder flushed) on a thread of their
// own, so that a slow card or share never holds a frame. States handed over while one is being written wait
// as one: the newest replaces any that waits.
#pragma once

#include "audio/resume_state.hpp"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace orro {

class ResumeWriter {
public:
    // Writes one state (see ResumeStore::save with a list's number); raises on a failure.
    using Write = std::function<void(const ResumeState& state, std::uint64_t list_serial)>;

    // Writes through `store`.
    explicit ResumeWriter(ResumeStore store);
    // Writes through `write` (the tests' seam).
    explicit ResumeWriter(Write write);
    // Writes what waits, then ends the thread.
    ~ResumeWriter();
    ResumeWriter(const ResumeWriter&) = delete;
    ResumeWriter& operator=(const ResumeWriter&) = delete;

    // Hands a state over and returns at once (writes it here when no thread could be made). `state.files` is
    // needed only with a list number not handed over before; until that list is written, the writer keeps
    // its files and writes them with the next states of that number.
    void submit(ResumeState state, std::uint64_t list_serial);
    // Returns once every state handed over is written or has failed.
    void flush();

private:
    struct Job {
        ResumeState state;
        std::uint64_t serial = 0;
    };
    void run();
    // On the writing thread, or on the caller's when there is none: writes and reports a failure once.
    void write(Job& job);

    Write write_;
    std::mutex mutex_;
    std::condition_variable wake_; // a job waits, or the writer is to end
    std::condition_variable done_; // a job was written
    std::optional<Job> waiting_;
    bool busy_ = false; // a job is being written
    bool ending_ = false;
    // The files of the newest list until it is written (owned by the writing side).
    std::optional<std::uint64_t> unwritten_serial_;
    std::vector<std::string> unwritten_files_;
    bool failed_ = false; // a failure is written once, until a write works again
    std::thread thread_;
};

} // namespace orro
