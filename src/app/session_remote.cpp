/*
 * Maps a remote's requests onto the play session, and the session's state onto what the bus shows.
 * Stopped is kept here: stop() pauses at the start and notes the session's generation, and state()
 * shows Stopped until that number changes or another command clears it. state() also brings the
 * cover up to date through art_url(), which keeps at most one picture file at a time; the
 * destructor removes the last.
 */
#include "app/session_remote.hpp"

#include "library/tag_reader.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orro {

namespace {

// The picture's kind by its first bytes, as a file name's suffix; empty for one a desktop may not show.
std::string suffix_of(const std::vector<std::uint8_t>& b)
{
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return ".jpg";
    if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return ".png";
    if (b.size() >= 6 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8')
        return ".gif";
    return {};
}

// A file URL: the path with every byte outside the unreserved set and "/" written as %XX.
std::string file_url(const std::filesystem::path& path)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char c : path.string()) {
        // Unsigned, since a byte above 0x7F may be negative as a char and would then index outside
        // DIGITS. Bytes are escaped one by one: a space becomes %20, a two-byte letter such as
        // U+00E9 becomes %C3%A9.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '/' || c == '-'
            || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += DIGITS[b >> 4];
            out += DIGITS[b & 0xF];
        }
    }
    return out;
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Beside the target, so that the rename stays within one file system, where it replaces the
    // name in one step.
    const std::filesystem::path temporary = path.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so it goes on from `done`. A signal only repeats
    // the call; another failure leaves `done` short, which the check after the close turns into
    // false.
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
    // Renamed whole into place: a desktop never reads half a picture.
    if (done != bytes.size() || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

SessionRemote::SessionRemote(PlaySession& session, std::filesystem::path art_dir)
    : session_(session)
    , art_dir_(std::move(art_dir))
{
}

SessionRemote::~SessionRemote()
{
    if (!art_file_.empty())
        ::unlink(art_file_.c_str());
}

std::filesystem::path SessionRemote::runtime_art_dir()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path base;
    // Only an absolute path is taken from the environment. Otherwise the usual folder is tried,
    // /run/user/1000 for user 1000, if it can be written.
    if (runtime != nullptr && runtime[0] == '/')
        base = runtime;
    else if (const std::string fallback = "/run/user/" + std::to_string(::getuid());
             ::access(fallback.c_str(), W_OK) == 0)
        base = fallback;
    else
        return {};
    const std::filesystem::path dir = base / "orro";
    ::mkdir(dir.c_str(), 0700);
    // Only a folder of our own, that nobody else can write.
    struct stat st { };
    // This check decides, not mkdir's result, which also fails when the folder already exists.
    // lstat does not follow a link, so a link named "orro" is refused, as is a folder with any
    // group or other permission, such as 0750.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 0077) != 0)
        return {};
    return dir;
}

std::string SessionRemote::art_url()
{
    if (art_dir_.empty() || session_.tracks().empty())
        return {};
    const std::pair<std::uint64_t, std::size_t> key { session_.list_serial(), session_.current() };
    if (art_for_ == key)
        return art_url_;
    // Noted before the cover is read, so that a track without a usable one is not read again at
    // each state(): the empty URL is then the remembered answer.
    art_for_ = key;
    art_url_.clear();
    if (!art_file_.empty())
        ::unlink(art_file_.c_str());
    art_file_.clear();
    try {
        const CoverAndArtist tag = read_cover_and_artist(session_.current_track().file().str());
        if (!tag.picture || tag.picture->size() > MAX_ART_BYTES)
            return {};
        const std::string suffix = suffix_of(*tag.picture);
        if (suffix.empty())
            return {};
        // A new name for each track, so that a desktop does not show the last one from its cache.
        const std::filesystem::path file = art_dir_
            / ("cover-" + std::to_string(::getpid()) + "-" + std::to_string(++art_count_) + suffix);
        if (!write_file(file, *tag.picture))
            return {};
        art_file_ = file;
        art_url_ = file_url(file);
    } catch (...) {
        // A tag that cannot be read: no cover.
    }
    return art_url_;
}

RemoteState SessionRemote::state()
{
    RemoteState s;
    s.volume = session_.volume() / 100.0;
    s.shuffle = session_.shuffle();
    s.loop = session_.repeat() == Repeat::One ? RemoteState::Loop::Track
        : session_.repeat() == Repeat::All    ? RemoteState::Loop::Playlist
                                              : RemoteState::Loop::None;
    s.seeks = session_.seeks();
    // Without tracks the volume and the modes are still told; the rest keeps its defaults.
    if (session_.tracks().empty())
        return s;
    // A Stop holds until the session changes by other means (a key, a track).
    if (stopped_ && session_.generation() != stop_generation_)
        stopped_ = false;
    // A Stop comes before the session's own state, which by then is only paused. A list that has
    // ended also shows as Stopped.
    s.status = stopped_ || session_.list_ended() ? RemoteState::Status::Stopped
        : session_.playing()                     ? RemoteState::Status::Playing
                                                 : RemoteState::Status::Paused;
    const Track& t = session_.current_track();
    RemoteState::Track track;
    track.index = session_.current();
    track.title = std::string(t.title());
    track.album = std::string(t.album());
    if (!t.artist().empty())
        track.artists = { std::string(t.artist()) };
    // Seconds to microseconds: 3.5 becomes 3500000. A length that is not finite or not above 0 is
    // told as 0, as converting such a value could be undefined.
    track.length_us
        = std::isfinite(t.length) && t.length > 0.0 ? static_cast<std::int64_t>(t.length * 1e6) : 0;
    track.art_url = art_url();
    s.track = std::move(track);
    s.can_play = s.can_pause = s.can_seek = true;
    s.can_go_next = s.can_go_previous = true;
    return s;
}

std::int64_t SessionRemote::position_us()
{
    if (session_.tracks().empty())
        return 0;
    const double ms = session_.position_ms();
    return std::isfinite(ms) && ms > 0.0 ? static_cast<std::int64_t>(ms * 1000.0) : 0;
}

void SessionRemote::play()
{
    stopped_ = false;
    session_.resume();
}

void SessionRemote::pause()
{
    stopped_ = false;
    session_.pause();
}

void SessionRemote::play_pause()
{
    stopped_ = false;
    session_.toggle_pause();
}

void SessionRemote::stop()
{
    if (session_.tracks().empty())
        return;
    session_.pause();
    session_.seek_to(0.0);
    stopped_ = true;
    // Taken after the pause and the seek, which may change the number themselves; taken before
    // them, it could make state() drop the Stop at once.
    stop_generation_ = session_.generation();
}

void SessionRemote::next()
{
    stopped_ = false;
    session_.next();
}

void SessionRemote::previous()
{
    stopped_ = false;
    session_.previous();
}

void SessionRemote::set_position(std::int64_t us)
{
    session_.seek_to(static_cast<double>(us) / 1000.0);
    // A seek while stopped moves the position but keeps the Stop, so the number is taken again.
    if (stopped_)
        stop_generation_ = session_.generation();
}

void SessionRemote::set_volume(double volume)
{
    // Rounded, not cut: 0.29 * 100.0 is slightly below 29 in a double, and a plain cast would make
    // it 28. state() divides by 100 for the way back.
    session_.set_volume(static_cast<int>(std::lround(volume * 100.0)));
}

void SessionRemote::set_shuffle(bool on)
{
    session_.set_shuffle(on);
}

void SessionRemote::set_loop(RemoteState::Loop loop)
{
    session_.set_repeat(loop == RemoteState::Loop::Track ? Repeat::One
            : loop == RemoteState::Loop::Playlist        ? Repeat::All
                                                         : Repeat::Off);
}

} // namespace orro
