#include "app/resume_writer.hpp"

#include "base/console.hpp"

#include <exception>
#include <system_error>
#include <utility>

namespace orro {

ResumeWriter::ResumeWriter(ResumeStore store)
    : ResumeWriter([store = std::move(store)](
                       const ResumeState& state, std::uint64_t serial) mutable { store.save(state, serial); })
{
}

ResumeWriter::ResumeWriter(Write write)
    : write_(std::move(write))
{
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread: each state is written when it is handed over, as on a thread that never waits.
    }
}

ResumeWriter::~ResumeWriter()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ResumeWriter::submit(ResumeState state, std::uint64_t list_serial)
{
    Job job { std::move(state), list_serial };
    if (!thread_.joinable()) {
        write(job);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // A newer state of the same list that waits in place of one that brought the list's files takes them.
        if (waiting_ && waiting_->serial == list_serial && job.state.files.empty())
            job.state.files = std::move(waiting_->state.files);
        waiting_ = std::move(job);
    }
    wake_.notify_one();
}

void ResumeWriter::flush()
{
    if (!thread_.joinable())
        return;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !waiting_ && !busy_; });
}

void ResumeWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return waiting_ || ending_; });
        if (!waiting_)
            return; // ending, and nothing waits
        Job job = std::move(*waiting_);
        waiting_.reset();
        busy_ = true;
        lock.unlock();
        write(job);
        lock.lock();
        busy_ = false;
        done_.notify_all();
    }
}

void ResumeWriter::write(Job& job)
{
    if (!job.state.files.empty() || unwritten_serial_ != job.serial) {
        unwritten_serial_ = job.serial;
        unwritten_files_ = std::move(job.state.files);
    }
    // The list's files go with every state of the list until one is written: a failed write of the list
    // is made again with the next state.
    job.state.files = std::move(unwritten_files_);
    try {
        write_(job.state, job.serial);
        failed_ = false;
        unwritten_files_.clear();
        unwritten_files_.shrink_to_fit();
    } catch (const std::exception& e) {
        unwritten_files_ = std::move(job.state.files);
        if (!failed_)
            print_line(std::string("Cannot save the state: ") + e.what());
        failed_ = true;
    }
}

} // namespace orro
