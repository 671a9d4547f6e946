/*
 * Runs one thread that compares the music folder with the newest records and hands what changed to
 * the frame loop. request() and save_current() only set a flag under the mutex and wake the
 * thread; run() takes the flags and works with the mutex released. A result travels through
 * `found_` and `found_ready_` to update(), which has the view prepare at once and show the records
 * when it can. `held_` is touched by the frame loop alone and keeps replaced records alive while
 * the view uses them.
 */
#include "app/library_refresh.hpp"

#include "base/console.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

namespace orro {

LibraryRefresh::LibraryRefresh(
    std::string music_dir, LibraryOptions options, Records current, LibraryView& view, Save save)
    : music_dir_(std::move(music_dir))
    , options_(std::move(options))
    , view_(view)
    , save_(std::move(save))
    , base_(current)
{
    held_.push_back(std::move(current));
    // Started last, when the members that run() reads are set up.
    thread_ = std::thread([this] { run(); });
}

LibraryRefresh::~LibraryRefresh()
{
    stop(std::chrono::milliseconds::max());
}

void LibraryRefresh::request()
{
    {
        const std::lock_guard lock(mutex_);
        look_asked_ = true;
    }
    wake_.notify_one();
}

void LibraryRefresh::save_current()
{
    {
        const std::lock_guard lock(mutex_);
        save_asked_ = true;
    }
    wake_.notify_one();
}

bool LibraryRefresh::busy() const
{
    const std::lock_guard lock(mutex_);
    return working_ || look_asked_ || save_asked_;
}

void LibraryRefresh::update()
{
    // The flag is read without the mutex, so a frame with nothing new takes no lock. A newer
    // result replaces one still in `waiting_`, which is then never shown.
    if (found_ready_.load(std::memory_order_acquire)) {
        {
            const std::lock_guard lock(mutex_);
            waiting_ = std::move(found_);
            found_ready_.store(false, std::memory_order_relaxed);
        }
        view_.prepare(*waiting_);
    }
    if (!waiting_ || !view_.can_show_new())
        return;
    view_.show(*waiting_);
    // The records shown before stay while something points into them; the newest always stays.
    std::erase_if(held_, [this](const Records& r) { return !view_.uses(*r); });
    // Added after the sweep, so uses() is not asked about the newest records. The move leaves
    // `waiting_` null, which keeps the next update() from showing them again.
    held_.push_back(std::move(waiting_));
}

bool LibraryRefresh::stop(std::chrono::milliseconds wait)
{
    {
        std::unique_lock lock(mutex_);
        // A call after the thread was joined, such as the destructor's after a successful stop(),
        // ends here.
        if (!thread_.joinable())
            return true;
        quit_ = true;
        progress_.stop = true;
        wake_.notify_one();
        // wait_for adds the duration to the current time, which the largest value could overflow,
        // so that value waits without a deadline.
        if (wait == std::chrono::milliseconds::max())
            ended_signal_.wait(lock, [this] { return ended_; });
        else if (!ended_signal_.wait_for(lock, wait, [this] { return ended_; }))
            return false;
    }
    thread_.join();
    return true;
}

void LibraryRefresh::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || look_asked_ || save_asked_; });
        // At the end a look asked for is dropped, but records not yet written are written: a close right
        // after a scan keeps what the scan read (a write to the local cache folder takes moments).
        if (quit_ && !save_asked_)
            break;
        // The flags are cleared before the work, so a request made during a look sets its flag
        // again and gets one more round.
        const bool looks = !quit_ && std::exchange(look_asked_, false);
        const bool saves = std::exchange(save_asked_, false);
        working_ = true;
        const Records base = base_;
        lock.unlock();
        try {
            if (saves && save_)
                save_(*base);
            if (looks)
                look();
        } catch (const std::exception& e) {
            // Only a failure outside the folder's data (no memory, no thread) gets here: the records stand.
            print_line(std::string("Cannot look at the music folder again: ") + e.what());
        }
        lock.lock();
        working_ = false;
    }
    ended_ = true;
    ended_signal_.notify_all();
}

void LibraryRefresh::look()
{
    Records base;
    {
        const std::lock_guard lock(mutex_);
        base = base_;
    }
    LibraryLook found;
    try {
        found = look_again(music_dir_, *base, options_, &progress_);
    } catch (const std::filesystem::filesystem_error& e) {
        print_line("Cannot read the music folder " + music_dir_ + ": " + e.code().message()
            + "; its tracks stay as they were");
        return;
    }
    // A look cut short may not have covered the whole folder, so it is dropped before it can be
    // saved or become the base.
    if (progress_.stop.load())
        return;
    if (!found.changed && !found.restamped)
        return;
    auto records = std::make_shared<const LibraryRecords>(std::move(found.records));
    // Written before the mutex is taken, so a slow write does not hold up update().
    if (save_)
        save_(*records);
    const std::lock_guard lock(mutex_);
    // Records that were only restamped become the base for the next look too, but are not handed
    // on, so the lists are not rebuilt for them.
    base_ = records;
    if (found.changed) {
        found_ = std::move(records);
        found_ready_.store(true, std::memory_order_release);
    }
}

void AppLibraryView::prepare(const LibraryRecords& records)
{
    if (factory_)
        factory_->build_groups_ahead(records.all());
}

void AppLibraryView::show(const LibraryRecords& records)
{
    // Set first, because replace_tracks() rebuilds the playlist screen.
    if (factory_ && with_playlists_)
        factory_->set_playlists(&records.playlists);
    app_.replace_tracks(records.all());
}

bool AppLibraryView::uses(const LibraryRecords& records) const
{
    if (!session_ || records.tracks.empty())
        return false;
    // An open of a list's track that waits for a share reads that list's records when it returns.
    if (session_->opens_a_list())
        return true;
    // std::less orders pointers into different arrays, for which a plain < gives no specified
    // result. With 3 tracks the range is `first` up to, but not including, `first` + 3.
    const std::less<const Track*> before;
    const Track* first = records.tracks.data();
    const Track* end = first + records.tracks.size();
    return std::any_of(session_->tracks().begin(), session_->tracks().end(),
        [&](const Track* t) { return !before(t, first) && before(t, end); });
}

} // namespace orro
