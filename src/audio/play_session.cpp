#include "audio/play_session.hpp"

#include "audio/playback.hpp"
#include "base/console.hpp"

#include <algorithm>
#include <cassert>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace orro {

PlaySession::PlaySession(PlaybackEngine& engine)
    : engine_(engine)
{
}

void PlaySession::ready(bool plays_through)
{
    if (!engine_.is_initialised()) {
        try {
            engine_.initialise();
        } catch (const std::exception& e) {
            print_line(std::string("No audio output: ") + e.what() + "; playing silently");
        }
    }
    // Playing through decodes the tracks in the engine itself, so that the next one is ready in time; without
    // it the mixer's own music stream plays each track.
    plays_through_ = plays_through;
    engine_.set_gapless(plays_through);
}

void PlaySession::play(TrackList tracks, std::size_t index)
{
    assert(!tracks.empty() && index < tracks.size());
    tracks_ = std::move(tracks);
    ++list_serial_;
    through_list_.reset();
    queue_end_ = 0;
    order_.reset(tracks_.size(), index, shuffle_);
    start(index);
}

void PlaySession::load(std::size_t index)
{
    assert(index < tracks_.size());
    order_.jump_to(index);
    start(index);
}

void PlaySession::start(std::size_t index)
{
    // Shuffled, the queue holds while its tracks play in turn: a step anywhere else ends it (its tracks stay
    // in the list).
    if (shuffle_ && !(index > current_ && index < queue_end_))
        queue_end_ = 0;
    current_ = index;
    const Track& track = current_track();
    const std::string path = track.file().str();
    try {
        engine_.load(path, track.length);
        engine_.play();
        playing_ = true;
    } catch (const std::exception& e) {
        print_line("Error loading track " + path + ": " + e.what());
        playing_ = false;
    }
    if (plays_through_) {
        // A load drops whatever the engine had queued; a change it made before (one not yet followed) is
        // stale now.
        list_ended_ = false;
        queued_.reset();
        (void)engine_.take_passed_over();
        seen_changes_ = engine_.track_changes();
        if (playing_)
            queue_next();
    }
    tell_track_changed();
}

bool PlaySession::loading() const
{
    return engine_.loading();
}

void PlaySession::next()
{
    order_.step_forward();
    start(order_.current());
}

void PlaySession::previous()
{
    order_.step_back();
    start(order_.current());
}

void PlaySession::restart_list()
{
    order_.restart();
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        start(order_.current());
        if (playing_)
            return;
        order_.step_forward();
    }
}

void PlaySession::toggle_pause()
{
    if (tracks_.empty())
        return;
    if (list_ended_) {
        // A track queued after the end plays first; else the list again from its first track. One that fails
        // is passed over, up to one pass.
        if (queued_count() > 0) {
            for (std::size_t i = 0; i < tracks_.size(); ++i) {
                load((current_ + 1 + i) % tracks_.size());
                if (playing_)
                    return;
            }
            return;
        }
        restart_list();
        return;
    }
    if (!playing_ && engine_.output_held()) {
        // The output was lost: it opens again (the default device, if the one before is gone) and the track
        // goes on where it stood.
        try {
            engine_.reopen_output();
        } catch (const std::exception& e) {
            print_line(std::string("No audio output: ") + e.what());
            return;
        }
        const double at = engine_.held_position_ms();
        load(current_);
        if (playing_ && at > 0.0)
            engine_.seek_ms(at);
        ++generation_;
        return;
    }
    if (playing_)
        engine_.pause();
    else
        engine_.resume();
    playing_ = !playing_;
    ++generation_;
}

void PlaySession::pause()
{
    if (playing_)
        toggle_pause();
}

void PlaySession::resume()
{
    if (!playing_)
        toggle_pause();
}

void PlaySession::queue_next()
{
    through_steps_ = 0;
    through_order_.clear();
    std::shared_ptr<const TrackList> list;
    std::size_t from = current_ + 1;
    if (!own_through_list()) {
        if (!through_list_)
            through_list_ = std::make_shared<const TrackList>(tracks_);
        list = through_list_;
    } else {
        // Repeat one: the track again; else the rest of the pass, and with repeat all the next pass.
        through_order_ = repeat_ == Repeat::One ? std::vector<std::size_t> { current_ }
                                                : order_.upcoming(repeat_ == Repeat::All);
        auto own = std::make_shared<TrackList>();
        own->reserve(through_order_.size());
        for (const std::size_t i : through_order_)
            own->push_back(tracks_[i]);
        list = std::move(own);
        from = 0;
    }
    try {
        engine_.play_through(list, from);
    } catch (const std::exception&) {
        // No output to play through: the track plays alone.
        engine_.clear_next();
    }
    queued_ = list_index(engine_.through_state().next);
}

std::optional<std::size_t> PlaySession::list_index(std::optional<std::size_t> through_index) const
{
    if (!through_index || through_order_.empty())
        return through_index;
    return *through_index < through_order_.size() ? std::optional(through_order_[*through_index])
                                                  : std::nullopt;
}

void PlaySession::print_passed_over()
{
    for (const PassedOverTrack& t : engine_.take_passed_over())
        print_line("Error loading track " + t.path + ": " + t.cause);
}

void PlaySession::follow()
{
    if (engine_.take_output_lost()) {
        // Nothing plays on unheard: the track is held, and the views show it paused.
        print_line("Audio output lost: playback paused; play to go on with the default output");
        engine_.hold_after_output_lost();
        if (playing_) {
            playing_ = false;
            ++generation_;
        }
        return;
    }
    if (tracks_.empty())
        return;
    // A track whose file took longer than the load's wait (a share that hangs) plays once it has come.
    if (const std::optional<std::string> failure = engine_.finish_load()) {
        print_line("Error loading track " + current_track().file().str() + ": " + *failure);
        playing_ = false;
        ++generation_;
        return;
    }
    if (!plays_through_) {
        // Repeat one on the mixer's stream: a track that has ended starts again.
        if (repeat_ == Repeat::One && playing_ && engine_.ended())
            start(current_);
        return;
    }
    const ThroughState state = engine_.through_state();
    queued_ = list_index(state.next);
    if (state.changes != seen_changes_) {
        seen_changes_ = state.changes;
        if (state.index) {
            // The engine has moved on by itself (maybe through several short tracks); the views catch up, as
            // after Next. `playing` stays as it is: a pause that came after the change and before this step
            // holds the new track.
            print_passed_over();
            if (through_order_.empty()) {
                current_ = *state.index;
                order_.jump_to(current_);
            } else {
                // Entries of an own list are steps forward in the order (repeat one stays on its track).
                for (; through_steps_ <= *state.index && repeat_ != Repeat::One; ++through_steps_)
                    order_.step_forward();
                current_ = through_order_[std::min(*state.index, through_order_.size() - 1)];
                // The list goes on from the new track: the rest of its pass (and the next), or the track
                // again.
                queue_next();
            }
            tell_track_changed();
            return;
        }
    }
    if (!list_ended_ && state.ended) {
        // The last track of the list has played to its end.
        print_passed_over();
        playing_ = false;
        list_ended_ = true;
        ++generation_;
    }
}

bool PlaySession::enqueue(const Track& track)
{
    if (tracks_.empty()) {
        play({ &track }, 0);
        queue_end_ = 0;
        return true;
    }
    // A change the engine made by itself first, so that the list is changed where it now stands.
    follow();
    const std::size_t waiting = queued_count();
    if (waiting >= MAX_QUEUED)
        return false;
    const std::size_t at = current_ + 1 + waiting;
    tracks_.insert(tracks_.begin() + static_cast<std::ptrdiff_t>(at), &track);
    // The order takes it in too: next after the ones queued before it, shuffled or not.
    order_.insert(at, waiting + 1);
    queue_end_ = at + 1;
    through_list_.reset();
    // After the list's end nothing plays: the next play starts with the queued track.
    if (plays_through_ && playing_ && !list_ended_)
        queue_next();
    ++generation_;
    return true;
}

double PlaySession::position_ms()
{
    return engine_.position_ms();
}

void PlaySession::seek_to(double ms)
{
    if (tracks_.empty() || !engine_.started())
        return;
    try {
        engine_.seek_ms(ms);
    } catch (const std::exception&) {
        // A track that cannot seek plays on where it was.
        return;
    }
    ++seeks_;
    ++generation_;
    if (list_ended_) {
        // The last track plays again from there; the list ends anew after it.
        list_ended_ = false;
        playing_ = true;
    }
}

void PlaySession::seek_by(double ms)
{
    seek_to(std::max(0.0, position_ms() + ms));
}

int PlaySession::volume() const
{
    return engine_.volume();
}

void PlaySession::set_volume(int percent)
{
    const int before = engine_.volume();
    engine_.set_volume(percent);
    if (engine_.volume() != before)
        ++generation_;
}

void PlaySession::set_shuffle(bool on)
{
    if (on == shuffle_)
        return;
    shuffle_ = on;
    order_.reset(tracks_.size(), tracks_.empty() ? 0 : current_, on);
    if (plays_through_ && playing_ && !list_ended_)
        queue_next();
    ++generation_;
}

void PlaySession::set_repeat(Repeat repeat)
{
    if (repeat == repeat_)
        return;
    repeat_ = repeat;
    if (plays_through_ && playing_ && !list_ended_ && !tracks_.empty())
        queue_next();
    ++generation_;
}

void PlaySession::add_listener(PlaySessionListener& listener)
{
    listeners_.push_back(&listener);
}

void PlaySession::remove_listener(PlaySessionListener& listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

void PlaySession::tell_track_changed()
{
    ++generation_;
    // A copy: a listener may add or remove listeners while it is told.
    const std::vector<PlaySessionListener*> listeners = listeners_;
    for (PlaySessionListener* listener : listeners)
        listener->track_changed();
}

bool PlaySession::opens_a_list() const
{
    return engine_.opens_a_list();
}

} // namespace orro
