// `remote.mpris`: the play session seen and driven from the session bus. What a remote asks is done through
// the session, as a key press would do it; the cover goes to the bus as a file in $XDG_RUNTIME_DIR (memory,
// not the disk), or not at all.
#pragma once

#include "audio/play_session.hpp"
#include "remote/mpris.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orro {

class SessionRemote final : public RemoteControl {
public:
    // The most bytes of a cover handed to the bus as a file.
    static constexpr std::size_t MAX_ART_BYTES = 16u << 20;

    // `art_dir`: where covers are written (empty: none are).
    SessionRemote(PlaySession& session, std::filesystem::path art_dir);
    ~SessionRemote() override;
    SessionRemote(const SessionRemote&) = delete;
    SessionRemote& operator=(const SessionRemote&) = delete;

    RemoteState state() override;
    std::int64_t position_us() override;
    void play() override;
    void pause() override;
    void play_pause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void set_position(std::int64_t us) override;
    void set_volume(double volume) override;
    void set_shuffle(bool on) override;
    void set_loop(RemoteState::Loop loop) override;
    void quit() override { quit_ = true; }

    // Whether Quit was asked for: the frame loop then ends as after a window close.
    bool quit_asked() const { return quit_; }

    // The folder for covers: $XDG_RUNTIME_DIR/orro (made, private to the user), or empty.
    static std::filesystem::path runtime_art_dir();

private:
    // The current track's cover as a file:// URL, written once per track.
    std::string art_url();

    PlaySession& session_;
    std::filesystem::path art_dir_;
    bool quit_ = false;
    bool stopped_ = false; // Stop was asked: paused at the start, shown as Stopped until Play
    std::uint64_t stop_generation_ = 0;
    // The cover written for (list, index): its URL and file.
    std::optional<std::pair<std::uint64_t, std::size_t>> art_for_;
    std::string art_url_;
    std::filesystem::path art_file_;
    std::uint64_t art_count_ = 0;
};

} // namespace orro
