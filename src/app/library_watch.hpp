// `library.watch` and `library.rescan_after`: what makes the running program look at the music folder again.
// On a local folder, a settled burst of changes seen by the folder's watch; on a share (or when the watch
// cannot be kept), the screen waking from its blank and a fixed period.
#pragma once

#include "library/folder_watch.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orro {

struct WatchSettings {
    bool watch = false; // library.watch
    std::uint64_t rescan_after_ms = 0; // library.rescan_after; 0: never
    bool tree = false; // library.recursive: the folder's tree is watched too
};

// The music folder's kind, asked on a thread of its own: on a share that does not answer, statfs does not
// return, and the frame loop never waits for it (the thread is left to the process's end).
class FolderKindProbe {
public:
    explicit FolderKindProbe(std::string folder);
    // Once the system has answered.
    std::optional<FolderKind> kind() const;

private:
    // -1 until answered, then the FolderKind; shared with the thread, which may outlive the probe.
    std::shared_ptr<std::atomic<int>> answer_;
};

class LibraryWatch {
public:
    // What is asked for each time the folder is to be looked at again.
    using Refresh = std::function<void()>;

    // `kind` is the music folder's (folder_kind); `now` in milliseconds starts the period. Writes one line
    // when the folder is a share that library.watch would have watched. In a local tree, the shares mounted
    // inside it (`shares_inside`; by default those of the mount table) are not watched: the share's rules
    // then hold too, with one line.
    LibraryWatch(const std::string& folder, FolderKind kind, const WatchSettings& settings, Refresh refresh,
        std::uint64_t now, std::optional<std::vector<std::string>> shares_inside = std::nullopt);

    // Once a frame, after the events: `woke` tells whether the screen has woken from its blank since the
    // last tick.
    void tick(std::uint64_t now, bool woke);
    // Whether the folder's changes are watched (a local folder, the watch kept).
    bool watching() const { return watch_ != nullptr; }

private:
    void refresh(std::uint64_t now);
    std::string share_rules() const;

    WatchSettings settings_;
    Refresh refresh_;
    std::unique_ptr<FolderWatch> watch_;
    bool shares_inside_ = false; // a local tree with shares mounted in it
    std::uint64_t last_ = 0; // when the folder was last asked to be looked at (or the start)
};

} // namespace orro
