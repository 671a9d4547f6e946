// The cache file's layout, every number little-endian, every text its size (4 bytes) and its bytes:
//   "orroscan", the version (4 bytes), the settings (4 bytes), the folder;
//   the album and artist names (a count, then the texts; a record names one by its place from 1, 0 for none);
//   the tracks (a count, then each: its name from the music folder, the title, the album, artist and album
//   artist by place, the length (an IEEE double), the size and modification time of its file (8 bytes each),
//   the track and disc numbers (2 bytes each) and a byte of flags: 1 a compilation, 2 the fallback record);
//   the playlist files (a count, then each: its name from the music folder, its size and modification time);
//   the playlists read (a count, then each: the name shown, the file, its lines (a count, the texts), its
//   tracks (a count, then each by its place from 0));
//   an FNV-1a hash (8 bytes) of all the bytes before it; then the file ends.
#include "library/scan_cache.hpp"

#include "base/atomic_file.hpp"
#include "base/fingerprint.hpp"
#include "base/regular_file.hpp"

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

namespace orro {

namespace {

constexpr std::string_view MAGIC = "orroscan";

// The settings' bits.
constexpr std::uint32_t RECURSIVE = 1;
constexpr std::uint32_t ID3V1 = 2;
constexpr std::uint32_t COLLECTION = 4;
constexpr std::uint32_t PLAYLISTS = 8;
constexpr unsigned FORMATS_SHIFT = 8;
constexpr AudioFormat FORMATS[]
    = { AudioFormat::Mp3, AudioFormat::Flac, AudioFormat::Ogg, AudioFormat::Opus, AudioFormat::M4a };

constexpr std::uint8_t COMPILATION = 1;
constexpr std::uint8_t FALLBACK = 2;

// The fewest bytes a track's entry takes (two empty texts and the fixed fields): bounds the count read
// against the bytes left before anything is made for them.
constexpr std::uint64_t MIN_TRACK_BYTES = 4 + 4 + 3 * 4 + 8 + 8 + 8 + 2 + 2 + 1;
// The longest playing time taken (a week): a length beyond is no scan's.
constexpr double MAX_LENGTH = 7 * 24 * 3600.0;
constexpr std::size_t BUFFER = 64 * 1024;

// A name from the music folder as a scan lists it: not empty, relative, without NUL, without an empty, "."
// or ".." part, and (outside a tree walk) without a "/".
bool plausible_name(std::string_view name, bool recursive)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return false;
    if (!recursive)
        return name.find('/') == std::string_view::npos && name != "." && name != "..";
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find('/', start);
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// The records' bytes on their way to the file, a block at a time, hashed as they go.
class Writer {
public:
    explicit Writer(AtomicFile& file)
        : file_(file)
    {
        buffer_.reserve(BUFFER);
    }
    void bytes(std::string_view b)
    {
        written_ += b.size();
        if (written_ > MAX_SCAN_CACHE_BYTES)
            throw std::length_error(
                "the records take more than " + std::to_string(MAX_SCAN_CACHE_BYTES) + " bytes");
        hash_ = fnv1a(hash_, b);
        buffer_.append(b);
        if (buffer_.size() >= BUFFER)
            flush();
    }
    template <typename T> void number(T v)
    {
        std::array<char, sizeof(T)> b {};
        auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (char& c : b) {
            c = static_cast<char>(u & 0xFF);
            u = static_cast<decltype(u)>(u >> 8);
        }
        bytes({ b.data(), b.size() });
    }
    void real(double v) { number(std::bit_cast<std::uint64_t>(v)); }
    void text(std::string_view t)
    {
        if (t.size() > MAX_SCAN_CACHE_TEXT)
            throw std::length_error("a text of more than " + std::to_string(MAX_SCAN_CACHE_TEXT) + " bytes");
        number(static_cast<std::uint32_t>(t.size()));
        bytes(t);
    }
    void finish()
    {
        const std::uint64_t h = hash_;
        number(h);
        flush();
    }

private:
    void flush()
    {
        file_.write(buffer_);
        buffer_.clear();
    }
    AtomicFile& file_;
    std::string buffer_;
    std::uint64_t hash_ = FNV_OFFSET;
    std::uint64_t written_ = 0;
};

// The file's bytes, a block at a time, no more than the file's size when opened, hashed as they go. The
// first failure stays: every later read answers false.
class Reader {
public:
    Reader(int fd, std::uint64_t size)
        : fd_(fd)
        , left_(size)
    {
    }
    std::uint64_t left() const { return left_ + (end_ - at_); }
    std::uint64_t hash() const { return hash_; }
    bool bytes(char* out, std::size_t n)
    {
        while (n > 0) {
            if (at_ == end_ && !fill())
                return false;
            const std::size_t take = std::min(n, end_ - at_);
            std::memcpy(out, buffer_.data() + at_, take);
            hash_ = fnv1a(hash_, { buffer_.data() + at_, take });
            at_ += take;
            out += take;
            n -= take;
        }
        return true;
    }
    template <typename T> bool number(T& v)
    {
        std::array<char, sizeof(T)> b {};
        if (!bytes(b.data(), b.size()))
            return false;
        std::make_unsigned_t<T> u = 0;
        for (std::size_t i = b.size(); i-- > 0;)
            u = static_cast<decltype(u)>((u << 8) | static_cast<unsigned char>(b[i]));
        v = static_cast<T>(u);
        return true;
    }
    bool real(double& v)
    {
        std::uint64_t bits = 0;
        if (!number(bits))
            return false;
        v = std::bit_cast<double>(bits);
        return true;
    }
    bool text(std::string& t)
    {
        std::uint32_t size = 0;
        if (!number(size))
            return false;
        if (size > MAX_SCAN_CACHE_TEXT || size > left())
            return fail("a text's size is out of bounds");
        t.resize(size);
        return bytes(t.data(), size);
    }
    bool fail(std::string why)
    {
        if (why_.empty())
            why_ = std::move(why);
        return false;
    }
    const std::string& why() const { return why_; }

private:
    bool fill()
    {
        if (left_ == 0)
            return fail("it is cut short");
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, buffer_.size()));
        const ReadResult got = read_at(fd_, offset_, buffer_.data(), want);
        if (got.error != 0)
            return fail(std::strerror(got.error));
        if (got.size == 0)
            return fail("it is cut short");
        at_ = 0;
        end_ = got.size;
        offset_ += got.size;
        left_ -= got.size;
        return true;
    }
    int fd_;
    std::uint64_t offset_ = 0;
    std::uint64_t left_;
    std::array<char, BUFFER> buffer_ {};
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    std::uint64_t hash_ = FNV_OFFSET;
    std::string why_;
};

// The store of the records read, held while they are made (each record holds it too).
struct StoreHold {
    TextStore* store;
    ~StoreHold() { store->release(); }
};

} // namespace

ScanCacheKey scan_cache_key(const std::string& music_dir, const LibraryOptions& options)
{
    ScanCacheKey key;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(music_dir, ec);
    key.folder = ec ? music_dir : absolute.lexically_normal().string();
    const ScanOptions& scan = options.scan;
    key.settings = (scan.recursive ? RECURSIVE : 0) | (scan.id3v1 ? ID3V1 : 0)
        | (scan.collection ? COLLECTION : 0) | (options.playlists ? PLAYLISTS : 0);
    for (std::size_t i = 0; i < std::size(FORMATS); ++i)
        if (scan.formats.has(FORMATS[i]))
            key.settings |= 1U << (FORMATS_SHIFT + i);
    return key;
}

std::filesystem::path scan_cache_dir()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / "orro";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {};
    return std::filesystem::path(home) / ".cache" / "orro";
}

std::filesystem::path scan_cache_file(const std::filesystem::path& dir, const ScanCacheKey& key)
{
    std::uint64_t h = fnv1a(FNV_OFFSET, key.folder);
    h = fnv1a(h, std::to_string(key.settings));
    return dir / ("scan-" + hex16(h));
}

void write_scan_cache(
    const std::filesystem::path& file, const ScanCacheKey& key, const LibraryRecords& records)
{
    if (records.stamps.size() != records.tracks.size()
        || records.playlist_stamps.size() != records.playlist_files.size())
        throw std::invalid_argument("records without their stamps");
    const std::filesystem::path dir = file.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        throw std::system_error(ec, "cannot make the folder " + dir.string());
    AtomicFile out(dir, file.filename().string());
    Writer w(out);
    w.bytes(MAGIC);
    w.number(SCAN_CACHE_VERSION);
    w.number(key.settings);
    w.text(key.folder);

    // Each album, artist and album artist name once, by where it lies (records of one scan share them).
    std::vector<std::string_view> names;
    std::unordered_map<std::string_view, std::uint32_t> places;
    const auto place = [&](std::string_view name) -> std::uint32_t {
        if (name.empty())
            return 0;
        const auto [it, added] = places.try_emplace(name, static_cast<std::uint32_t>(names.size() + 1));
        if (added)
            names.push_back(name);
        return it->second;
    };
    std::vector<std::array<std::uint32_t, 3>> track_names;
    track_names.reserve(records.tracks.size());
    for (const Track& t : records.tracks)
        track_names.push_back({ place(t.album()), place(t.artist()), place(t.album_artist()) });
    w.number(static_cast<std::uint32_t>(names.size()));
    for (const std::string_view n : names)
        w.text(n);

    w.number(static_cast<std::uint32_t>(records.tracks.size()));
    for (std::size_t i = 0; i < records.tracks.size(); ++i) {
        const Track& t = records.tracks[i];
        const FileStamp& stamp = records.stamps[i];
        w.text(t.file().name());
        w.text(t.title());
        for (const std::uint32_t n : track_names[i])
            w.number(n);
        w.real(t.length);
        w.number(stamp.size);
        w.number(stamp.mtime_ns);
        w.number(static_cast<std::uint16_t>(t.track_number()));
        w.number(static_cast<std::uint16_t>(t.disc_number()));
        w.number(
            static_cast<std::uint8_t>((t.compilation() ? COMPILATION : 0) | (stamp.fallback ? FALLBACK : 0)));
    }

    w.number(static_cast<std::uint32_t>(records.playlist_files.size()));
    for (std::size_t i = 0; i < records.playlist_files.size(); ++i) {
        w.text(records.playlist_files[i]);
        w.number(records.playlist_stamps[i].size);
        w.number(records.playlist_stamps[i].mtime_ns);
    }
    w.number(static_cast<std::uint32_t>(records.playlists.size()));
    const Track* first = records.tracks.data();
    for (const Playlist& p : records.playlists) {
        w.text(p.name);
        w.text(p.file);
        w.number(static_cast<std::uint32_t>(p.messages.size()));
        for (const std::string& m : p.messages)
            w.text(m);
        w.number(static_cast<std::uint32_t>(p.tracks.size()));
        for (const Track* t : p.tracks)
            w.number(static_cast<std::uint32_t>(t - first));
    }
    w.finish();
    out.commit();
}

std::optional<LibraryRecords> read_scan_cache(const std::filesystem::path& file, const ScanCacheKey& key,
    const std::string& music_dir, std::string& why)
{
    const OpenedFile opened = open_regular_file(file.string());
    if (opened.failure != OpenedFile::Failure::None) {
        why = opened.failure == OpenedFile::Failure::Open && opened.error == ENOENT
            ? "there is none"
            : describe_failure(
                opened, { "{}", "{}", "it is not a regular file", "it is not a regular file" });
        return std::nullopt;
    }
    if (opened.size > MAX_SCAN_CACHE_BYTES) {
        why = "it holds more than " + std::to_string(MAX_SCAN_CACHE_BYTES) + " bytes";
        return std::nullopt;
    }
    Reader r(opened.fd.get(), opened.size);
    const auto refuse = [&](std::string reason) -> std::optional<LibraryRecords> {
        why = r.why().empty() ? std::move(reason) : r.why();
        return std::nullopt;
    };
    const auto corrupt = [&] { return refuse("its bytes are not as written"); };

    std::string magic(MAGIC.size(), '\0');
    if (!r.bytes(magic.data(), magic.size()) || magic != MAGIC)
        return refuse("it is not a scan cache");
    std::uint32_t version = 0;
    std::uint32_t settings = 0;
    std::string folder;
    if (!r.number(version))
        return corrupt();
    if (version != SCAN_CACHE_VERSION)
        return refuse("it is of another version (" + std::to_string(version) + ")");
    if (!r.number(settings) || !r.text(folder))
        return corrupt();
    if (settings != key.settings)
        return refuse("it is for other settings");
    if (folder != key.folder)
        return refuse("it is for another folder");
    const bool recursive = (settings & RECURSIVE) != 0;

    const StoreHold hold { TextStore::make(join_path(music_dir, "")) };
    TextStore& store = *hold.store;
    std::uint32_t name_count = 0;
    if (!r.number(name_count) || name_count > 3 * MAX_SCAN_FILES
        || name_count * std::uint64_t { 4 } > r.left())
        return corrupt();
    std::vector<const char*> names(name_count + 1, nullptr);
    std::string text;
    for (std::uint32_t i = 1; i <= name_count; ++i) {
        if (!r.text(text) || text.empty())
            return corrupt();
        names[i] = store.add(text);
    }

    LibraryRecords records;
    std::uint32_t track_count = 0;
    if (!r.number(track_count) || track_count > MAX_SCAN_FILES || track_count * MIN_TRACK_BYTES > r.left())
        return corrupt();
    records.tracks.reserve(track_count);
    records.stamps.reserve(track_count);
    std::string name;
    std::string previous;
    std::string title;
    for (std::uint32_t i = 0; i < track_count; ++i) {
        std::array<std::uint32_t, 3> at {};
        double length = 0;
        FileStamp stamp;
        std::uint16_t track_number = 0;
        std::uint16_t disc_number = 0;
        std::uint8_t flags = 0;
        if (!r.text(name) || !r.text(title) || !r.number(at[0]) || !r.number(at[1]) || !r.number(at[2])
            || !r.real(length) || !r.number(stamp.size) || !r.number(stamp.mtime_ns)
            || !r.number(track_number) || !r.number(disc_number) || !r.number(flags))
            return corrupt();
        if (!plausible_name(name, recursive) || (i > 0 && !scan_order_less(recursive, previous, name))
            || at[0] > name_count || at[1] > name_count || at[2] > name_count || !std::isfinite(length)
            || length < 0 || length > MAX_LENGTH || (flags & ~(COMPILATION | FALLBACK)) != 0)
            return corrupt();
        stamp.fallback = (flags & FALLBACK) != 0;
        TrackNumbers numbers;
        numbers.track = track_number;
        numbers.disc = disc_number;
        numbers.compilation = (flags & COMPILATION) != 0;
        records.tracks.emplace_back(
            store, store.add({ name, title }), length, names[at[0]], names[at[1]], names[at[2]], numbers);
        records.stamps.push_back(stamp);
        previous.swap(name);
    }

    std::uint32_t file_count = 0;
    if (!r.number(file_count) || file_count > MAX_PLAYLISTS)
        return corrupt();
    for (std::uint32_t i = 0; i < file_count; ++i) {
        FileStamp stamp;
        if (!r.text(name) || !r.number(stamp.size) || !r.number(stamp.mtime_ns)
            || !plausible_name(name, recursive))
            return corrupt();
        records.playlist_files.push_back(name);
        records.playlist_stamps.push_back(stamp);
    }
    std::uint32_t list_count = 0;
    if (!r.number(list_count) || list_count > file_count)
        return corrupt();
    records.playlists.reserve(list_count);
    for (std::uint32_t i = 0; i < list_count; ++i) {
        Playlist p;
        std::uint32_t lines = 0;
        if (!r.text(p.name) || !r.text(p.file) || !r.number(lines) || lines > PLAYLIST_MAX_MESSAGES + 2)
            return corrupt();
        p.messages.resize(lines);
        for (std::string& m : p.messages)
            if (!r.text(m))
                return corrupt();
        std::uint32_t entries = 0;
        if (!r.number(entries) || entries > PLAYLIST_MAX_ENTRIES || entries * std::uint64_t { 4 } > r.left())
            return corrupt();
        p.tracks.reserve(entries);
        for (std::uint32_t e = 0; e < entries; ++e) {
            std::uint32_t place = 0;
            if (!r.number(place) || place >= track_count)
                return corrupt();
            p.tracks.push_back(&records.tracks[place]);
        }
        records.playlists.push_back(std::move(p));
    }

    const std::uint64_t expected = r.hash();
    std::uint64_t hash = 0;
    if (!r.number(hash) || hash != expected)
        return corrupt();
    if (r.left() != 0)
        return refuse("it holds more than was written");
    return records;
}

} // namespace orro
