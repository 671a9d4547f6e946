// Playing a list through without a gap: our own MP3 decoding (libmpg123 over a track's audio window) fed to
// the mixer's music hook, with the next track ready to take over inside the audio buffer in which the current
// one ends.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct _SDL_AudioStream;
struct SDL_RWops;
struct mpg123_handle_struct;

namespace orro {

// The mixer's output: sample rate, SDL sample format and channel count.
struct OutputSpec {
    int rate = 44100;
    std::uint16_t format = 0;
    int channels = 2;
    int frame_bytes() const;
};

// One MP3 track: libmpg123 decodes the audio window of the file (its encoder delay and padding dropped, as a
// LAME or Xing header gives them) and SDL converts it to the output's format. Opening reads the first frame,
// so a file that holds no MPEG audio fails here, on the calling thread, and never in the audio callback.
class TrackDecoder {
public:
    // Raises PlaybackError with the cause when the file cannot be opened or decoded. `known_length` (seconds,
    // 0 when unknown) is carried for the position at the end.
    TrackDecoder(const std::string& path, double known_length, const OutputSpec& out);
    ~TrackDecoder();
    TrackDecoder(const TrackDecoder&) = delete;
    TrackDecoder& operator=(const TrackDecoder&) = delete;

    // Writes up to `bytes` of output samples (a whole number of frames) to `dst`; fewer only once the track
    // has ended, after which finished() is true.
    int read(std::uint8_t* dst, int bytes);
    bool finished() const { return finished_; }
    double known_length() const { return known_length_; }

private:
    void open_stream(long rate, int channels);
    void close();

    mpg123_handle_struct* mh_ = nullptr;
    SDL_RWops* rw_ = nullptr; // the audio window that the decoder reads
    _SDL_AudioStream* stream_ = nullptr;
    OutputSpec out_;
    long in_rate_ = 0;
    int in_channels_ = 0;
    bool eof_ = false; // the decoder has given its last sample
    bool flushed_ = false; // and the converter has been told so
    bool finished_ = false; // and everything has been handed out
    double known_length_ = 0.0;
    std::array<std::uint8_t, 16384> buffer_ {}; // decoded samples on their way to the converter
};

// The source of the mixer's music hook: the current track and the one queued after it. The audio thread reads
// them in the hook; the main thread swaps them under the same lock and only for as long as a swap takes (a
// track is opened before the lock is taken, and a finished one is closed after it is released).
class GaplessStream {
public:
    struct Status {
        bool has_track = false; // a track was started and not stopped since
        bool finished = false; // it has played to its end, and no queued track took over
        bool has_next = false;
        std::uint64_t frames = 0; // frames of the current track handed to the output
        std::uint64_t changes = 0; // how often a queued track has taken over, since the stream was made
        double known_length = 0.0; // of the current track, seconds
    };

    // Hooks the stream into the mixer, or unhooks it (the mixer's own music stream then plays again).
    void install(const OutputSpec& out);
    void uninstall();
    bool installed() const { return installed_; }
    const OutputSpec& output() const { return out_; }

    // Plays `track` from its start in place of anything earlier (the queued track is dropped), unpaused.
    void start(std::unique_ptr<TrackDecoder> track);
    // The track that takes over when the current one ends; replaces a queued one.
    void queue(std::unique_ptr<TrackDecoder> next);
    void clear_queue();
    // Drops the current and the queued track: silence.
    void stop();
    void set_paused(bool paused);
    Status status();

    // The hook itself: fills one buffer of the output (the mixer has already filled it with silence).
    void mix(std::uint8_t* stream, int len);

private:
    std::unique_ptr<TrackDecoder> take_retired();

    std::mutex mutex_;
    OutputSpec out_;
    bool installed_ = false;
    std::unique_ptr<TrackDecoder> current_;
    std::unique_ptr<TrackDecoder> next_;
    std::unique_ptr<TrackDecoder> retired_; // a finished track, closed on the main thread
    bool paused_ = false;
    std::uint64_t frames_ = 0;
    std::uint64_t changes_ = 0;
};

} // namespace orro
