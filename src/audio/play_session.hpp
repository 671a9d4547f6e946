// The play session: what is being played (the track list, the current track, playing or paused, the track
// queued to follow, the tracks passed over on the way) and the commands that change it. It drives the engine
// it is given; the player screen, the keys, touch and any later remote are its views and controllers.
#pragma once

#include "library/track.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orro {

class PlaybackEngine;

// Told, synchronously and on the main thread, when the session changes; each call comes after the change is
// complete, so a listener reads the session's state as it now is.
class PlaySessionListener {
public:
    virtual ~PlaySessionListener() = default;
    // Another track became current (a command, or the next track of the list taking over by itself), or the
    // same one was loaded again. The listener shows it anew.
    virtual void track_changed() = 0;
};

// One per program, owned beside the frame loop's state table, over the engine of the process. All calls come
// from the main thread.
//
// Commands and what they print (the one line for each track that cannot be loaded, "Error loading track
// <path>: <cause>", is the session's own):
// - play(list, index) takes a new list and starts the track at the index; load(index) starts another of
//   the same list; next() and previous() step from the current track, wrapping at either end.
// - toggle_pause() flips `playing` and pauses or resumes the engine by the flag alone (after a failed load
//   it "resumes" an engine that has nothing to play); after the list has played to its end it starts the
//   list again from its first track that loads.
// - follow(), once a frame: with playing through on, moves to the track that the engine took over by itself
//   and readies the one after it, or notices that the list has ended. Off, it does nothing.
// Every change of the state counts in generation(), which a remote can poll.
class PlaySession {
public:
    explicit PlaySession(PlaybackEngine& engine);
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // Opens the engine's output when it is not open yet (no output: the line "No audio output: <cause>;
    // playing silently", and every load then fails with its own line) and chooses how a list plays: through,
    // each next track ready before the current one ends, or one track at a time.
    void ready(bool plays_through);

    void play(TrackList tracks, std::size_t index);
    void load(std::size_t index);
    void next();
    void previous();
    void toggle_pause();
    void follow();
    // Puts a track on the queue: it plays after the current track and the ones queued before it, in the order
    // queued, and then the list goes on after the track that was playing. A queued track joins the list being
    // played at its place (so Next, Previous and playing through take it as any other); without a list it
    // starts one of its own. At most MAX_QUEUED tracks wait at a time: further ones are refused (false).
    bool enqueue(const Track& track);
    static constexpr std::size_t MAX_QUEUED = 1000;
    // How many tracks play before a track queued now would: the queued ones still ahead of the current track
    // (and, after a Previous, the tracks stepped back over).
    std::size_t queued_count() const { return queue_end_ > current_ + 1 ? queue_end_ - current_ - 1 : 0; }

    void add_listener(PlaySessionListener& listener);
    void remove_listener(PlaySessionListener& listener);

    // The list being played (empty before the first play), the index of the current track in it, and
    // whether the session counts that track as playing.
    const TrackList& tracks() const { return tracks_; }
    const std::size_t& current() const { return current_; }
    const bool& playing() const { return playing_; }
    // The current track; only with a list.
    const Track& current_track() const { return *tracks_[current_]; }
    // Milliseconds the current track has played, as the engine counts them (0 when nothing is loaded).
    double position_ms();
    bool plays_through() const { return plays_through_; }
    // With playing through: the index of the track that the engine has ready to follow the current one.
    std::optional<std::size_t> queued() const { return queued_; }
    // True once the last track of the list has played to its end (with playing through).
    bool list_ended() const { return list_ended_; }
    // Counts every change: a track made current, a pause or resume, the list's end.
    std::uint64_t generation() const { return generation_; }

private:
    // Hands the engine the tracks after the current one to play through: it readies the first that loads
    // and opens each later one itself; the ones that fail wait in the engine for the change. None: nothing
    // is queued and the list ends with this track.
    void queue_next();
    void print_passed_over();
    void tell_track_changed();

    PlaybackEngine& engine_;
    std::vector<PlaySessionListener*> listeners_;
    TrackList tracks_;
    std::size_t current_ = 0;
    bool playing_ = false;
    bool plays_through_ = false;
    std::optional<std::size_t> queued_;
    std::shared_ptr<const TrackList> through_list_; // `tracks_`, for the engine to play through
    std::uint64_t seen_changes_ = 0; // the engine's track changes that the session has followed
    bool list_ended_ = false;
    std::uint64_t generation_ = 0;
    // One past the last queued track in `tracks_`; the queue is empty when it is not past the current one.
    std::size_t queue_end_ = 0;
};

} // namespace orro
