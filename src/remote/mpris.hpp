// remote/: control from outside the window: the MPRIS interface on the session bus (sd-bus from libsystemd),
// through which desktops, playerctl, phones and headsets (through bluez's mpris-proxy) drive the player. Of
// ours it includes base/ only: what it shows and what it is asked to do pass through `RemoteControl`, which
// the program implements over its play session.
//
// The MPRIS service: org.mpris.MediaPlayer2.orro on the session bus, with the root and the Player interface.
// It never waits: poll() is called once a frame and handles what has come, within a bound.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_slot;

namespace orro {

// What the bus shows: the player's state as it is now.
struct RemoteState {
    enum class Status { Playing, Paused, Stopped };
    Status status = Status::Stopped;
    // The current track; none before anything has been played.
    struct Track {
        std::size_t index = 0; // in the player's list: names the track on the bus
        std::string title;
        std::vector<std::string> artists;
        std::string album;
        std::int64_t length_us = 0;
        std::string art_url; // file:// URL of the cover, or empty
        bool operator==(const Track&) const = default;
    };
    std::optional<Track> track;
    double volume = 1.0; // 0 to 1
    bool shuffle = false;
    enum class Loop { None, Track, Playlist };
    Loop loop = Loop::None;
    bool can_go_next = false;
    bool can_go_previous = false;
    bool can_play = false;
    bool can_pause = false;
    bool can_seek = false;
    // Counts the jumps in the position (a seek, a track started again): each one is signalled as Seeked.
    std::uint64_t seeks = 0;

    bool operator==(const RemoteState&) const = default;
};

// What the bus asks of the player; every command comes on the main thread, from poll().
class RemoteControl {
public:
    virtual ~RemoteControl() = default;
    virtual RemoteState state() = 0;
    virtual std::int64_t position_us() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void play_pause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // To `us` in the current track (clamped to it by the player).
    virtual void set_position(std::int64_t us) = 0;
    virtual void set_volume(double volume) = 0;
    virtual void set_shuffle(bool on) = 0;
    virtual void set_loop(RemoteState::Loop loop) = 0;
    virtual void quit() = 0;
};

// The object path of a track on the bus.
std::string track_object_path(std::size_t index);

class MprisService {
public:
    // The messages handled in one poll at most: a flood of calls waits for the next frames and never holds
    // the frame loop (10,000 calls a second are 500 a frame at 20 frames a second).
    static constexpr int MAX_MESSAGES_PER_POLL = 2000;

    // Connects to the session bus and asks for the name (org.mpris.MediaPlayer2.orro; when another player
    // has it, ...orro.instance<pid>, as MPRIS asks of a second instance). Without a session bus: none, and
    // `why` says what failed.
    static std::unique_ptr<MprisService> connect(RemoteControl& control, std::string& why);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // Handles the calls that have come (at most MAX_MESSAGES_PER_POLL), then tells the bus what changed
    // since the last poll (PropertiesChanged, and Seeked for a jump in the position). False once the bus has
    // gone: `why` then says so, and the service does nothing more.
    bool poll(std::string& why);
    // The well-known name the service holds, once the bus has granted it (empty until then).
    const std::string& name() const { return name_; }

    // The state as the bus last saw it.
    const RemoteState& shown() const { return shown_; }

    // For the bus's callbacks.
    RemoteControl& control() { return control_; }
    RemoteState& current() { return current_; }
    void name_reply(bool granted, const std::string& name);

private:
    MprisService(RemoteControl& control, sd_bus* bus);
    void publish_changes();

    RemoteControl& control_;
    sd_bus* bus_ = nullptr;
    std::vector<sd_bus_slot*> slots_;
    std::string name_;
    bool asked_instance_ = false;
    RemoteState shown_; // what the bus was last told
    RemoteState current_; // read once a poll
    bool dead_ = false;
};

} // namespace orro
