#include "audio/gapless.hpp"

#include "audio/playback.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>

namespace orro {

int OutputSpec::frame_bytes() const
{
    return std::max(1, channels) * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
}

void SDLCALL gapless_hook(void* udata, Uint8* stream, int len)
{
    (void)static_cast<GaplessStream*>(udata)->mix(stream, len);
}

GaplessStream::GaplessStream()
{
    open_shared_->stream = this;
}

GaplessStream::~GaplessStream()
{
    // An open that hangs is not waited for: the thread drops what it opens once it returns.
    bool busy = false;
    {
        std::lock_guard life(open_shared_->life);
        std::lock_guard lock(open_shared_->mutex);
        open_shared_->stream = nullptr;
        open_shared_->request.reset();
        busy = open_shared_->busy;
        open_shared_->wake.notify_all();
    }
    if (open_thread_.joinable()) {
        if (busy)
            open_thread_.detach();
        else
            open_thread_.join();
    }
    if (shaper_)
        SDL_FreeAudioStream(shaper_);
}

void GaplessStream::set_output(const OutputSpec& out)
{
    std::lock_guard lock(mutex_);
    out_ = out;
    // The converter is made anew for the next track.
    resampler_.reset();
    converter_format_ = {};
    publish();
}

void GaplessStream::install(const OutputSpec& out)
{
    set_output(out);
    Mix_HookMusic(gapless_hook, this);
    installed_ = true;
}

void GaplessStream::uninstall()
{
    if (installed_)
        Mix_HookMusic(nullptr, nullptr);
    installed_ = false;
    stop();
}

namespace {

// What was dropped under the lock, closed (files and decoders) once it is released.
struct Dropped {
    std::deque<std::unique_ptr<PcmSource>> sources;
    std::vector<std::unique_ptr<PcmSource>> retired;
};

} // namespace

void GaplessStream::start(QueuedTrack track, std::uint64_t first_frame, bool paused)
{
    Dropped dropped;
    std::lock_guard lock(mutex_);
    for (Segment& s : segments_)
        dropped.sources.push_back(std::move(s.track.source));
    segments_.clear();
    dropped.retired = std::move(retired_);
    retired_.clear();
    list_.reset();
    list_next_ = 0;
    passed_tail_.clear();
    {
        std::lock_guard published(published_mutex_);
        passed_due_.clear();
    }
    ++epoch_;
    opening_ = false;
    paused_ = paused;
    // A new start: nothing of what the converter holds belongs to it.
    resampler_.reset();
    converter_format_ = {};
    stale_ = false;
    if (track.source) {
        segments_.push_back(Segment { std::move(track) });
        segments_.back().frames = first_frame;
    }
    publish();
}

void GaplessStream::drop_following(std::deque<std::unique_ptr<PcmSource>>& dropped)
{
    while (segments_.size() > 1) {
        // Samples of a dropped track already in the converter must not reach the output.
        if (segments_.back().fed)
            stale_ = true;
        dropped.push_back(std::move(segments_.back().track.source));
        segments_.pop_back();
    }
    list_.reset();
    list_next_ = 0;
    passed_tail_.clear();
}

void GaplessStream::queue(QueuedTrack next)
{
    ++epoch_;
    Dropped dropped;
    std::lock_guard lock(mutex_);
    opening_ = false;
    drop_following(dropped.sources);
    if (next.source && !segments_.empty())
        segments_.push_back(Segment { std::move(next) });
    publish();
}

void GaplessStream::play_through(std::shared_ptr<const TrackList> list, std::size_t from, TrackOpener open)
{
    // The first track that opens is opened on the opening thread, never here: a file whose reads hang holds
    // that thread alone.
    const std::uint64_t epoch = ++epoch_;
    // Until it is served, the current track's end is not the list's.
    opening_ = true;
    Opener& o = *open_shared_;
    std::unique_lock lock(o.mutex);
    if (!open_thread_.joinable())
        open_thread_ = std::thread(open_loop, open_shared_);
    const std::uint64_t serial = ++o.serial;
    o.request = OpenRequest { std::move(list), from, open, serial, epoch };
    o.wake.notify_one();
    // A file that opens at once is ready when the call returns, as the caller expects of a local folder.
    o.served.wait_for(lock, FIRST_OPEN_WAIT, [&] { return o.done >= serial; });
}

bool GaplessStream::opens_a_list() const
{
    Opener& o = *open_shared_;
    const std::lock_guard lock(o.mutex);
    return o.busy || o.request.has_value();
}

void GaplessStream::open_loop(std::shared_ptr<Opener> shared)
{
    Opener& o = *shared;
    std::unique_lock lock(o.mutex);
    for (;;) {
        o.wake.wait(lock, [&] { return o.stream == nullptr || o.request.has_value(); });
        if (o.stream == nullptr)
            return;
        const OpenRequest request = std::move(*o.request);
        o.request.reset();
        o.busy = true;
        lock.unlock();
        std::vector<PassedOverTrack> failed;
        QueuedTrack first;
        std::size_t i = request.from;
        for (; request.list && i < request.list->size() && !first.source; ++i) {
            // What the open needs of the record is taken before it: while an open waits for a share, the
            // records the list points into may be replaced and freed (the folder looked at again).
            const Track& track = *(*request.list)[i];
            const std::string path = track.file().str();
            const double length = track.length;
            try {
                first = QueuedTrack { request.open(path), length, i };
            } catch (const std::exception& e) {
                failed.push_back({ i, path, e.what() });
            }
        }
        Dropped dropped;
        {
            // The stream's lock is taken under `life` alone: a caller waiting for this request never waits
            // for the stream's lock.
            std::lock_guard life(o.life);
            GaplessStream* stream = nullptr;
            {
                std::lock_guard guard(o.mutex);
                stream = o.stream;
            }
            if (stream != nullptr) {
                std::lock_guard stream_lock(stream->mutex_);
                if (stream->epoch_.load() == request.epoch) {
                    stream->opening_ = false;
                    stream->install_following(
                        request.list, i, request.open, std::move(first), std::move(failed), dropped.sources);
                }
            }
            dropped.sources.push_back(std::move(first.source));
        }
        dropped = {};
        lock.lock();
        o.busy = false;
        o.done = std::max(o.done, request.serial);
        o.served.notify_all();
    }
}

void GaplessStream::install_following(std::shared_ptr<const TrackList> list, std::size_t after,
    TrackOpener open, QueuedTrack first, std::vector<PassedOverTrack> failed,
    std::deque<std::unique_ptr<PcmSource>>& dropped)
{
    drop_following(dropped);
    if (segments_.empty()) {
        dropped.push_back(std::move(first.source));
        publish();
        return;
    }
    if (first.source) {
        segments_.push_back(Segment { std::move(first) });
        segments_.back().passed_over = std::move(failed);
    } else {
        passed_tail_ = std::move(failed);
    }
    list_ = std::move(list);
    list_next_ = after;
    opener_ = open;
    publish();
}

void GaplessStream::clear_queue()
{
    queue({});
}

void GaplessStream::stop()
{
    start({});
}

void GaplessStream::set_paused(bool paused)
{
    // Taken by the hook at its next buffer; no wait for one that is reading.
    paused_ = paused;
}

void GaplessStream::set_volume(int volume)
{
    volume_ = std::clamp(volume, 0, MAX_VOLUME);
}

GaplessStream::Status GaplessStream::status()
{
    // Finished tracks are closed here when the hook is not at work; else at a later call.
    std::vector<std::unique_ptr<PcmSource>> retired;
    {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock.owns_lock()) {
            retired = std::move(retired_);
            retired_.clear();
        }
    }
    std::lock_guard published(published_mutex_);
    return published_;
}

void GaplessStream::publish()
{
    Status s;
    s.changes = changes_;
    if (!segments_.empty()) {
        const Segment& front = segments_.front();
        s.has_track = true;
        s.finished = segments_.size() == 1 && front.input_done && converter_out() >= front.end && !opening_;
        s.has_next = segments_.size() > 1;
        s.frames = front.frames;
        s.known_length = front.track.known_length;
        s.index = front.track.index;
        if (s.has_next)
            s.next_index = segments_[1].track.index;
    }
    std::lock_guard published(published_mutex_);
    published_ = s;
}

std::vector<PassedOverTrack> GaplessStream::take_passed_over()
{
    std::lock_guard published(published_mutex_);
    return std::exchange(passed_due_, {});
}

void GaplessStream::open_following()
{
    if (!list_ || !opener_)
        return;
    std::vector<PassedOverTrack> failed;
    while (list_next_ < list_->size()) {
        const std::size_t i = list_next_++;
        // The record is not read after the open (see open_loop).
        const Track& track = *(*list_)[i];
        std::string path = track.file().str();
        const double length = track.length;
        try {
            Segment next { QueuedTrack { opener_(path), length, i } };
            next.passed_over = std::move(failed);
            segments_.push_back(std::move(next));
            return;
        } catch (const std::exception& e) {
            failed.push_back({ i, std::move(path), e.what() });
        }
    }
    for (PassedOverTrack& f : failed)
        passed_tail_.push_back(std::move(f));
}

void GaplessStream::retire_front()
{
    retired_.push_back(std::move(segments_.front().track.source));
    segments_.pop_front();
    ++changes_;
    {
        std::lock_guard published(published_mutex_);
        for (PassedOverTrack& f : segments_.front().passed_over)
            passed_due_.push_back(std::move(f));
    }
    segments_.front().passed_over.clear();
    // The one after it is opened now, while the new track plays.
    if (segments_.size() == 1)
        open_following();
}

std::uint64_t GaplessStream::output_frame_of(std::uint64_t input_frames) const
{
    return resampler_ ? resampler_->output_frames_for(input_frames) : 0;
}

std::uint64_t GaplessStream::converter_out() const
{
    return resampler_ ? resampler_->frames_out() : 0;
}

bool GaplessStream::restart_converter(const PcmFormat& format)
{
    resampler_.reset();
    if (shaper_)
        SDL_FreeAudioStream(shaper_);
    shaper_ = nullptr;
    converter_format_ = {};
    stale_ = false;
    if (format.rate <= 0 || format.channels <= 0 || format.channels > 255 || out_.rate <= 0)
        return false;
    if (format.channels != out_.channels || out_.format != AUDIO_S16SYS) {
        shaper_ = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(format.channels), out_.rate,
            out_.format, static_cast<Uint8>(out_.channels), out_.rate);
        if (!shaper_)
            return false;
    }
    resampler_ = std::make_unique<Resampler>(format.rate, out_.rate, format.channels);
    converter_format_ = format;
    return true;
}

void GaplessStream::drain()
{
    // The input is over for now: the last samples come out, to the frame, and the converter takes no more.
    resampler_->finish();
    // Nothing is ever held back after that; should it be, what is left is given up rather than waited for.
    if (resampler_->available() == 0)
        for (Segment& s : segments_)
            if ((s.input_done || s.split) && s.end > converter_out())
                s.end = converter_out();
}

int GaplessStream::take_output(std::uint8_t* dst, int frames)
{
    const auto n = static_cast<std::size_t>(frames);
    if (!shaper_)
        return static_cast<int>(resampler_->get(reinterpret_cast<std::int16_t*>(dst), n));
    resampled_.resize(n * static_cast<std::size_t>(converter_format_.channels));
    const std::size_t got = resampler_->get(resampled_.data(), n);
    const int bytes = static_cast<int>(got) * converter_format_.frame_bytes();
    if (got == 0 || SDL_AudioStreamPut(shaper_, resampled_.data(), bytes) != 0)
        return 0;
    // At one rate the shaper hands out each frame as it comes.
    const int out = SDL_AudioStreamGet(shaper_, dst, static_cast<int>(got) * out_.frame_bytes());
    return out > 0 ? out / out_.frame_bytes() : 0;
}

bool GaplessStream::feed()
{
    Segment* seg = nullptr;
    for (Segment& s : segments_)
        if (!s.input_done) {
            seg = &s;
            break;
        }
    if (!seg && list_ && list_next_ < list_->size()) {
        const std::size_t before = segments_.size();
        open_following();
        if (segments_.size() > before)
            seg = &segments_.back();
    }
    Segment& front = segments_.front();
    if (seg && !seg->split) {
        PcmSource& source = *seg->track.source;
        const PcmFormat format = source.format();
        // A finished converter, or one that holds samples of a dropped track, starts anew before the next
        // track; so does one of another form.
        const bool fits = resampler_ && format == converter_format_ && !stale_ && !resampler_->finished();
        if (!fits && seg == &front && (!seg->fed || !resampler_)) {
            // Nothing of an earlier track is left in the converter.
            if (!restart_converter(format)) {
                seg->input_done = true;
                seg->end = converter_out();
                return true;
            }
        } else if (!fits && seg->fed && resampler_) {
            // The track changes form midway: what it gave so far plays out first.
            seg->split = true;
            seg->end = output_frame_of(resampler_->frames_in());
        }
        if (resampler_ && format == converter_format_ && !stale_ && !resampler_->finished() && !seg->split) {
            const int frame = format.frame_bytes();
            const int room = static_cast<int>(buffer_.size()) - static_cast<int>(buffer_.size()) % frame;
            const int got = source.read(buffer_.data(), room);
            if (got > 0) {
                resampler_->put(reinterpret_cast<const std::int16_t*>(buffer_.data()),
                    static_cast<std::size_t>(got / frame));
                seg->fed = true;
                return true;
            }
            if (source.format() != format)
                return true; // the next feed meets the new form
            seg->input_done = true;
            seg->end = output_frame_of(resampler_->frames_in());
            return true;
        }
    }
    // Nothing to put in now: the current track's last frames are drained out of the converter.
    if (!resampler_ && (front.input_done || front.split)) {
        front.end = 0; // its converter is gone (a new output): it has played
        return true;
    }
    if (resampler_ && !resampler_->finished() && (front.input_done || front.split)
        && front.end > converter_out()) {
        drain();
        return true;
    }
    return false;
}

int GaplessStream::mix(std::uint8_t* stream, int len)
{
    std::lock_guard lock(mutex_);
    if (paused_)
        return 0;
    const int frame = out_.frame_bytes();
    int filled = 0;
    // Each step hands out frames, changes track, opens one or puts samples in; the bound only keeps a
    // source that never ends from holding the audio thread.
    for (int step = 0; step < (1 << 20) && !segments_.empty() && len - filled >= frame; ++step) {
        Segment& front = segments_.front();
        if ((front.input_done || front.split) && converter_out() >= front.end) {
            if (front.split) {
                // Its samples of the old form are out: the converter starts anew in the new one.
                front.split = false;
                front.fed = false;
                continue;
            }
            if (segments_.size() == 1) {
                // The end of the list: the tracks passed over after the last are due now.
                std::lock_guard published(published_mutex_);
                for (PassedOverTrack& f : passed_tail_)
                    passed_due_.push_back(std::move(f));
                passed_tail_.clear();
                break;
            }
            // The next track goes on in the same buffer.
            retire_front();
            continue;
        }
        const std::size_t available = resampler_ ? resampler_->available() : 0;
        if (available > 0) {
            std::uint64_t want
                = std::min<std::uint64_t>(available, static_cast<std::uint64_t>((len - filled) / frame));
            if (front.input_done || front.split)
                want = std::min(want, front.end - converter_out());
            const int got = take_output(stream + filled, static_cast<int>(want));
            if (got <= 0)
                break;
            filled += got * frame;
            front.frames += static_cast<std::uint64_t>(got);
            continue;
        }
        if (!feed())
            break;
    }
    const int volume = volume_.load();
    if (volume < MAX_VOLUME && filled > 0)
        scale(stream, filled, volume);
    publish();
    return filled;
}

void GaplessStream::scale(std::uint8_t* stream, int bytes, int volume)
{
    // The mixer's output is signed 16-bit unless the device asked otherwise; anything else goes through
    // SDL's own mixing at the volume, over silence.
    if (out_.format == AUDIO_S16SYS) {
        for (int i = 0; i + 1 < bytes; i += 2) {
            std::int16_t sample = 0;
            std::memcpy(&sample, stream + i, 2);
            sample = static_cast<std::int16_t>(sample * volume / MAX_VOLUME);
            std::memcpy(stream + i, &sample, 2);
        }
        return;
    }
    scaled_.assign(stream, stream + bytes);
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    SDL_MixAudioFormat(stream, scaled_.data(), out_.format, static_cast<Uint32>(bytes), volume);
}

} // namespace orro
