// Seeing the music folder change while the program runs: whether the folder lies on a local file system, and
// on a local one a watch (inotify) on the folder and its tree whose bursts of changes come out as one
// notification once they have settled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orro {

// Where a folder's files live: on this machine (its changes can be watched), or on a share reached through
// the network or a user-space file system (FUSE), whose changes made elsewhere no watch here would see.
enum class FolderKind { Local, Share };

// The kind of a file system by its statfs type (f_type): NFS, SMB/CIFS, FUSE, and the other network and
// cluster file systems are shares; every other type is local.
FolderKind folder_kind_of_type(std::uint64_t fs_type);

// The kind of the file system that holds `folder`; a folder that cannot be asked (statfs fails) counts as a
// share, which is never watched.
FolderKind folder_kind(const std::string& folder);

// The mount points strictly inside `folder` (an absolute path without links) whose file systems are shares,
// from the text of /proc/self/mountinfo: found without asking the shares anything (a share that hangs would
// hold the question).
std::vector<std::string> share_mounts_inside(const std::string& folder, std::string_view mountinfo);

// The same, from this process's mount table and `folder` as given (made absolute, its links followed).
std::vector<std::string> share_mounts_inside(const std::string& folder);

// One notification for a burst of events: `settle_ms` after the burst's last event, or, for events that go on
// and on (a long copy), `longest_ms` after its first, whichever comes first. Times are milliseconds on any
// clock that does not go back.
class Debounce {
public:
    Debounce(std::uint64_t settle_ms, std::uint64_t longest_ms)
        : settle_ms_(settle_ms)
        , longest_ms_(longest_ms)
    {
    }
    void event(std::uint64_t now);
    // True once for each burst, at the first call at or after its time.
    bool due(std::uint64_t now);
    bool waiting() const { return waiting_; }

private:
    std::uint64_t settle_ms_;
    std::uint64_t longest_ms_;
    bool waiting_ = false;
    std::uint64_t first_ = 0;
    std::uint64_t last_ = 0;
};

// The quiet time after a burst, and the longest a burst is waited for.
inline constexpr std::uint64_t WATCH_SETTLE_MS = 2000;
inline constexpr std::uint64_t WATCH_LONGEST_MS = 30000;
// At most this many folders are watched; a tree with more is not watched at all.
inline constexpr std::size_t MAX_WATCHED_FOLDERS = 20000;
// What one poll does at most: bytes of events read, and folders listed to watch their sub-folders.
inline constexpr std::size_t WATCH_READ_BYTES = 64 * 1024;
inline constexpr std::size_t WATCH_FOLDERS_A_POLL = 64;

// A watch on a local folder: files added, removed, renamed and written, and folders added (watched in turn,
// with their trees). Never blocks: poll() reads what the kernel has queued and returns. The folder's own
// listing and the listings of folders that come later are spread over the polls (WATCH_FOLDERS_A_POLL a
// poll), so a large tree is watched in full after a few polls.
class FolderWatch {
public:
    enum class Poll {
        Quiet, // nothing to do
        Changed, // a burst of changes has settled: the folder is to be looked at again
        GaveUp, // the watch has stopped for good (why() says why); it is asked once
    };

    struct Options {
        // The tree too: sub-folders (linked ones followed, hidden ones passed over) down to MAX_SCAN_DEPTH,
        // as the scan reads them.
        bool tree = false;
        std::size_t max_folders = MAX_WATCHED_FOLDERS;
        // Folders (absolute paths, as share_mounts_inside gives them) neither watched nor listed: shares
        // mounted inside the tree, which no watch here sees change and whose listing could wait on a network.
        std::vector<std::string> passed_over;
        std::uint64_t settle_ms = WATCH_SETTLE_MS;
        std::uint64_t longest_ms = WATCH_LONGEST_MS;
    };

    // Starts watching `folder`; a watch that cannot start answers GaveUp at its first poll.
    FolderWatch(std::string folder, const Options& options);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Reads the queued events, goes on watching the tree, and tells whether a burst has settled by `now`
    // (milliseconds, see Debounce).
    Poll poll(std::uint64_t now);
    const std::string& why() const { return why_; }
    // The folders watched now.
    std::size_t folders() const { return watched_.size(); }
    // Whether folders wait to be watched (the next polls list them).
    bool settling_tree() const { return !to_walk_.empty(); }

private:
    struct Watched {
        std::string path;
        unsigned depth = 0;
    };
    struct ToWalk {
        std::string path;
        unsigned depth = 0;
        bool again = false; // a folder watched already, whose sub-folders are to be looked at again
    };

    void read_events(std::uint64_t now);
    void walk(std::size_t budget);
    // Watches one folder; false when it is not a folder, is gone, or the watch has to give up.
    bool add(const ToWalk& folder);
    void list_subfolders(const std::string& path, unsigned depth, bool again);
    // Adds a folder to be watched (false when there are too many and the watch gave up).
    bool queue(ToWalk folder);
    void give_up(std::string why);

    std::string root_;
    Options options_;
    int fd_ = -1;
    std::unordered_map<int, Watched> watched_;
    std::vector<ToWalk> to_walk_;
    Debounce debounce_;
    timespec started_ {};
    int root_wd_ = -1; // the music folder's own watch
    std::uint64_t now_ = 0; // the time of the poll under way
    bool gave_up_ = false;
    bool told_ = false;
    std::string why_;
};

} // namespace orro
