// The MP3 reader's entry points and its file access. A read takes the head of the file once, skips the frames
// it does not need (pictures, above all) by offset, and reads once more where the audio starts when the tag
// did not fit in the head. The tag is read in id3v2.cpp, the playing time and the audio's extent in
// mpeg_timing.cpp.
#include "library/mp3_file.hpp"

#include "base/regular_file.hpp"
#include "library/collection.hpp"
#include "library/id3v2.hpp"
#include "library/mp3_tags.hpp"
#include "library/mpeg_timing.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace orro {
namespace mp3 {

File::File(const std::string& path)
{
    // The scan lists regular files, so the file is not looked at before it is opened (a call less per file);
    // the open does not wait, and what it opened is checked.
    OpenedFile f = open_regular_file(path, LookFirst::No);
    if (f.failure != OpenedFile::Failure::None)
        throw Mp3Error(describe_failure(f, TRACK_FILE_WORDS));
    size_ = f.size;
    fd_ = f.fd.release();
}

File::~File()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor File::release()
{
    const int fd = fd_;
    fd_ = -1;
    return FileDescriptor(fd);
}

std::size_t File::read_at(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const
{
    const ReadResult r = orro::read_at(fd_, offset, dst, n);
    if (r.error != 0) {
        errno = r.error;
        fail("cannot read");
    }
    bytes_read_ += r.size;
    return r.size;
}

std::vector<std::uint8_t> File::copy(std::uint64_t offset, std::size_t n) const
{
    if (offset >= size_)
        return {};
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    std::vector<std::uint8_t> out(n);
    out.resize(read_at(offset, out.data(), n));
    return out;
}

void File::fail(const char* what) const
{
    const int err = errno;
    throw Mp3Error(std::string(what) + ": " + std::system_category().message(err));
}

namespace {

// The buffer of the thread's last window, for its next one.
struct SpareBuffer {
    std::unique_ptr<std::uint8_t[]> buf;
    std::size_t cap = 0;
};
thread_local SpareBuffer t_spare;

} // namespace

Window::Window(const File& file)
    : file_(file)
    , buf_(std::move(t_spare.buf))
    , cap_(std::exchange(t_spare.cap, 0))
{
}

Window::~Window()
{
    if (buf_ && cap_ <= SPARE_SIZE && cap_ > t_spare.cap) {
        t_spare.buf = std::move(buf_);
        t_spare.cap = cap_;
    }
}

Bytes Window::at(std::uint64_t offset, std::size_t n, std::size_t read_size)
{
    const std::uint64_t size = file_.size();
    if (offset >= size)
        return {};
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - offset));
    if (holds(offset, n))
        return { buf_.get() + (offset - start_), n };
    const std::size_t want
        = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, read_size), size - offset));
    if (want > cap_) {
        buf_ = std::make_unique_for_overwrite<std::uint8_t[]>(want);
        cap_ = want;
    }
    len_ = 0; // keeps the window empty should the read fail
    start_ = offset;
    len_ = file_.read_at(offset, buf_.get(), want);
    return { buf_.get(), std::min(n, len_) };
}

Bytes Window::from(std::uint64_t offset, std::size_t min_n, std::size_t read_size)
{
    const Bytes b = at(offset, min_n, read_size);
    if (b.empty())
        return b;
    return { b.data(), len_ - static_cast<std::size_t>(offset - start_) };
}

} // namespace mp3

namespace {

// The first value of a frame, when it has one.
std::string_view first_value(const TextValues& values)
{
    return values && !values->empty() ? std::string_view(values->front()) : std::string_view();
}

// An ID3v1 field: Latin-1 up to its first NUL, surrounding spaces trimmed; nullopt when nothing is left (the
// tag has no way to tell an empty field from an absent one).
TextValues id3v1_field(const std::uint8_t* field, std::size_t size)
{
    std::size_t end = 0;
    while (end < size && field[end] != 0)
        ++end;
    std::size_t begin = 0;
    while (begin < end && field[begin] == ' ')
        ++begin;
    while (end > begin && field[end - 1] == ' ')
        --end;
    if (begin == end)
        return std::nullopt;
    std::string text;
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint8_t c = field[i];
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return std::vector<std::string> { std::move(text) };
}

// Fills the fields that the ID3v2 tag left absent from an ID3v1 tag in the file's last 128 bytes ("TAG",
// title, artist and album of 30 bytes each, the year, a comment whose last two bytes are a NUL and the track
// number in ID3v1.1, the genre).
void fill_from_id3v1(const mp3::File& file, Mp3Metadata& meta, bool collection)
{
    constexpr std::size_t TAG_SIZE = 128;
    if (file.size() < TAG_SIZE)
        return;
    std::uint8_t tag[TAG_SIZE];
    if (file.read_at(file.size() - TAG_SIZE, tag, TAG_SIZE) != TAG_SIZE || tag[0] != 'T' || tag[1] != 'A'
        || tag[2] != 'G')
        return;
    const auto fill = [&](TextValues& slot, std::size_t offset) {
        if (slot)
            return;
        slot = id3v1_field(tag + offset, 30);
        meta.used_id3v1 = meta.used_id3v1 || slot.has_value();
    };
    fill(meta.title, 3);
    fill(meta.artist, 33);
    fill(meta.album, 63);
    if (collection && meta.track_number == 0 && tag[125] == 0 && tag[126] != 0) {
        meta.track_number = tag[126];
        meta.used_id3v1 = true;
    }
}

} // namespace

Mp3Metadata read_mp3_metadata(const std::string& path, const Mp3Request& request)
{
    const mp3::File file(path);
    mp3::Window window(file);
    mp3::TagRequest want;
    want.text = true;
    want.collection = request.collection;
    mp3::TagResult tag = mp3::read_tag(file, window, want);

    Mp3Metadata meta;
    meta.has_tag = tag.has_tag;
    meta.title = std::move(tag.title);
    meta.album = std::move(tag.album);
    meta.artist = std::move(tag.artist);
    if (request.collection) {
        meta.album_artist = std::move(tag.album_artist);
        meta.compilation = parse_compilation(first_value(tag.compilation));
        meta.track_number = static_cast<int>(parse_position(first_value(tag.track)));
        meta.disc_number = static_cast<int>(parse_position(first_value(tag.disc)));
    }
    if (request.id3v1
        && (!meta.title || !meta.album || !meta.artist || (request.collection && meta.track_number == 0)))
        fill_from_id3v1(file, meta, request.collection);

    if (const auto length = mp3::stream_length(file, window, tag.end)) {
        meta.has_audio = true;
        meta.length = *length;
    }
    meta.bytes_read = file.bytes_read();
    return meta;
}

CoverAndArtist read_mp3_cover_and_artist(const std::string& path)
{
    const mp3::File file(path);
    mp3::Window window(file);
    mp3::TagRequest want;
    want.artist = true;
    want.picture = true;
    mp3::TagResult tag = mp3::read_tag(file, window, want);

    CoverAndArtist result;
    result.has_tag = tag.has_tag;
    result.picture = std::move(tag.picture);
    if (tag.artist && !tag.artist->empty())
        result.artist = std::move(tag.artist->front());
    return result;
}

AudioRange find_audio_range(const std::string& path, FileDescriptor* keep)
{
    mp3::File file(path);
    mp3::Window window(file);
    (void)window.at(0, 10, mp3::HEAD_SIZE);
    const AudioRange range = mp3::audio_range(file, window);
    if (keep != nullptr)
        *keep = file.release();
    return range;
}

} // namespace orro
