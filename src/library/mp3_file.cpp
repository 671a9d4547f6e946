// The MP3 reader's entry points and its file access. A read takes the head of the file once, skips the frames
// it does not need (pictures, above all) by offset, and reads once more where the audio starts when the tag
// did not fit in the head. The tag is read in id3v2.cpp, the playing time and the audio's extent in
// mpeg_timing.cpp.
#include "library/mp3_file.hpp"

#include "base/regular_file.hpp"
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
    : path_(path)
{
    // The scan lists regular files, so the file is not looked at before it is opened (a call less per file);
    // the open does not wait, and what it opened is checked.
    OpenedFile f = open_regular_file(path, LookFirst::No);
    switch (f.failure) {
    case OpenedFile::Failure::None:
        break;
    case OpenedFile::Failure::Open:
        errno = f.error;
        fail("cannot open");
    case OpenedFile::Failure::Examine:
        errno = f.error;
        fail("cannot examine");
    case OpenedFile::Failure::Directory:
    case OpenedFile::Failure::NotRegular:
        throw Mp3Error(std::string(path_) + ": not a regular file");
    }
    size_ = f.size;
    fd_ = f.fd.release();
}

File::~File()
{
    ::close(fd_);
}

std::size_t File::read_at(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, dst + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot read");
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    bytes_read_ += done;
    return done;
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
    throw Mp3Error(std::string(path_) + ": " + what + ": " + std::system_category().message(err));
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

Mp3Metadata read_mp3_metadata(const std::string& path)
{
    const mp3::File file(path);
    mp3::Window window(file);
    mp3::TagRequest want;
    want.text = true;
    mp3::TagResult tag = mp3::read_tag(file, window, want);

    Mp3Metadata meta;
    meta.has_tag = tag.has_tag;
    meta.title = std::move(tag.title);
    meta.album = std::move(tag.album);
    meta.artist = std::move(tag.artist);

    if (const auto length = mp3::stream_length(file, window, tag.end)) {
        meta.has_audio = true;
        meta.length = *length;
    }
    meta.bytes_read = file.bytes_read();
    return meta;
}

CoverAndArtist read_cover_and_artist(const std::string& path)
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

AudioRange find_audio_range(const std::string& path)
{
    const mp3::File file(path);
    mp3::Window window(file);
    (void)window.at(0, 10, mp3::HEAD_SIZE);
    return mp3::audio_range(file, window);
}

} // namespace orro
