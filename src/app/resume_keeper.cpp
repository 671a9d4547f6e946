/*
 * Saves what the play session does and plays it on at the next start. tick() compares the
 * session's counters with those of the last save and decides when the next is due; save() gathers
 * the state and hands it to the writer. restore() goes the other way and rebuilds the list from
 * the scan's tracks. The session is held by reference and must outlive the keeper.
 */
#include "app/resume_keeper.hpp"

#include "base/console.hpp"

#include <cmath>
#include <unordered_map>

namespace orro {

ResumeKeeper::ResumeKeeper(PlaySession& session, ResumeStore store)
    : session_(session)
    , store_(std::move(store))
    , writer_(ResumeStore(store_.dir()))
{
}

ResumeKeeper::Seen ResumeKeeper::seen() const
{
    return { session_.generation(), session_.volume(), session_.list_serial() };
}

bool ResumeKeeper::restore(const std::vector<Track>& all, bool plays_through)
{
    std::string why;
    const std::optional<ResumeState> state = store_.load(why);
    const std::string where = store_.dir().string() + "/state";
    if (!state) {
        if (why != "there is none")
            print_line("Saved state " + where + " ignored: " + why);
        return false;
    }
    // The list's tracks that are still in the music folder, by path; the others are left out. The saved
    // paths are looked up (not the scan's, which may be many more).
    std::unordered_map<std::string_view, std::vector<std::size_t>> wanted;
    // A path may be in the list twice, so each keeps all its positions. The keys are views into
    // state->files, which must not change while the map is in use.
    for (std::size_t i = 0; i < state->files.size(); ++i)
        wanted[state->files[i]].push_back(i);
    std::vector<const Track*> found(state->files.size(), nullptr);
    for (const Track& t : all) {
        const auto it = wanted.find(t.file().str());
        if (it != wanted.end())
            for (const std::size_t i : it->second)
                if (!found[i])
                    found[i] = &t;
    }
    TrackList list;
    std::optional<std::size_t> index;
    // Files left out shift the index: with A, B, C saved at index 2 and B gone, the list is A, C
    // and the index becomes 1.
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i])
            continue;
        if (i == state->index)
            index = list.size();
        list.push_back(found[i]);
    }
    if (!index) {
        print_line("Saved state " + where + " ignored: its track " + state->files[state->index]
            + " is not in the music folder");
        return false;
    }
    session_.ready(plays_through);
    session_.set_volume(state->volume);
    session_.set_shuffle(state->shuffle);
    session_.set_repeat(state->repeat);
    session_.play(std::move(list), *index);
    if (state->position_ms > 0)
        session_.seek_to(static_cast<double>(state->position_ms));
    if (!state->playing)
        session_.pause();
    // The restore's own changes count as saved, so tick() does not take them for new ones.
    // saved_at_ stays 0, so the first tick still saves, paths included.
    saved_ = seen();
    return true;
}

void ResumeKeeper::save()
{
    if (session_.tracks().empty())
        return;
    ResumeState state;
    // The paths are made only for a list not saved before.
    const Seen now = seen();
    if (now.list != saved_.list || saved_at_ == 0) {
        state.files.reserve(session_.tracks().size());
        for (const Track* t : session_.tracks())
            state.files.push_back(t->file().str());
    }
    state.index = session_.current();
    const double position = session_.position_ms();
    state.position_ms = std::isfinite(position) && position > 0.0 ? static_cast<std::uint64_t>(position) : 0;
    state.playing = session_.playing();
    state.volume = session_.volume();
    state.shuffle = session_.shuffle();
    state.repeat = session_.repeat();
    writer_.submit(std::move(state), now.list);
    saved_ = now;
    pending_ = false;
}

void ResumeKeeper::tick(std::uint64_t now_ms)
{
    if (session_.tracks().empty())
        return;
    if (!pending_ && seen() != saved_) {
        pending_ = true;
        // Only the first change of a batch sets the time, so steady changes cannot put the save
        // off: changes at 5000 and 5400 are saved from 6000 on.
        changed_at_ = now_ms;
    }
    const bool change_due = pending_ && now_ms >= changed_at_ + CHANGE_DELAY_MS;
    const bool period_due = session_.playing() && now_ms >= saved_at_ + PLAYING_PERIOD_MS;
    if (change_due || period_due || saved_at_ == 0) {
        save();
        // 0 stands for "not saved yet", so a save at time 0 is noted as 1.
        saved_at_ = now_ms == 0 ? 1 : now_ms;
    }
}

void ResumeKeeper::save_now()
{
    save();
    writer_.flush();
}

} // namespace orro
