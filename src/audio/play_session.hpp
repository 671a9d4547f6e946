// The play session: what is being played (the track list, the current track, playing or paused, the track
// queued to follow, the tracks passed over on the way) and the commands that change it. It drives the engine
// it is given; the player screen, the keys, touch and any later remote are its views and controllers.
#pragma once

#include "audio/play_order.hpp"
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
//   and readies the one after it, or notices that the list has ended. Off, it only starts a track that has
//   ended again when repeat is `One`.
// - The order and the modes: with shuffle on, next(), previous() and playing through follow a shuffled
//   pass over the list (each track once a pass); repeat `One` plays the current track again at its end
//   (with or without playing through), repeat `All` starts the list again after its last track (playing
//   through only: without it a track that ends stays ended, as always). Both off: the list's own order, and
//   the list ends after its last track.
// - seek_to() and the volume act on the engine; each seek counts in seeks().
// Every change of the state counts in generation(), which a remote or the saved state can poll.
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
    // Pause or play, whatever the state: a no-op when already so (play after the list's end starts it again).
    void pause();
    void resume();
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

    // To `ms` in the current track, playing or paused as it was; a track that had ended plays again.
    void seek_to(double ms);
    void seek_by(double ms);
    std::uint64_t seeks() const { return seeks_; }
    // 0 to 100 percent; by steps of VOLUME_STEP from the keys and the wheel.
    static constexpr int VOLUME_STEP = 5;
    void set_volume(int percent);
    void step_volume(int steps) { set_volume(volume() + steps * VOLUME_STEP); }
    int volume() const;
    void set_shuffle(bool on);
    bool shuffle() const { return shuffle_; }
    void set_repeat(Repeat repeat);
    Repeat repeat() const { return repeat_; }
    // The order in which the list plays (tests and the views read it).
    const PlayOrder& order() const { return order_; }

    void add_listener(PlaySessionListener& listener);
    void remove_listener(PlaySessionListener& listener);

    // The list being played (empty before the first play), the index of the current track in it, and
    // whether the session counts that track as playing.
    const TrackList& tracks() const { return tracks_; }
    // Whether the engine still reads the records of a list it was given (an open waiting for a share), which
    // may be an earlier list than tracks().
    bool opens_a_list() const;
    const std::size_t& current() const { return current_; }
    const bool& playing() const { return playing_; }
    // The current track; only with a list.
    const Track& current_track() const { return *tracks_[current_]; }
    // Milliseconds the current track has played, as the engine counts them (0 when nothing is loaded).
    double position_ms();
    bool plays_through() const { return plays_through_; }
    // The current track's file is still being loaded (it takes longer than the load's wait: a share that
    // hangs); follow() plays it once it has come.
    bool loading() const;
    // With playing through: the index of the track that the engine has ready to follow the current one.
    std::optional<std::size_t> queued() const { return queued_; }
    // True once the last track of the list has played to its end (with playing through).
    bool list_ended() const { return list_ended_; }
    // Counts every change: a track made current, a pause or resume, the list's end.
    std::uint64_t generation() const { return generation_; }
    // Counts the lists given by play(): a new number, a new list.
    std::uint64_t list_serial() const { return list_serial_; }

private:
    // Hands the engine the tracks after the current one to play through: it readies the first that loads
    // and opens each later one itself; the ones that fail wait in the engine for the change. None: nothing
    // is queued and the list ends with this track.
    void queue_next();
    void print_passed_over();
    void tell_track_changed();
    // Starts the track at `index` (the order already stands there).
    void start(std::size_t index);
    // The list again from its first track, passing over tracks that fail, up to one pass.
    void restart_list();
    // With playing through, the engine plays a list of its own when the order is not the list's: the tracks
    // as steps forward reach them.
    bool own_through_list() const { return shuffle_ || repeat_ != Repeat::Off; }
    // An index the engine reports for its through list, as an index into the session's list.
    std::optional<std::size_t> list_index(std::optional<std::size_t> through_index) const;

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
    PlayOrder order_;
    bool shuffle_ = false;
    Repeat repeat_ = Repeat::Off;
    std::vector<std::size_t> through_order_; // the list's index of each entry of an own through list
    std::size_t through_steps_ = 0; // the entries of that list that have taken over
    std::uint64_t seeks_ = 0;
    std::uint64_t list_serial_ = 0;
};

} // namespace orro
