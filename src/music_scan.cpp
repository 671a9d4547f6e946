// The music folder scan: lists the folder once, sorts the names by their bytes, and makes one record per
// ".mp3" name through the MP3 metadata reader.
#include "music_scan.hpp"

#include "mp3_tags.hpp"
#include "song_selector.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace orro {
namespace {

const std::string UNKNOWN = "Unknown";

struct DirEntry {
    std::string name;
    unsigned char type; // d_type
};

class DirHandle {
public:
    explicit DirHandle(const std::string& path)
        : dir_(::opendir(path.c_str()))
    {
        if (!dir_)
            throw std::filesystem::filesystem_error(
                "cannot list the music folder", path, std::error_code(errno, std::system_category()));
    }
    ~DirHandle() { ::closedir(dir_); }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

std::vector<DirEntry> list_folder(const std::string& path)
{
    const DirHandle dir(path);
    std::vector<DirEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir.get());
        if (!e) {
            if (errno != 0)
                throw std::filesystem::filesystem_error(
                    "cannot list the music folder", path, std::error_code(errno, std::system_category()));
            break;
        }
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        entries.push_back({ std::string(name), e->d_type });
    }
    return entries;
}

// A regular file, or a link to one, is read; anything else (a folder, a FIFO that would block an open, a
// device, a dangling link) is not opened. Only entries whose type the listing leaves open are examined.
EntryKind entry_kind(const std::string& path, unsigned char type)
{
    if (type == DT_REG)
        return EntryKind::RegularFile;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return EntryKind::Other;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return EntryKind::Other;
    return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

} // namespace

bool has_mp3_suffix(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view end = name.substr(name.size() - 4);
    return end[0] == '.' && (end[1] == 'm' || end[1] == 'M') && (end[2] == 'p' || end[2] == 'P')
        && end[3] == '3';
}

std::string file_stem(std::string_view name)
{
    const std::string_view before = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
    if (before.find_first_not_of('.') == std::string_view::npos)
        return std::string(name);
    return std::string(before);
}

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

ScannedTrack scan_file(std::string_view folder, const std::string& name, EntryKind kind)
{
    ScannedTrack out;
    out.track.file = join_path(folder, name);
    if (kind == EntryKind::RegularFile) {
        try {
            Mp3Metadata meta = read_mp3_metadata(out.track.file);
            const auto present_without_value = [](const TextValues& v) { return v && v->empty(); };
            if (meta.has_audio && !present_without_value(meta.title) && !present_without_value(meta.album)
                && !present_without_value(meta.artist)) {
                out.track.title = meta.title ? std::move(meta.title->front()) : file_stem(name);
                out.track.length = meta.length;
                out.track.album = meta.album ? std::move(meta.album->front()) : UNKNOWN;
                out.track.artist = meta.artist ? std::move(meta.artist->front()) : UNKNOWN;
                return out;
            }
        } catch (const std::exception&) {
            // An unreadable file gets the fallback record below, like one without audio.
        }
    }
    out.fallback = true;
    out.track.title = file_stem(name);
    out.track.length = 0.0;
    out.track.album = UNKNOWN;
    out.track.artist = UNKNOWN;
    return out;
}

std::vector<ScannedTrack> scan_music_dir_detailed(const std::string& music_dir)
{
    std::vector<DirEntry> entries = list_folder(music_dir);
    // std::string compares as unsigned bytes: code point order for UTF-8 names.
    std::sort(
        entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    std::vector<ScannedTrack> out;
    for (const DirEntry& e : entries) {
        if (!has_mp3_suffix(e.name))
            continue;
        const EntryKind kind = entry_kind(join_path(music_dir, e.name), e.type);
        out.push_back(scan_file(music_dir, e.name, kind));
    }
    return out;
}

std::vector<Track> scan_music_dir(const std::string& music_dir)
{
    std::vector<ScannedTrack> scanned = scan_music_dir_detailed(music_dir);
    std::vector<Track> tracks;
    tracks.reserve(scanned.size());
    for (ScannedTrack& s : scanned)
        tracks.push_back(std::move(s.track));
    return tracks;
}

} // namespace orro
