// What the play session keeps between runs (the player's list, the track, the position, playing or paused,
// the volume and the modes), in the per-user state folder, so that the next start plays on. Every file is
// written whole under a temporary name, flushed to the disk and then renamed over the old one: a kill or a
// power cut at any moment leaves the last complete state. A file that cannot be read as written here is
// refused with the reason and never read further.
#pragma once

#include "audio/play_order.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orro {

struct ResumeState {
    std::vector<std::string> files; // the player's list, by the tracks' paths
    std::size_t index = 0; // the current track in it
    std::uint64_t position_ms = 0;
    bool playing = false;
    int volume = 100; // percent
    bool shuffle = false;
    Repeat repeat = Repeat::Off;

    bool operator==(const ResumeState&) const = default;
};

// The bounds of what is read back. The list file holds a path a line: as many entries as a large library has
// tracks, each no longer than a path may be (escaped).
constexpr std::uint64_t MAX_STATE_BYTES = 4096;
constexpr std::uint64_t MAX_LIST_BYTES = 64ULL << 20;
constexpr std::size_t MAX_LIST_ENTRIES = 1'000'000;
constexpr std::uint64_t MAX_POSITION_MS = 100ULL * 3600 * 1000;

// The state folder: $XDG_STATE_HOME/orro when that is an absolute path, else ~/.local/state/orro; empty
// when neither can be told (no home folder).
std::filesystem::path resume_dir();

// The state in `dir`: the file "state" (the position, the flags, and the name of the list file) and the list
// file "list-<hash>" that it names, whose contents must have that hash.
class ResumeStore {
public:
    explicit ResumeStore(std::filesystem::path dir);
    const std::filesystem::path& dir() const { return dir_; }

    // The state saved last, or none, with `why` the reason in a few words ("there is none" when no state was
    // ever saved). Never throws for what the files hold.
    std::optional<ResumeState> load(std::string& why) const;
    // Writes the state (the list file only when the list is not the one written last), then removes the list
    // files that the new state no longer names. Raises std::system_error when a write fails; the state saved
    // before then is still the one read back.
    void save(const ResumeState& state);
    // The same, for a list that is known by a number (a new number, a new list): the list file is written
    // only for a number not saved before, and `state.files` is read only then.
    void save(const ResumeState& state, std::uint64_t list_serial);

    // A path written in the list file as one line: '%', the control bytes and DEL as %XX; and back (none for
    // a line that is not so written).
    static std::string escape(const std::string& path);
    static std::optional<std::string> unescape(const std::string& line);

private:
    std::filesystem::path dir_;
    std::string written_list_; // the name of the list file written by this store
    std::optional<std::uint64_t> written_serial_; // and the number of its list, when given
};

} // namespace orro
