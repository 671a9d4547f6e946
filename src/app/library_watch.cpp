/*
 * Asks for a new look at the music folder when its watch reports a change, when the screen wakes,
 * or when a period runs out. The constructor decides whether there is a watch; tick() polls it and
 * turns to the other two triggers when there is none or when shares lie inside the tree. Each
 * request goes through refresh(), which starts the period anew.
 */
#include "app/library_watch.hpp"

#include "base/console.hpp"

#include <system_error>
#include <thread>

namespace orro {

FolderKindProbe::FolderKindProbe(std::string folder)
    : answer_(std::make_shared<std::atomic<int>>(-1))
{
    // The closure owns its copy of the folder name and a share of the answer, so the detached
    // thread uses nothing of the probe itself. std::thread copies the closure, which leaves `ask`
    // whole for the catch below.
    const auto ask = [answer = answer_, folder = std::move(folder)] {
        answer->store(static_cast<int>(folder_kind(folder)), std::memory_order_release);
    };
    try {
        std::thread(ask).detach();
    } catch (const std::system_error&) {
        ask(); // no thread to be had: asked here
    }
}

std::optional<FolderKind> FolderKindProbe::kind() const
{
    const int answer = answer_->load(std::memory_order_acquire);
    if (answer < 0)
        return std::nullopt;
    return static_cast<FolderKind>(answer);
}

LibraryWatch::LibraryWatch(const std::string& folder, FolderKind kind, const WatchSettings& settings,
    Refresh refresh, std::uint64_t now, std::optional<std::vector<std::string>> shares_inside)
    : settings_(settings)
    , refresh_(std::move(refresh))
    , last_(now)
{
    if (!settings_.watch)
        return;
    if (kind == FolderKind::Share) {
        print_line("The music folder is on a share: " + share_rules());
        return;
    }
    FolderWatch::Options options;
    options.tree = settings_.tree;
    if (settings_.tree) {
        options.passed_over = shares_inside ? std::move(*shares_inside) : share_mounts_inside(folder);
        if (!options.passed_over.empty()) {
            shares_inside_ = true;
            std::string names;
            for (const std::string& share : options.passed_over)
                names += (names.empty() ? "" : ", ") + share;
            print_line("Part of the music folder is on a share (" + names + "): " + share_rules());
        }
    }
    watch_ = std::make_unique<FolderWatch>(folder, options);
}

std::string LibraryWatch::share_rules() const
{
    std::string rules = "it is looked at again when the screen wakes";
    // Whole seconds, rounded down: 90500 ms reads as "90 s".
    if (settings_.rescan_after_ms > 0)
        rules += " and every " + std::to_string(settings_.rescan_after_ms / 1000) + " s";
    return rules;
}

void LibraryWatch::refresh(std::uint64_t now)
{
    last_ = now;
    refresh_();
}

void LibraryWatch::tick(std::uint64_t now, bool woke)
{
    if (watch_) {
        switch (watch_->poll(now)) {
        case FolderWatch::Poll::Quiet:
            break;
        case FolderWatch::Poll::Changed:
            refresh(now);
            return;
        case FolderWatch::Poll::GaveUp:
            print_line("Not watching the music folder for changes: " + watch_->why() + "; " + share_rules());
            // Dropped only after why() was read. The break lets this same tick go on to the waking
            // and the period.
            watch_.reset();
            break;
        }
    }
    // Unwatched, or watched but for the shares inside: the screen's waking (with library.watch) and the
    // period.
    if (watch_ && !shares_inside_)
        return;
    if (woke && settings_.watch) {
        refresh(now);
        return;
    }
    // The times are unsigned: with `last_` 5000 and `now` 4000 the difference would wrap to a huge
    // number and ask at once, hence the comparison first.
    if (settings_.rescan_after_ms > 0 && now >= last_ && now - last_ >= settings_.rescan_after_ms)
        refresh(now);
}

} // namespace orro
