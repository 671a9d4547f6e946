// Looking at the music folder again while the program runs: request() has a thread of its own look at the
// folder (one listing a folder, one stat a file, only changed and new files read) against the newest records,
// and what it finds goes to the frame loop, which shows it when the menu is shown: the lists are rebuilt over
// the new records while no list is on the screen, and the player plays on with its own list.
#pragma once

#include "app/app.hpp"
#include "app/music_screens.hpp"
#include "audio/play_session.hpp"
#include "library/library_records.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orro {

// What the refresh changes on the frame loop's thread.
class LibraryView {
public:
    virtual ~LibraryView() = default;
    // Whether new lists may be shown now (the menu is shown: no list is under the finger).
    virtual bool can_show_new() const = 0;
    // New records have come: the view may start making what show() will need (the group screens).
    virtual void prepare(const LibraryRecords& records) { (void)records; }
    // The lists rebuilt over `records`, which live for as long as uses() says they are used.
    virtual void show(const LibraryRecords& records) = 0;
    // Whether anything still points into `records` (the list the player plays).
    virtual bool uses(const LibraryRecords& records) const = 0;
};

class LibraryRefresh {
public:
    using Records = std::shared_ptr<const LibraryRecords>;
    // Writes records where the next start finds them (library.cache); called on the refresh's thread.
    using Save = std::function<void(const LibraryRecords&)>;

    // Over `current`, the records the lists show, kept with their stamps; `save` (may be empty) after every
    // look that found something new.
    LibraryRefresh(
        std::string music_dir, LibraryOptions options, Records current, LibraryView& view, Save save = {});
    // Stops and waits for the thread (see stop).
    ~LibraryRefresh();
    LibraryRefresh(const LibraryRefresh&) = delete;
    LibraryRefresh& operator=(const LibraryRefresh&) = delete;

    // Looks at the folder again now, in the background. A request while a look runs makes one more look
    // after it (never two): requests coalesce.
    void request();
    // Has the thread write the current records (after a scan that found no saved ones).
    void save_current();
    // On the frame loop's thread, once a frame: takes what a look found, and shows the newest records when
    // the view can show them. Never waits for the thread.
    void update();

    // Whether a look or a write is under way or asked for.
    bool busy() const;
    // Ends the thread: a look under way stops taking files and its result is dropped; a write asked for is
    // done first. False when the thread
    // did not end within `wait` (a read held by a share that hangs): it is then left running, and the
    // caller is to end the process without destroying this object.
    bool stop(std::chrono::milliseconds wait);

    // The records the view shows now.
    const Records& shown() const { return held_.back(); }

private:
    void run();
    void look();

    const std::string music_dir_;
    const LibraryOptions options_;
    LibraryView& view_;
    const Save save_;

    // The frame loop's: the records shown last, and those shown before that are still used.
    std::vector<Records> held_;
    Records waiting_; // found, not shown yet

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool look_asked_ = false;
    bool save_asked_ = false;
    bool working_ = false;
    bool quit_ = false;
    bool ended_ = false;
    std::condition_variable ended_signal_;
    Records base_; // the newest records: what a look compares with (the thread's once it runs)
    Records found_; // handed to the frame loop
    std::atomic<bool> found_ready_ { false };
    ScanProgress progress_; // its stop ends a look
    std::thread thread_;
};

// The music screens as the refresh changes them: the App's lists at its menu, the playlists that the factory
// lists (with library.playlists), and the session's list as what keeps earlier records alive.
class AppLibraryView final : public LibraryView {
public:
    // `factory` (may be null) builds the group screens ahead and lists the playlists; `session` (may be
    // null) plays on.
    AppLibraryView(App& app, MusicScreens* factory, const PlaySession* session, bool with_playlists)
        : app_(app)
        , factory_(factory)
        , session_(session)
        , with_playlists_(with_playlists)
    {
    }
    bool can_show_new() const override { return app_.state() == AppState::MENU; }
    void prepare(const LibraryRecords& records) override;
    void show(const LibraryRecords& records) override;
    bool uses(const LibraryRecords& records) const override;

private:
    App& app_;
    MusicScreens* factory_;
    const PlaySession* session_;
    bool with_playlists_;
};

} // namespace orro
