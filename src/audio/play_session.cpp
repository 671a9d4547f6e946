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
    through_list_.reset();
    queue_end_ = 0;
    load(index);
}

void PlaySession::load(std::size_t index)
{
    assert(index < tracks_.size());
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

void PlaySession::next()
{
    load((current_ + 1) % tracks_.size());
}

void PlaySession::previous()
{
    const std::size_t n = tracks_.size();
    load((current_ + n - 1) % n);
}

void PlaySession::toggle_pause()
{
    if (tracks_.empty())
        return;
    if (list_ended_) {
        // A track queued after the end plays first; else the list again from its first track. One that fails
        // is passed over, up to one pass.
        const std::size_t first = queued_count() > 0 ? current_ + 1 : 0;
        for (std::size_t i = 0; i < tracks_.size(); ++i) {
            load((first + i) % tracks_.size());
            if (playing_)
                return;
        }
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

void PlaySession::queue_next()
{
    if (!through_list_)
        through_list_ = std::make_shared<const TrackList>(tracks_);
    try {
        engine_.play_through(through_list_, current_ + 1);
    } catch (const std::exception&) {
        // No output to play through: the track plays alone.
        engine_.clear_next();
    }
    queued_ = engine_.through_state().next;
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
    if (!plays_through_ || tracks_.empty())
        return;
    const ThroughState state = engine_.through_state();
    queued_ = state.next;
    if (state.changes != seen_changes_) {
        seen_changes_ = state.changes;
        if (state.index) {
            // The engine has moved on by itself (maybe through several short tracks); the views catch up, as
            // after Next. `playing` stays as it is: a pause that came after the change and before this step
            // holds the new track.
            print_passed_over();
            current_ = *state.index;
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

} // namespace orro
