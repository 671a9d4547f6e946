// `player.resume`: what the play session plays is kept in the state folder (resume_state.hpp) and played on
// at the next start. Saved within a second of every change (a track, a pause, the volume, a mode, a seek),
// every 10 seconds while a track plays, and at exit. The files are written on a thread of their own
// (ResumeWriter); the frame loop only gathers the state.
#pragma once

#include "app/resume_writer.hpp"
#include "audio/play_session.hpp"
#include "audio/resume_state.hpp"
#include "library/track.hpp"

#include <cstdint>
#include <vector>

namespace orro {

class ResumeKeeper {
public:
    static constexpr std::uint64_t CHANGE_DELAY_MS = 1000; // changes close together are saved once
    static constexpr std::uint64_t PLAYING_PERIOD_MS = 10'000;

    ResumeKeeper(PlaySession& session, ResumeStore store);

    // Plays on what was saved, over the scan's tracks: the list's files that are still there, the track, the
    // position, playing or paused, the volume and the modes. False, with one line on standard output, for a
    // state that is refused (damaged, or whose track is not among `all`); false and no line when there is
    // none. `plays_through` readies the session as the player would.
    bool restore(const std::vector<Track>& all, bool plays_through);
    // Once a frame: saves what changed (within CHANGE_DELAY_MS) and, while a track plays, every
    // PLAYING_PERIOD_MS.
    void tick(std::uint64_t now_ms);
    // At exit: saves now and returns once the state is on the disk (or its write has failed).
    void save_now();
    // Returns once every save so far is on the disk (or has failed).
    void flush() { writer_.flush(); }

private:
    struct Seen {
        std::uint64_t generation = 0;
        int volume = 0;
        std::uint64_t list = 0;
        bool operator==(const Seen&) const = default;
    };
    Seen seen() const;
    void save();

    PlaySession& session_;
    ResumeStore store_; // read at start; the writer writes through a store of its own
    ResumeWriter writer_;
    Seen saved_;
    std::uint64_t changed_at_ = 0;
    bool pending_ = false;
    std::uint64_t saved_at_ = 0;
};

} // namespace orro
