/*
 * Publishes the player on the session bus as an MPRIS object and turns bus calls into commands.
 * connect() opens the bus, registers two vtables with the service as their userdata, and only then
 * asks for the well-known name. From then on poll() drives the work: it reads the player's state
 * into `current_`, lets sd-bus dispatch waiting messages to the static callbacks, and announces
 * how `current_` differs from `shown_`. Getters answer mostly from `current_`, while commands go
 * to the `RemoteControl` and then read the state again. Callbacks report failure as a negative
 * errno, which sd-bus returns to the caller as an error.
 */
#include "remote/mpris.hpp"

#include "base/utf8.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace orro {

namespace {

constexpr const char* OBJECT = "/org/mpris/MediaPlayer2";
constexpr const char* ROOT = "org.mpris.MediaPlayer2";
constexpr const char* PLAYER = "org.mpris.MediaPlayer2.Player";
constexpr const char* NAME = "org.mpris.MediaPlayer2.orro";
constexpr const char* NO_TRACK = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// Valid only because connect() registers `service.get()` as the userdata and the vtable entries
// use offset 0, which sd-bus adds to that pointer. A nonzero offset in an entry would make this
// cast wrong.
MprisService& service_of(void* userdata)
{
    return *static_cast<MprisService*>(userdata);
}

// D-Bus texts are UTF-8 without NUL: bytes that are not (a title from a file name) become U+FFFD.
std::string bus_text(const std::string& text)
{
    // The NUL test is separate because U+0000 is a valid code point, yet the callers append the
    // result as a C string, which would end at the first NUL.
    if (utf8::is_valid(text) && text.find('\0') == std::string::npos)
        return text;
    // Code points 0xDC80 to 0xDCFF are lone surrogates, which UTF-8 may not carry, so one such as
    // 0xDCE9 is replaced before encoding. Each replacement is one for one, so the number of code
    // points stays the same.
    std::u32string cps = utf8::decode(text);
    for (char32_t& c : cps)
        if (c == 0 || (c >= 0xDC80 && c <= 0xDCFF))
            c = 0xFFFD;
    return utf8::encode(cps);
}

// The texts are fixed by MPRIS and must keep this spelling. The return after the switch covers a
// value outside the enumerators; leaving out a default lets compiler warnings point here when an
// enumerator is added.
const char* status_text(RemoteState::Status s)
{
    switch (s) {
    case RemoteState::Status::Playing:
        return "Playing";
    case RemoteState::Status::Paused:
        return "Paused";
    case RemoteState::Status::Stopped:
        return "Stopped";
    }
    return "Stopped";
}

// Must stay the inverse of set_loop(), which parses the same three texts.
const char* loop_text(RemoteState::Loop l)
{
    switch (l) {
    case RemoteState::Loop::None:
        return "None";
    case RemoteState::Loop::Track:
        return "Track";
    case RemoteState::Loop::Playlist:
        return "Playlist";
    }
    return "None";
}

// ---- Properties ----

int get_true(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    // A D-Bus boolean is passed to sd-bus as an int, here and in the other "b" getters.
    return sd_bus_message_append(reply, "b", 1);
}

int get_false(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "b", 0);
}

int get_identity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", "Orro");
}

int get_desktop_entry(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", "orro");
}

int get_empty_list(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    // For an array, sd-bus takes the element count first, so the 0 is the whole value: a list with
    // no entries.
    return sd_bus_message_append(reply, "as", 0);
}

// Answers Rate, MinimumRate and MaximumRate alike; equal limits tell clients that the speed is
// fixed. The literal must stay a double, because the variadic call converts nothing to match "d".
int get_one(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "d", 1.0);
}

int get_status(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", status_text(service_of(u).current().status));
}

int get_loop(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", loop_text(service_of(u).current().loop));
}

int get_shuffle(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*)
{
    return sd_bus_message_append(reply, "b", service_of(u).current().shuffle ? 1 : 0);
}

int get_volume(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*)
{
    return sd_bus_message_append(reply, "d", service_of(u).current().volume);
}

// Asks the player directly instead of using `current_`, since the position moves on between polls.
// The cast guarantees the 64-bit argument that "x" reads from the variadic list.
int get_position(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*)
{
    return sd_bus_message_append(
        reply, "x", static_cast<std::int64_t>(service_of(u).control().position_us()));
}

// Appends one {sv} pair to an open a{sv} array. `type` must be a single basic type, as its first
// character also selects how `value` is read: for "s" and "o" it is the text pointer itself, for
// "x" a pointer to the int64. After a failure the remaining steps are skipped and the first error
// is returned.
int append_entry(sd_bus_message* m, const char* key, const char* type, const void* value)
{
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0)
        r = sd_bus_message_append(m, "s", key);
    if (r >= 0)
        r = sd_bus_message_open_container(m, 'v', type);
    if (r >= 0)
        r = sd_bus_message_append_basic(m, type[0], value);
    if (r >= 0)
        r = sd_bus_message_close_container(m);
    if (r >= 0)
        r = sd_bus_message_close_container(m);
    return r;
}

// Builds the a{sv} map, adding optional keys only when there is something to say: a length of 0 or
// less, an empty album, an empty cover URL or an empty artist list leaves its key out. The track
// id is present in either case. An error at any step is returned without closing the outer array,
// so the reply fails as a whole.
int get_metadata(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*)
{
    const std::optional<RemoteState::Track>& track = service_of(u).current().track;
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (r < 0)
        return r;
    // With no track the map holds only the id that MPRIS reserves for "no track", so clients need
    // not handle a missing id.
    if (!track) {
        r = append_entry(reply, "mpris:trackid", "o", NO_TRACK);
        return r < 0 ? r : sd_bus_message_close_container(reply);
    }
    const std::string id = track_object_path(track->index);
    const std::string title = bus_text(track->title);
    const std::string album = bus_text(track->album);
    const std::int64_t length = track->length_us;
    r = append_entry(reply, "mpris:trackid", "o", id.c_str());
    if (r >= 0 && length > 0)
        r = append_entry(reply, "mpris:length", "x", &length);
    if (r >= 0)
        r = append_entry(reply, "xesam:title", "s", title.c_str());
    if (r >= 0 && !track->album.empty())
        r = append_entry(reply, "xesam:album", "s", album.c_str());
    if (r >= 0 && !track->art_url.empty()) {
        const std::string url = bus_text(track->art_url);
        r = append_entry(reply, "mpris:artUrl", "s", url.c_str());
    }
    // append_entry() writes a single basic value, so the nested array is opened by hand here.
    if (r >= 0 && !track->artists.empty()) {
        // xesam:artist is a list of texts.
        r = sd_bus_message_open_container(reply, 'e', "sv");
        if (r >= 0)
            r = sd_bus_message_append(reply, "s", "xesam:artist");
        if (r >= 0)
            r = sd_bus_message_open_container(reply, 'v', "as");
        if (r >= 0)
            r = sd_bus_message_open_container(reply, 'a', "s");
        for (const std::string& artist : track->artists) {
            if (r < 0)
                break;
            // The temporary from bus_text() lives until the end of this statement, which is enough
            // because sd-bus copies the text into the message.
            r = sd_bus_message_append(reply, "s", bus_text(artist).c_str());
        }
        // Closes the three containers opened above, innermost first: the array, the variant, then
        // the dict entry.
        for (int i = 0; i < 3 && r >= 0; ++i)
            r = sd_bus_message_close_container(reply);
    }
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

// Defines one boolean getter per capability flag, reading the named `RemoteState` field from
// `current_`.
#define ORRO_FLAG_GETTER(name, field)                                                                        \
    int name(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*)  \
    {                                                                                                        \
        return sd_bus_message_append(reply, "b", service_of(u).current().field ? 1 : 0);                     \
    }
ORRO_FLAG_GETTER(get_can_go_next, can_go_next)
ORRO_FLAG_GETTER(get_can_go_previous, can_go_previous)
ORRO_FLAG_GETTER(get_can_play, can_play)
ORRO_FLAG_GETTER(get_can_pause, can_pause)
ORRO_FLAG_GETTER(get_can_seek, can_seek)
#undef ORRO_FLAG_GETTER

// After a command the state is read again, so that a Get in the same poll sees its effect.
void refresh(MprisService& s)
{
    s.current() = s.control().state();
}

int set_loop(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* u, sd_bus_error* error)
{
    const char* text = nullptr;
    const int r = sd_bus_message_read(value, "s", &text);
    if (r < 0)
        return r;
    // The view points into the message, which outlives this call, so no copy is needed. The
    // comparison is exact, including case: "none" is refused as an invalid argument.
    const std::string_view t = text;
    MprisService& s = service_of(u);
    if (t == "None")
        s.control().set_loop(RemoteState::Loop::None);
    else if (t == "Track")
        s.control().set_loop(RemoteState::Loop::Track);
    else if (t == "Playlist")
        s.control().set_loop(RemoteState::Loop::Playlist);
    else
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "LoopStatus is None, Track or Playlist");
    refresh(s);
    return 1;
}

int set_shuffle(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* u, sd_bus_error*)
{
    // sd-bus writes a "b" through an int pointer; passing a bool here would let it write past the
    // variable.
    int on = 0;
    const int r = sd_bus_message_read(value, "b", &on);
    if (r < 0)
        return r;
    service_of(u).control().set_shuffle(on != 0);
    refresh(service_of(u));
    return 1;
}

int set_volume(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* u, sd_bus_error* error)
{
    double v = 0.0;
    const int r = sd_bus_message_read(value, "d", &v);
    if (r < 0)
        return r;
    // NaN is the one value that differs from itself. It needs its own test because it compares
    // false with both limits and would pass through the clamp below. Ordinary values are clamped:
    // -0.3 becomes 0 and 1.7 becomes 1.
    if (!(v == v)) // NaN
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "Volume is a number");
    // Below 0 counts as 0; the player's loudest is 1.
    service_of(u).control().set_volume(v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v);
    refresh(service_of(u));
    return 1;
}

int set_rate(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void*, sd_bus_error*)
{
    // The player plays at 1.0 only, and ignores other rates, as MPRIS allows.
    double v = 0.0;
    const int r = sd_bus_message_read(value, "d", &v);
    return r < 0 ? r : 1;
}

// ---- Methods ----

int reply_after(sd_bus_message* m, MprisService& s)
{
    refresh(s);
    return sd_bus_reply_method_return(m, "");
}

int method_raise(sd_bus_message* m, void*, sd_bus_error*)
{
    // Still replies, because the caller may be waiting, though nothing is raised; this matches
    // CanRaise being false.
    return sd_bus_reply_method_return(m, "");
}

int method_quit(sd_bus_message* m, void* u, sd_bus_error*)
{
    // The service is used again after quit() returns, to refresh the state and send the reply, so
    // an implementation of quit() must not destroy the service itself.
    service_of(u).control().quit();
    return reply_after(m, service_of(u));
}

// The guard reads `current_`, which each command refreshes. If two Next calls come in one poll and
// the first reaches a track with nothing after it, the second finds `can_go_next` false and is
// ignored. The caller gets a normal empty reply either way.
int method_next(sd_bus_message* m, void* u, sd_bus_error*)
{
    MprisService& s = service_of(u);
    if (s.current().can_go_next)
        s.control().next();
    return reply_after(m, s);
}

int method_previous(sd_bus_message* m, void* u, sd_bus_error*)
{
    MprisService& s = service_of(u);
    if (s.current().can_go_previous)
        s.control().previous();
    return reply_after(m, s);
}

int method_pause(sd_bus_message* m, void* u, sd_bus_error*)
{
    MprisService& s = service_of(u);
    if (s.current().can_pause)
        s.control().pause();
    return reply_after(m, s);
}

int method_play_pause(sd_bus_message* m, void* u, sd_bus_error*)
{
    MprisService& s = service_of(u);
    // Either flag is enough, since the command may turn out to be a pause or a start.
    if (s.current().can_pause || s.current().can_play)
        s.control().play_pause();
    return reply_after(m, s);
}

int method_stop(sd_bus_message* m, void* u, sd_bus_error*)
{
    service_of(u).control().stop();
    return reply_after(m, service_of(u));
}

int method_play(sd_bus_message* m, void* u, sd_bus_error*)
{
    MprisService& s = service_of(u);
    if (s.current().can_play)
        s.control().play();
    return reply_after(m, s);
}

// Moves by a relative offset in microseconds. At 5,000,000 an offset of -8,000,000 gives
// -3,000,000, which is set as 0. In a track of 200,000,000, going from 190,000,000 by 20,000,000
// passes the end and acts as Next, or does nothing if there is no next track. Landing exactly on
// the end is still a plain seek.
int method_seek(sd_bus_message* m, void* u, sd_bus_error*)
{
    std::int64_t offset = 0;
    const int r = sd_bus_message_read(m, "x", &offset);
    if (r < 0)
        return r;
    MprisService& s = service_of(u);
    if (s.current().can_seek && s.current().track) {
        const std::int64_t now = s.control().position_us();
        // Saturating: an offset near the int64 range must not wrap.
        const std::int64_t target = offset > 0 && now > INT64_MAX - offset ? INT64_MAX
            : offset < 0 && now < INT64_MIN - offset                       ? INT64_MIN
                                                                           : now + offset;
        // A length of 0 or less counts as unknown: the end test is then skipped and the target
        // goes to the player, which clamps it.
        const std::int64_t length = s.current().track->length_us;
        // Beyond the end: as Next; before the start: the start (as MPRIS says).
        if (length > 0 && target > length) {
            if (s.current().can_go_next)
                s.control().next();
        } else {
            s.control().set_position(target < 0 ? 0 : target);
        }
    }
    return reply_after(m, s);
}

// Takes an absolute position together with the id of the track the client meant, so a request sent
// just before a track change does not move the new track. With an unknown length only the lower
// bound is checked. An ignored request still gets a normal reply.
int method_set_position(sd_bus_message* m, void* u, sd_bus_error*)
{
    const char* id = nullptr;
    std::int64_t position = 0;
    const int r = sd_bus_message_read(m, "ox", &id, &position);
    if (r < 0)
        return r;
    MprisService& s = service_of(u);
    const std::optional<RemoteState::Track>& track = s.current().track;
    // A stale track id, a negative position or one beyond the track's end is ignored, as MPRIS says.
    if (s.current().can_seek && track && track_object_path(track->index) == id && position >= 0
        && (track->length_us <= 0 || position <= track->length_us))
        s.control().set_position(position);
    return reply_after(m, s);
}

int method_open_uri(sd_bus_message* m, void*, sd_bus_error* error)
{
    const char* uri = nullptr;
    const int r = sd_bus_message_read(m, "s", &uri);
    if (r < 0)
        return r;
    // sd_bus_error_set() fills the error and returns a matching negative errno, so its result can
    // be returned directly. The refusal agrees with the empty SupportedUriSchemes list.
    return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "Orro plays its own music folder only");
}

// Marks properties whose new value is sent in PropertiesChanged. Names that publish_changes()
// lists must carry this flag in PLAYER_VTABLE, because sd-bus refuses to emit a change for a
// property without it.
constexpr std::uint64_t CHANGES = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;
// Promises that the value does not change while the object exists, so clients may cache it. Use it
// only with getters that return a fixed value.
constexpr std::uint64_t CONST = SD_BUS_VTABLE_PROPERTY_CONST;

// sd-bus keeps pointing at this table for as long as its slot lives, so it must have static
// storage.
const sd_bus_vtable ROOT_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", method_raise, 0),
    SD_BUS_METHOD("Quit", "", "", method_quit, 0),
    SD_BUS_PROPERTY("CanQuit", "b", get_true, 0, CONST),
    SD_BUS_PROPERTY("CanRaise", "b", get_false, 0, CONST),
    SD_BUS_PROPERTY("CanSetFullscreen", "b", get_false, 0, CONST),
    SD_BUS_PROPERTY("Fullscreen", "b", get_true, 0, CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", get_false, 0, CONST),
    SD_BUS_PROPERTY("Identity", "s", get_identity, 0, CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", get_desktop_entry, 0, CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", get_empty_list, 0, CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", get_empty_list, 0, CONST),
    SD_BUS_VTABLE_END,
};

// The signatures here must agree with what the callbacks read and append. Position has no change
// flag, as it moves constantly: clients work it out from the playback status and rate, and Seeked
// tells them of jumps.
const sd_bus_vtable PLAYER_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", method_next, 0),
    SD_BUS_METHOD("Previous", "", "", method_previous, 0),
    SD_BUS_METHOD("Pause", "", "", method_pause, 0),
    SD_BUS_METHOD("PlayPause", "", "", method_play_pause, 0),
    SD_BUS_METHOD("Stop", "", "", method_stop, 0),
    SD_BUS_METHOD("Play", "", "", method_play, 0),
    SD_BUS_METHOD("Seek", "x", "", method_seek, 0),
    SD_BUS_METHOD("SetPosition", "ox", "", method_set_position, 0),
    SD_BUS_METHOD("OpenUri", "s", "", method_open_uri, 0),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", get_status, 0, CHANGES),
    SD_BUS_WRITABLE_PROPERTY("LoopStatus", "s", get_loop, set_loop, 0, CHANGES),
    SD_BUS_WRITABLE_PROPERTY("Rate", "d", get_one, set_rate, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("Shuffle", "b", get_shuffle, set_shuffle, 0, CHANGES),
    SD_BUS_PROPERTY("Metadata", "a{sv}", get_metadata, 0, CHANGES),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", get_volume, set_volume, 0, CHANGES),
    SD_BUS_PROPERTY("Position", "x", get_position, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", get_one, 0, CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", get_one, 0, CONST),
    SD_BUS_PROPERTY("CanGoNext", "b", get_can_go_next, 0, CHANGES),
    SD_BUS_PROPERTY("CanGoPrevious", "b", get_can_go_previous, 0, CHANGES),
    SD_BUS_PROPERTY("CanPlay", "b", get_can_play, 0, CHANGES),
    SD_BUS_PROPERTY("CanPause", "b", get_can_pause, 0, CHANGES),
    SD_BUS_PROPERTY("CanSeek", "b", get_can_seek, 0, CHANGES),
    SD_BUS_PROPERTY("CanControl", "b", get_true, 0, CONST),
    SD_BUS_VTABLE_END,
};

// Receives the bus's answer to a name request, for the plain name and the instance name alike. An
// error reply or an unreadable one counts as a refusal. It returns 0 even then, since the outcome
// is handled by name_reply().
int on_name_reply(sd_bus_message* m, void* u, sd_bus_error*)
{
    MprisService& s = service_of(u);
    const char* name = static_cast<const char*>(sd_bus_message_get_destination(m));
    (void)name;
    if (sd_bus_message_is_method_error(m, nullptr)) {
        s.name_reply(false, "");
        return 0;
    }
    std::uint32_t result = 0;
    if (sd_bus_message_read(m, "u", &result) < 0) {
        s.name_reply(false, "");
        return 0;
    }
    // 1: the primary owner; 4: already it. 3: another has it (without queueing, nothing else comes back).
    s.name_reply(result == 1 || result == 4, "");
    return 0;
}

// The session bus as sd-bus finds it (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus). A service
// started by the system with neither set (the kiosk unit, for a user whose session bus systemd keeps by
// lingering) finds the user's bus in its usual place, /run/user/<uid>/bus.
int open_session_bus(sd_bus** bus)
{
    // If either variable is set, sd-bus can find the bus by its own rules, and the environment's
    // choice must win over the guessed path.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr)
        return sd_bus_open_user(bus);
    const std::string path = "/run/user/" + std::to_string(::getuid()) + "/bus";
    // Without a socket at the usual place, the standard call is left to produce the error that
    // connect() reports.
    if (::access(path.c_str(), F_OK) != 0)
        return sd_bus_open_user(bus);
    int r = sd_bus_new(bus);
    if (r >= 0)
        r = sd_bus_set_address(*bus, ("unix:path=" + path).c_str());
    // Makes sd-bus do the opening handshake with a bus daemon, through which the connection gets
    // its unique name. It must be set before the start.
    if (r >= 0)
        r = sd_bus_set_bus_client(*bus, 1);
    if (r >= 0)
        r = sd_bus_start(*bus);
    // Leaves `*bus` null on failure, so the caller has nothing to release.
    if (r < 0 && *bus != nullptr)
        *bus = sd_bus_unref(*bus);
    return r;
}

} // namespace

// Index 7 gives "/io/orro/Orro/track/7". SetPosition recognises the current track by comparing
// this text with the client's id, so both uses must go through this function.
std::string track_object_path(std::size_t index)
{
    return "/io/orro/Orro/track/" + std::to_string(index);
}

MprisService::MprisService(RemoteControl& control, sd_bus* bus)
    : control_(control)
    , bus_(bus)
{
}

// The slots go first: dropping them removes the callbacks that hold a pointer to this object, and
// each slot also keeps a reference to the bus. Closing the connection then makes the bus release
// the name.
MprisService::~MprisService()
{
    for (sd_bus_slot* slot : slots_)
        sd_bus_slot_unref(slot);
    if (bus_)
        sd_bus_close_unref(bus_);
}

std::unique_ptr<MprisService> MprisService::connect(RemoteControl& control, std::string& why)
{
    sd_bus* bus = nullptr;
    int r = open_session_bus(&bus);
    if (r < 0) {
        why = std::string("no session bus: ") + std::strerror(-r);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used. From here the service owns
    // the bus, and the early returns below close it through the destructor.
    std::unique_ptr<MprisService> service(new MprisService(control, bus));
    // Starting with both states equal means the first poll announces only what has changed since
    // now.
    service->current_ = control.state();
    service->shown_ = service->current_;
    // Both interfaces are registered before the name is requested, so a client that sees the name
    // appear finds the object ready to answer.
    for (const auto& [interface, vtable] :
        { std::pair { ROOT, ROOT_VTABLE }, std::pair { PLAYER, PLAYER_VTABLE } }) {
        sd_bus_slot* slot = nullptr;
        r = sd_bus_add_object_vtable(bus, &slot, OBJECT, interface, vtable, service.get());
        if (r < 0) {
            why = std::string("cannot offer ") + interface + ": " + std::strerror(-r);
            return nullptr;
        }
        service->slots_.push_back(slot);
    }
    sd_bus_slot* slot = nullptr;
    // Does not wait: the answer reaches on_name_reply() during a later poll(), so a returned
    // service may not hold a name yet. Flags 0 neither queue for the name nor take it from its
    // owner. Supplying a callback also matters because sd-bus's default handler closes the
    // connection when the name is refused.
    r = sd_bus_request_name_async(bus, &slot, NAME, 0, on_name_reply, service.get());
    if (r < 0) {
        why = std::string("cannot ask for ") + NAME + ": " + std::strerror(-r);
        return nullptr;
    }
    service->slots_.push_back(slot);
    return service;
}

// Runs at most twice: once for the plain name and, after a refusal, once for the instance name.
// `asked_instance_` tells which request an answer belongs to. With process id 4242 the second name
// ends in ".orro.instance4242". If that is refused too, `name_` stays empty and the service
// carries on without a well-known name.
void MprisService::name_reply(bool granted, const std::string&)
{
    if (granted) {
        name_ = asked_instance_ ? std::string(NAME) + ".instance" + std::to_string(::getpid()) : NAME;
        return;
    }
    if (asked_instance_)
        return;
    // Another player holds the name: a second instance takes one of its own, as MPRIS asks.
    asked_instance_ = true;
    const std::string instance = std::string(NAME) + ".instance" + std::to_string(::getpid());
    sd_bus_slot* slot = nullptr;
    if (sd_bus_request_name_async(bus_, &slot, instance.c_str(), 0, on_name_reply, this) >= 0)
        slots_.push_back(slot);
}

bool MprisService::poll(std::string& why)
{
    // Once the connection has failed, later calls return at once and leave `why` untouched; only
    // the failing call fills it.
    if (dead_)
        return false;
    // Read before dispatching, so that the getters and the capability guards work from this
    // frame's state and not the last one's.
    current_ = control_.state();
    for (int i = 0; i < MAX_MESSAGES_PER_POLL; ++i) {
        // A positive result means some work was done and more may be waiting, 0 that nothing is
        // left for now. With more waiting than the bound allows, the rest stays queued for the
        // next poll.
        const int r = sd_bus_process(bus_, nullptr);
        if (r == 0)
            break;
        if (r < 0) {
            dead_ = true;
            why = std::string("the session bus has gone: ") + std::strerror(-r);
            return false;
        }
    }
    // Read again because handled commands may have changed the player. It must precede
    // publish_changes(), which compares this state with `shown_`.
    current_ = control_.state();
    publish_changes();
    return true;
}

// Only the names of changed properties are collected; sd-bus calls their getters for the values,
// which is why `current_` must already be up to date. All changes of one poll travel in a single
// signal. A property added to the state needs a comparison here, or clients will not hear of it.
void MprisService::publish_changes()
{
    std::vector<const char*> changed;
    if (current_.status != shown_.status)
        changed.push_back("PlaybackStatus");
    if (current_.track != shown_.track)
        changed.push_back("Metadata");
    if (current_.volume != shown_.volume)
        changed.push_back("Volume");
    if (current_.shuffle != shown_.shuffle)
        changed.push_back("Shuffle");
    if (current_.loop != shown_.loop)
        changed.push_back("LoopStatus");
    if (current_.can_go_next != shown_.can_go_next)
        changed.push_back("CanGoNext");
    if (current_.can_go_previous != shown_.can_go_previous)
        changed.push_back("CanGoPrevious");
    if (current_.can_play != shown_.can_play)
        changed.push_back("CanPlay");
    if (current_.can_pause != shown_.can_pause)
        changed.push_back("CanPause");
    if (current_.can_seek != shown_.can_seek)
        changed.push_back("CanSeek");
    if (!changed.empty()) {
        // The list is passed as a null-terminated array of strings, so the terminator is added
        // only once there is something to send.
        changed.push_back(nullptr);
        sd_bus_emit_properties_changed_strv(bus_, OBJECT, PLAYER, const_cast<char**>(changed.data()));
    }
    // Compares the jump counter and not the position, so normal playback raises no signal. The
    // position sent is read at this moment.
    if (current_.seeks != shown_.seeks)
        sd_bus_emit_signal(
            bus_, OBJECT, PLAYER, "Seeked", "x", static_cast<std::int64_t>(control_.position_us()));
    shown_ = current_;
}

} // namespace orro
