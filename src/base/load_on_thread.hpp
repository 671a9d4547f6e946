// Work on a file whose reads may hang (a share that does not answer), run on a thread of its own: the caller
// waits for it a short time and, when it takes longer, goes on and takes the result later. The thread is
// detached and shares its state with the object, so that nothing ever waits for it: dropping the object, or
// the work, leaves a hanging read to come back (its result then freed on its own thread) or to end with the
// process. A program that ends while such work is out (works_out() > 0) ends without its usual clean-up, as
// a library's statics may still be in use on that thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orro {

// How many pieces of work of every LoadOnThread are on their threads now, their results taken or not.
inline std::atomic<int>& works_out_count()
{
    static std::atomic<int> count { 0 };
    return count;
}
inline int works_out()
{
    return works_out_count().load();
}

// Runs `body` on a detached thread of its own, begun on the caller's processor so that it runs at once when
// the caller waits for it; false when no thread can be made.
bool start_detached(std::function<void()> body);

// One piece of work at a time: a later start supersedes a pending one, whose result is then dropped (on its
// own thread, when it comes back). All calls come from one thread.
template <class Result> class LoadOnThread {
public:
    // Runs `work` on a thread of its own in place of any earlier work and waits up to `wait` for it: true
    // when it came back within the wait (take() gives its result then). Where no thread can be made, the
    // work is done here.
    bool start(std::function<Result()> work, std::chrono::milliseconds wait)
    {
        auto job = std::make_shared<Job>();
        job_ = job;
        ++*running_;
        ++works_out_count();
        if (!start_detached(
                [job, running = running_, work]() mutable { run(std::move(job), running, work); })) {
            run(job, running_, work);
            return true;
        }
        std::unique_lock<std::mutex> lock(job->mutex);
        return job->came_back.wait_for(lock, wait, [&] { return job->done; });
    }

    // Work started and its result not taken yet.
    bool pending() const { return job_ != nullptr; }
    // The pending work has come back: take() gives its result.
    bool ready() const
    {
        if (!job_)
            return false;
        const std::lock_guard<std::mutex> lock(job_->mutex);
        return job_->done;
    }
    // Waits up to `wait` for the pending work: whether it has come back.
    bool wait(std::chrono::milliseconds wait)
    {
        if (!job_)
            return false;
        std::unique_lock<std::mutex> lock(job_->mutex);
        return job_->came_back.wait_for(lock, wait, [&] { return job_->done; });
    }
    // Work of this object still on its thread, also work superseded or dropped.
    int running() const { return running_->load(); }

    // The result once the work has come back (its exception raised here), else nothing.
    std::optional<Result> take()
    {
        if (!job_)
            return std::nullopt;
        std::unique_lock<std::mutex> lock(job_->mutex);
        if (!job_->done)
            return std::nullopt;
        std::optional<Result> result = std::move(job_->result);
        const std::exception_ptr failure = job_->failure;
        lock.unlock();
        job_.reset();
        if (failure)
            std::rethrow_exception(failure);
        return result;
    }

    // The pending work's result is not wanted.
    void drop() { job_.reset(); }

private:
    struct Job {
        std::mutex mutex;
        std::condition_variable came_back;
        bool done = false;
        std::optional<Result> result;
        std::exception_ptr failure;
    };

    static void run(std::shared_ptr<Job> job, const std::shared_ptr<std::atomic<int>>& running,
        const std::function<Result()>& work)
    {
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(job->mutex);
            job->result = std::move(result);
            job->failure = failure;
            job->done = true;
            job->came_back.notify_all();
        }
        // A result nobody wants any more is freed here, before the work counts as back.
        job.reset();
        --*running;
        --works_out_count();
    }

    std::shared_ptr<Job> job_;
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace orro
