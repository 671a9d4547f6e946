// The reading front: one reader per format, chosen by the file's suffix.
#include "library/tag_reader.hpp"

#include <utility>

namespace orro {
namespace {

// Every format but MP3 returns from inside the switch; MP3 alone leaves it and is read by the code
// below, which ignores `formats` and `want`.
AudioTags read_by_format(
    const std::string& path, AudioFormat format, FormatSet formats, const ReadRequest& want)
{
    switch (format) {
    case AudioFormat::Mp3:
        break;
    case AudioFormat::Flac:
        return read_flac_tags(path, want);
    case AudioFormat::Ogg:
    case AudioFormat::Opus: {
        OggTags tags = read_ogg_tags(path, want);
        // The stream's content decides, not the suffix: an .ogg file holding Opus, read with a set
        // of Ogg alone, gives `held` Opus and loses `has_audio`, but its tags are still returned.
        const AudioFormat held = tags.opus ? AudioFormat::Opus : AudioFormat::Ogg;
        // An Opus file named .opus holds Opus; an Ogg file holds whichever the set takes.
        if (!formats.has(held) || (format == AudioFormat::Opus && !tags.opus))
            tags.has_audio = false;
        return tags;
    }
    case AudioFormat::M4a:
        return read_mp4_tags(path, want);
    }
    AudioTags out;
    Mp3Metadata meta = read_mp3_metadata(path);
    out.has_tag = meta.has_tag;
    out.has_audio = meta.has_audio;
    out.length = meta.length;
    out.title = std::move(meta.title);
    out.album = std::move(meta.album);
    out.artist = std::move(meta.artist);
    out.bytes_read = meta.bytes_read;
    return out;
}

} // namespace

AudioTags read_track_tags(const std::string& path, FormatSet formats)
{
    return read_by_format(path, format_of_name(path).value_or(AudioFormat::Mp3), formats, { true, false });
}

CoverAndArtist read_cover_and_artist(const std::string& path)
{
    const AudioFormat format = format_of_name(path).value_or(AudioFormat::Mp3);
    // MP3 must branch off here, since read_by_format never fills `picture` for it.
    if (format == AudioFormat::Mp3)
        return read_mp3_cover_and_artist(path);
    // `has_audio` is not looked at below, so a file refused as audio can still give its picture
    // and artist.
    AudioTags tags = read_by_format(path, format, FormatSet::all(), { true, true });
    CoverAndArtist out;
    out.has_tag = tags.has_tag;
    out.picture = std::move(tags.picture);
    // front() needs a value, so a missing list and an empty one both leave `artist` as it was
    // constructed.
    if (tags.artist && !tags.artist->empty())
        out.artist = std::move(tags.artist->front());
    return out;
}

} // namespace orro
