// Playing a list through without a gap: our own decoding (decoder.hpp, a decoder per format) fed to the
// mixer's music hook through one converter that runs on from track to track, with the tracks that follow
// opened by the stream itself inside the audio buffer in which the one before them ends.
#pragma once

#include "audio/decoder.hpp"
#include "audio/playback.hpp"
#include "audio/resampler.hpp"
#include "library/track.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct _SDL_AudioStream;

namespace orro {

// The mixer's output: sample rate, SDL sample format and channel count.
struct OutputSpec {
    int rate = 44100;
    std::uint16_t format = 0;
    int channels = 2;
    int frame_bytes() const;
};

// What the stream plays: a track's samples, the length that the position reads at its end (seconds, 0 when
// unknown) and its place in the list that plays through, if it came from one.
struct QueuedTrack {
    std::unique_ptr<PcmSource> source;
    double known_length = 0.0;
    std::optional<std::size_t> index;
};

// Opens tracks for the stream: the decoder of a file (raises PlaybackError with the cause).
using TrackOpener = std::unique_ptr<PcmSource> (*)(const std::string& path);

// The source of the mixer's music hook: the current track and the ones after it. The tracks' samples pass
// through one converter to the output's form; from one track to the next of the same form the converter
// runs on, so a tone cut into files is played whole at any rate. At the end of the last track (or before a
// track of another form) it is drained: everything a track holds is played, to the frame.
//
// The audio thread reads the tracks in the hook, under the stream's lock; the main thread swaps them under
// the same lock, only for as long as a swap takes (a track is opened before the lock is taken, and finished
// ones are closed after it is released). What the frame loop polls (status, the tracks passed over, pause and
// volume) never takes that lock: the hook publishes where it stands after each buffer, so a read that hangs
// on a share holds the sound, not the frames. Given a list to play through, the first track to follow is
// opened on a thread of the stream's own, and each later one by the stream itself, on the audio thread, as
// soon as the one before it has given its last sample, however short that track is.
class GaplessStream {
public:
    struct Status {
        bool has_track = false; // a track was started and not stopped since
        bool finished = false; // it has played to its end, and no track follows (nor is one being opened)
        bool has_next = false;
        std::uint64_t frames = 0; // frames of the current track handed to the output
        std::uint64_t changes = 0; // how often a following track has taken over, since the stream was made
        double known_length = 0.0; // of the current track, seconds
        std::optional<std::size_t> index; // of the current track in the list
        std::optional<std::size_t> next_index; // of the first track ready to follow it
    };

    GaplessStream();
    ~GaplessStream();
    GaplessStream(const GaplessStream&) = delete;
    GaplessStream& operator=(const GaplessStream&) = delete;

    // Hooks the stream into the mixer, or unhooks it (the mixer's own music stream then plays again).
    void install(const OutputSpec& out);
    void uninstall();
    bool installed() const { return installed_; }
    const OutputSpec& output() const { return out_; }
    // The output's form without the mixer (the stream is driven by calling mix).
    void set_output(const OutputSpec& out);

    // Plays `track` in place of anything earlier (what followed is dropped), unpaused or paused; its
    // position counts from `first_frame` (output frames: where a seek put the track).
    void start(QueuedTrack track, std::uint64_t first_frame = 0, bool paused = false);
    // The one track that takes over when the current one ends, in place of what would follow.
    void queue(QueuedTrack next);
    // The tracks list[from], list[from + 1], ... follow the current one, each in turn; one that cannot be
    // opened is passed over. The first that opens is opened on the stream's opening thread, the call waiting
    // for it up to FIRST_OPEN_WAIT (a file that takes longer, on a share that hangs, follows once it has
    // opened); each later one by the stream when the track before it has given its last sample. The list's
    // records outlive the stream, and those of an earlier list live while opens_a_list() says so.
    void play_through(std::shared_ptr<const TrackList> list, std::size_t from, TrackOpener open);
    // Whether a list given to play_through is still being opened on the opening thread (its records are
    // read there until it is served), or waits to be.
    bool opens_a_list() const;
    static constexpr std::chrono::milliseconds FIRST_OPEN_WAIT { 250 };
    void clear_queue();
    // Drops the current track and those that follow: silence.
    void stop();
    void set_paused(bool paused);
    // The loudness of what the hook hands out: 0 (silence) to MAX_VOLUME (the samples as decoded).
    static constexpr int MAX_VOLUME = 128;
    void set_volume(int volume);
    // Where the stream stood after the hook's last buffer or the last command, whichever came later: never
    // waits for the hook.
    Status status();
    // The tracks passed over before the one that now plays (or, once the list has ended, after the last),
    // each given once.
    std::vector<PassedOverTrack> take_passed_over();

    // The hook itself: fills one buffer of the output (the mixer has already filled it with silence);
    // answers the bytes it filled.
    int mix(std::uint8_t* stream, int len);

private:
    struct Segment {
        explicit Segment(QueuedTrack t)
            : track(std::move(t))
        {
        }
        QueuedTrack track;
        std::vector<PassedOverTrack> passed_over; // the list's tracks before this one that failed to open
        bool input_done = false; // the converter has all of the track's samples
        bool split = false; // the track changes form: its samples so far drain before the converter restarts
        bool fed = false; // some of its samples went into the converter since it last restarted
        std::uint64_t end = 0; // with input_done or split: the converter's output frame where its part ends
        std::uint64_t frames = 0; // frames handed to the output
    };
    // Opens the list's next track that opens, as the last segment; the ones that fail before it are kept
    // for the change (or, with none left, for the end).
    void open_following();
    void retire_front();
    // Gives the converter more input: the first track not yet all in, or silence to drain it.
    bool feed();
    bool restart_converter(const PcmFormat& format);
    void drain();
    std::uint64_t converter_out() const;
    int take_output(std::uint8_t* dst, int frames);
    void drop_following(std::deque<std::unique_ptr<PcmSource>>& dropped);
    std::uint64_t output_frame_of(std::uint64_t input_frames) const;
    // Brings `bytes` of output to the volume.
    void scale(std::uint8_t* stream, int bytes, int volume);
    // With the lock held: makes what status() answers the state as it is now.
    void publish();
    // The opening thread's requests (the first track of each list given to play_through) and what it shares
    // with the stream; the thread holds it too, so that a stream that goes while an open hangs leaves the
    // thread to finish and drop what it opened.
    struct OpenRequest {
        std::shared_ptr<const TrackList> list;
        std::size_t from = 0;
        TrackOpener open = nullptr;
        std::uint64_t serial = 0;
        std::uint64_t epoch = 0;
    };
    struct Opener {
        std::mutex life; // held while a first track is installed, and by the stream as it goes
        std::mutex mutex;
        std::condition_variable wake; // a request came, or the stream goes
        std::condition_variable served; // a request was served
        std::optional<OpenRequest> request;
        std::uint64_t serial = 0; // the last request made
        std::uint64_t done = 0; // the last request served
        bool busy = false; // opening
        GaplessStream* stream = nullptr; // null once the stream goes
    };
    static void open_loop(std::shared_ptr<Opener> opener);
    // With the lock held: the first track of a list (or the failures before none opened) as what follows.
    void install_following(std::shared_ptr<const TrackList> list, std::size_t after, TrackOpener open,
        QueuedTrack first, std::vector<PassedOverTrack> failed,
        std::deque<std::unique_ptr<PcmSource>>& dropped);

    std::mutex mutex_;
    OutputSpec out_;
    bool installed_ = false;
    std::deque<Segment> segments_; // the current track first
    std::vector<std::unique_ptr<PcmSource>> retired_; // finished tracks, closed on the main thread
    std::shared_ptr<const TrackList> list_;
    std::size_t list_next_ = 0; // the index of the list's next track to open
    TrackOpener opener_ = nullptr;
    std::vector<PassedOverTrack> passed_tail_; // failed after the last track that opened
    std::atomic<bool> paused_ { false };
    std::atomic<int> volume_ { MAX_VOLUME };
    std::uint64_t changes_ = 0;
    // Counts every command that changes what follows the current track: a first track opened for an earlier
    // list is not installed after it.
    std::atomic<std::uint64_t> epoch_ { 0 };
    // A list given to play_through whose first track is being opened: the current track's end is not the
    // list's until it is installed.
    std::atomic<bool> opening_ { false };

    // What the frame loop reads, under a lock of its own that is held only to copy.
    std::mutex published_mutex_;
    Status published_;
    std::vector<PassedOverTrack> passed_due_; // ready for take_passed_over

    std::shared_ptr<Opener> open_shared_ = std::make_shared<Opener>();
    std::thread open_thread_; // started by the first play_through

    // The converter: our resampler to the output's rate, then SDL for the output's sample form and channels
    // when they differ from the track's (at one rate, SDL converts frame for frame).
    std::unique_ptr<Resampler> resampler_;
    _SDL_AudioStream* shaper_ = nullptr;
    PcmFormat converter_format_;
    bool stale_ = false; // holds samples of a dropped track after the current one's: restart after it
    alignas(std::int16_t) std::array<std::uint8_t, 16384> buffer_ {}; // samples on their way to the converter
    std::vector<std::int16_t> resampled_; // on their way to the shaper
    std::vector<std::uint8_t> scaled_; // output on its way to SDL's mixing at the volume
};

} // namespace orro
