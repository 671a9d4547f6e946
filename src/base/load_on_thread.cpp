#include "base/load_on_thread.hpp"

#include <cstddef>
#include <pthread.h>
#include <sched.h>

namespace orro {
namespace {

struct Start {
    std::function<void()> body;
    cpu_set_t allowed {}; // where the process may run
    bool widen = false;
};

void* run_start(void* arg)
{
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    // Begun beside its caller, the thread may go anywhere from now on.
    if (start->widen)
        (void)sched_setaffinity(0, sizeof start->allowed, &start->allowed);
    start->body();
    return nullptr;
}

} // namespace

bool start_detached(std::function<void()> body)
{
    auto start = std::make_unique<Start>();
    start->body = std::move(body);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    (void)pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The caller waits for the work at once: begun on the caller's own processor, the thread runs as soon as
    // the caller sleeps, where a new thread on an idle processor may wait milliseconds for it to wake.
    const int cpu = sched_getcpu();
    if (cpu >= 0 && sched_getaffinity(0, sizeof start->allowed, &start->allowed) == 0) {
        cpu_set_t here;
        CPU_ZERO(&here);
        CPU_SET(static_cast<std::size_t>(cpu), &here);
        start->widen = pthread_attr_setaffinity_np(&attr, sizeof here, &here) == 0;
    }
    pthread_t thread;
    const int made = pthread_create(&thread, &attr, run_start, start.get());
    (void)pthread_attr_destroy(&attr);
    if (made != 0)
        return false;
    (void)start.release();
    return true;
}

} // namespace orro
