// audio/: the playback engine, SDL2_mixer behind the read window that the tag reader of library/ finds (and,
// for playing a list through, libmpg123 with the next track prepared). Of ours it includes base/ and
// library/; app/ shuts it down before the platform ends SDL.
//
// The playback engine: SDL2_mixer's music stream, one per process, playing one track at a time.
#pragma once

#include "base/load_on_thread.hpp"
#include "base/regular_file.hpp"
#include "library/track.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct _Mix_Music;
struct SDL_RWops;

namespace orro {

class GaplessStream;
class PcmSource;

// A failure of the engine: no audio output, or a track that cannot be opened, decoded or started. The text
// is the library's own.
class PlaybackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A track of a list playing through that could not be opened, and why.
struct PassedOverTrack {
    std::size_t index = 0;
    std::string path;
    std::string cause;
};

// Where a list playing through stands, read at one instant.
struct ThroughState {
    std::uint64_t changes = 0; // as track_changes()
    std::optional<std::size_t> index; // of the track that plays, once one of the list has taken over
    std::optional<std::size_t> next; // of the track ready to follow it
    bool ended = false; // as ended()
};

// The one music stream of the process. Its state after each call:
//
// - Nothing loaded (before the first load, after a failed load, after shutdown): the position is 0, pause and
//   resume do nothing.
// - Loaded and started: the position counts from 0 in milliseconds and holds still while paused.
// - Played to its end: the position stays at the track's full length (the length the caller passed to
//   `load`, else the decoder's duration, else the last position seen), never the mixer's -1.
//
// A load first stops and drops the earlier track, so a failed load leaves silence rather than the previous
// track playing on under the new one's title.
class PlaybackEngine {
public:
    PlaybackEngine();
    // Shuts the engine down (shutdown) when it opened the output: an engine owned by a scope goes before the
    // platform that its owner made first.
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Whether the audio output is open.
    bool is_initialised() const;
    // Opens the audio output with the mixer's default settings and readies MP3 decoding. Raises
    // PlaybackError with SDL's text when there is no audio output.
    void initialise();
    // Stops the track and closes the audio output (the platform's shutdown calls this).
    void shutdown();
    // Shuts down as shutdown does, unless the audio callback is held (a read of the track that hangs on a
    // share) and stays so for `wait`: then nothing is done and the answer is false, for the caller to end
    // the process without the engine.
    // A load that hangs on its loader thread counts as held too.
    bool shutdown_within(std::chrono::milliseconds wait);
    // How long the callback has not come back when it counts as held.
    static constexpr std::chrono::milliseconds CALLBACK_HELD { 250 };

    // Makes the file the one track in place of any earlier one. The mixer reads only the file's audio
    // (find_audio_range): no tag reaches it. `known_length` (seconds, 0 when unknown) is
    // what the position reads once the track has played to its end. Raises PlaybackError when the output is
    // not open or the file cannot be opened or decoded.
    //
    // The file is opened and read on a loader thread, the call waiting for it up to LOAD_WAIT. A file that
    // takes longer (a share that hangs) goes on loading: the call returns, nothing is loaded yet, and play,
    // pause and resume are kept for the track until finish_load takes it in.
    void load(const std::string& path, double known_length = 0.0);
    static constexpr std::chrono::milliseconds LOAD_WAIT { 250 };
    // A load still on its loader thread.
    bool loading() const { return loader_.pending(); }
    // Once a frame: takes in the track of a load that came back after its wait, and plays it if play came
    // before. The cause when that load failed; nothing otherwise (also while it goes on loading).
    // It also gives the mixer what pause, resume and set_volume held back while its callback was held (see
    // callback_held), once the callback has come back.
    std::optional<std::string> finish_load();
    // Whether the mixer's audio callback has not come back for CALLBACK_HELD (a read of the track that hangs
    // on a share): a call into the mixer would wait for it, so pause, resume and set_volume keep what they
    // ask for and finish_load hands it on later.
    bool callback_held() const;
    // Plays the loaded track once from its beginning. Raises PlaybackError when nothing is loaded or the
    // mixer refuses.
    void play();
    void pause();
    void resume();

    // The audio output went away (a USB DAC unplugged, a Bluetooth speaker out of reach, a disk driver's
    // file that cannot grow): true once after SDL has said so, on whatever thread.
    bool take_output_lost();
    // Closes the lost output and drops the track, holding its position: nothing plays on unheard.
    void hold_after_output_lost();
    bool output_held() const { return held_; }
    double held_position_ms() const { return held_ms_; }
    // Opens the output again (the default device) after a loss. Raises PlaybackError as initialise does;
    // the output stays held then.
    void reopen_output();
    // Milliseconds the current track has played since its start (see the states above).
    double position_ms();
    // Goes to `ms` (clamped to 0 and, where the length is known, to the track's end) in the current track,
    // playing or paused as it was; a track that had played to its end plays again from there. The position
    // reads the new place at once. Nothing happens before a track has been started. Raises PlaybackError
    // when the track cannot seek; it then plays on where it was.
    void seek_ms(double ms);
    // The loudness of the music, 0 to 100 percent (100 at the start): the mixer's music volume, or the gain
    // of the play-through decoding; the system's mixer is left alone. Kept across loads and modes.
    void set_volume(int percent);
    int volume() const { return volume_; }

    bool loaded() const;
    // The title that the mixer's own tag parsing found in what it was given: empty, since the read window
    // keeps every tag from it.
    std::string mixer_title_tag() const;
    // True from `play` until the track ends or another is loaded, paused or not.
    bool started() const { return started_; }
    // True once a started track has played to its end.
    bool ended() const;

    // Playing a list through without a gap. On, the engine decodes the tracks itself (gapless.hpp) and a
    // queued track takes over from the current one inside the audio buffer in which it ends; off (the
    // default), the mixer's own music stream plays one track at a time. Switching drops the current track.
    // Load, play, pause, resume, the position and the end behave the same either way.
    void set_gapless(bool on);
    bool gapless() const { return gapless_; }
    // With gapless playing on: the file becomes the track that follows the current one when it ends, in place
    // of any queued one. Raises PlaybackError when gapless playing is off, the output is not open, or the
    // file cannot be opened or decoded; nothing is queued then.
    void queue_next(const std::string& path, double known_length = 0.0);
    // With gapless playing on: the tracks list[from], list[from + 1], ... follow the current one, each in
    // turn, in place of any queued one; a track that cannot be opened is passed over (take_passed_over). The
    // first that opens is opened here; each later one by the engine itself as soon as the track before it
    // has given its last sample, however short that track is. Raises PlaybackError as queue_next does when
    // gapless playing is off or the output is not open.
    void play_through(std::shared_ptr<const TrackList> list, std::size_t from);
    // Whether a list given to play_through is still being opened (the records it points into are read).
    bool opens_a_list() const;
    ThroughState through_state();
    // The list's tracks passed over before the one that now plays (or after the last, once the list has
    // ended), each given once.
    std::vector<PassedOverTrack> take_passed_over();
    void clear_next();
    // How often a queued track has taken over from the one before it since the engine was made; a load never
    // counts. The current track's position counts from 0 again at each change.
    std::uint64_t track_changes() const;

private:
    // What the loader thread gives: the mixer's music, or the decoder of our own decoding.
    struct LoadedTrack {
        _Mix_Music* music = nullptr;
        std::unique_ptr<PcmSource> decoder;
        LoadedTrack() = default;
        LoadedTrack(LoadedTrack&& other) noexcept;
        LoadedTrack& operator=(LoadedTrack&& other) noexcept;
        ~LoadedTrack();
    };
    void take_in(LoadedTrack loaded, const std::string& path, double known_length);
    void drop_track();
    void install_gapless();
    void play_gapless();
    double gapless_position_ms();
    void seek_gapless(double ms);

    struct MusicDeleter {
        void operator()(_Mix_Music* music) const;
    };
    std::unique_ptr<_Mix_Music, MusicDeleter> music_;
    bool audio_started_ = false; // SDL's audio subsystem started by initialise
    bool started_ = false;
    double end_ms_ = 0.0; // the full length, read once the track has ended
    double last_ms_ = 0.0; // the last position seen while it played
    bool paused_ = false; // by pause(), until resume() or a new play()
    int volume_ = 100;
    std::optional<bool> held_pause_; // the mixer's pause (true) or resume (false), held back
    bool held_volume_ = false; // the volume, held back
    bool held_ = false; // the output was lost and is closed until reopen_output
    double held_ms_ = 0.0; // where the track stood when it was lost

    bool gapless_ = false;
    // The loaded track plays through our own decoding though gapless playing is off: the mixer plays MP3
    // alone.
    bool own_decoding_ = false;
    bool own_decoding() const { return gapless_ || own_decoding_; }
    std::unique_ptr<GaplessStream> stream_; // the music hook's source while gapless playing is on
    std::unique_ptr<PcmSource> pending_; // loaded, not yet started
    bool gapless_loaded_ = false;
    std::string gapless_path_; // the loaded track, opened again when it is played again
    double gapless_length_ = 0.0;
    std::shared_ptr<const TrackList> through_list_; // the list given to play_through, and from where
    std::size_t through_from_ = 0;

    LoadOnThread<LoadedTrack> loader_;
    std::string loading_path_; // of the load on the loader thread, and its length
    double loading_length_ = 0.0;
    bool play_when_loaded_ = false; // play came while it loaded
    bool pause_when_loaded_ = false; // and pause after it
};

// An engine that lives as long as the process, for the tests and fuzz targets that share one; the programs
// own theirs (app/main.cpp).
PlaybackEngine& playback();

// A stream over the bytes [begin, end) of the file for the mixer: positions count from `begin`, seeks are
// clamped to the window and reads end at `end`. Closing it closes the file. Raises PlaybackError when the
// file cannot be opened.
// `zeros` zero bytes follow the file's bytes in the stream.
SDL_RWops* open_audio_window(
    const std::string& path, std::uint64_t begin, std::uint64_t end, std::uint64_t zeros = 0);
// The same over a file already open (find_audio_range kept it): the track is opened once.
SDL_RWops* open_audio_window(
    FileDescriptor file, std::uint64_t begin, std::uint64_t end, std::uint64_t zeros = 0);

// The zero bytes after the audio in the mixer's window: as many as the longest footer that the mixer looks
// for at the end (ID3v1's 128 bytes), so that none of its checks finds one.
constexpr std::uint64_t MIXER_TAIL = 128;

} // namespace orro
