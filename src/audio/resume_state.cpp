/*
 * Writes the playing state and its track list to two small text files and reads them back, taking
 * nothing that fails a check. The state file names its list by the hash of the list's text, so a
 * list with other contents gets another file name. Saving writes the list first, then the state
 * that names it, then removes the other lists; loading goes from the state to the list and checks
 * each one's hash before using its values. The store remembers the name and serial of the list it
 * last wrote, so a save with an unchanged serial rewrites the state alone.
 */
#include "audio/resume_state.hpp"

#include "base/atomic_file.hpp"
#include "base/fingerprint.hpp"
#include "base/regular_file.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace orro {

namespace {

// Both headers are compared as whole lines, so a file whose header carries another number is
// refused rather than half understood.
constexpr std::string_view STATE_HEADER = "orro-state 1";
constexpr std::string_view LIST_HEADER = "orro-list 1";
constexpr const char* STATE_FILE = "state";
constexpr std::string_view LIST_PREFIX = "list-";

// Reads a whole regular file of at most `limit` bytes. A link, a FIFO, a device, a folder or a larger file is
// refused (false, with the reason in `why`); nothing is waited on.
bool read_small_file(
    const std::filesystem::path& path, std::uint64_t limit, std::string& out, std::string& why)
{
    const OpenedFile opened = open_regular_file(path.string(), LookFirst::No, FollowLinks::No);
    if (opened.failure != OpenedFile::Failure::None) {
        const bool refused = opened.failure == OpenedFile::Failure::Open;
        // With links not followed, opening a link fails with ELOOP, which gets its own wording
        // here, as does a file that does not exist.
        why = refused && opened.error == ELOOP ? "it is a link"
            : refused && opened.error == ENOENT
            ? "there is none"
            : describe_failure(
                opened, { "{}", "{}", "it is not a regular file", "it is not a regular file" });
        return false;
    }
    if (opened.size > limit) {
        why = "it holds more than " + std::to_string(limit) + " bytes";
        return false;
    }
    // A file that grows while it is read is cut at its size when opened (and then fails its checks).
    if (const ReadResult read = read_file(opened, static_cast<std::size_t>(opened.size), out);
        read.error != 0) {
        why = std::strerror(read.error);
        return false;
    }
    return true;
}

// The lines of a text that ends in a newline; none when the last line has no newline (a cut file).
std::optional<std::vector<std::string_view>> lines_of(std::string_view text)
{
    // The views point into the caller's text, which must outlive them unchanged. "a\nb\n" gives
    // two lines, "a\nb" gives none at all, and an empty text gives an empty vector, so callers
    // check the count before indexing.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        if (nl == std::string_view::npos)
            return std::nullopt;
        lines.push_back(text.substr(0, nl));
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// Takes the whole text or nothing: "12x" stops before the end and fails, and a number too large
// for T comes back as an error from from_chars. Twenty characters are enough for the largest
// 64-bit value, 18446744073709551615.
template <typename T> bool parse_number(std::string_view text, T& out)
{
    if (text.empty() || text.size() > 20)
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "key value": the value after the key, or none.
std::optional<std::string_view> value_of(std::string_view line, std::string_view key)
{
    // The length test comes first so that line[key.size()] exists. "volume 70" with the key
    // "volume" gives "70"; "volumes 70" fails at the space.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ')
        return std::nullopt;
    return line.substr(key.size() + 1);
}

// A missing key and a value other than 0 or 1 both give none, which load treats as a damaged line,
// not as false.
std::optional<bool> flag_of(std::string_view line, std::string_view key)
{
    const auto v = value_of(line, key);
    if (v == "0")
        return false;
    if (v == "1")
        return true;
    return std::nullopt;
}

} // namespace

// A relative path in either variable is passed over, since it would depend on the working
// directory. The empty path returned when neither serves is what load reports as having no state
// folder.
std::filesystem::path resume_dir()
{
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / "orro";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {};
    return std::filesystem::path(home) / ".local" / "state" / "orro";
}

ResumeStore::ResumeStore(std::filesystem::path dir)
    : dir_(std::move(dir))
{
}

// Keeps each path on one line of the list: a newline in a name becomes "%0A", and "%" itself
// becomes "%25" so that unescape can tell the two apart. Bytes from 0x80 up pass unchanged, which
// leaves UTF-8 names readable.
std::string ResumeStore::escape(const std::string& path)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // count as control characters.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '%') {
            out += '%';
            out += DIGITS[b >> 4];
            out += DIGITS[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// Accepts only what escape can produce in form: a raw control byte, a lower-case hex digit or a
// "%" with fewer than two digits after it gives none. "%0A" gives 0 * 16 + 10, the newline.
std::optional<std::string> ResumeStore::unescape(const std::string& line)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x20 || b == 0x7F)
            return std::nullopt;
        if (line[i] != '%') {
            out += line[i];
            continue;
        }
        const int hi = i + 1 < line.size() ? digit(line[i + 1]) : -1;
        const int lo = i + 2 < line.size() ? digit(line[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Gives a state only when both files pass every check; otherwise none, with the reason in `why`.
std::optional<ResumeState> ResumeStore::load(std::string& why) const
{
    if (dir_.empty()) {
        why = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
        return std::nullopt;
    }
    std::string text;
    if (!read_small_file(dir_ / STATE_FILE, MAX_STATE_BYTES, text, why))
        return std::nullopt;
    const auto state_lines = lines_of(text);
    const auto corrupt = [&why](const char* what) {
        why = what;
        return std::nullopt;
    };
    // Ten lines: the header, seven values, the check and "end". The count is tested before any
    // line is indexed.
    if (!state_lines || state_lines->size() != 10 || (*state_lines)[0] != STATE_HEADER
        || (*state_lines)[9] != "end")
        return corrupt("it is cut short or not a state file");
    const std::vector<std::string_view>& l = *state_lines;
    // The check line holds the hash of the lines before it: a changed byte anywhere shows.
    const std::size_t checked = static_cast<std::size_t>(l[8].data() - text.data());
    // The hashed part runs up to the first byte of the check line, including the newline before
    // it, just as save hashes it. A line without the key gives none, which never equals the hash.
    if (value_of(l[8], "check") != hex16(fnv1a(std::string_view(text).substr(0, checked))))
        return corrupt("its bytes have changed since it was written");
    ResumeState state;
    const auto list = value_of(l[1], "list");
    const auto index = value_of(l[2], "index");
    const auto position = value_of(l[3], "position_ms");
    const auto playing = flag_of(l[4], "playing");
    const auto volume = value_of(l[5], "volume");
    const auto shuffle = flag_of(l[6], "shuffle");
    const auto repeat_text = value_of(l[7], "repeat");
    const std::optional<Repeat> repeat = repeat_text ? repeat_from(*repeat_text) : std::nullopt;
    // The list's value becomes part of a file name below, so exactly 16 lower-case hex digits are
    // required; no slash or dot can lead out of the folder. Each number is parsed before its range
    // is tested.
    if (!list || list->size() != 16 || list->find_first_not_of("0123456789abcdef") != std::string_view::npos
        || !index || !parse_number(*index, state.index) || !position
        || !parse_number(*position, state.position_ms) || state.position_ms > MAX_POSITION_MS || !playing
        || !volume || !parse_number(*volume, state.volume) || state.volume < 0 || state.volume > 100
        || !shuffle || !repeat)
        return corrupt("a line of it is not as written");
    state.playing = *playing;
    state.shuffle = *shuffle;
    state.repeat = *repeat;

    std::string list_text;
    const std::string list_name = std::string(LIST_PREFIX) + std::string(*list);
    std::string list_why;
    if (!read_small_file(dir_ / list_name, MAX_LIST_BYTES, list_text, list_why)) {
        why = "its list " + list_name + " cannot be read: " + list_why;
        return std::nullopt;
    }
    // The file's name promises its contents, so the text must hash to the very value that the
    // state gave.
    if (hex16(fnv1a(list_text)) != *list)
        return corrupt("its list has changed since it was written");
    const auto list_lines = lines_of(list_text);
    if (!list_lines || list_lines->size() < 3 || (*list_lines)[0] != LIST_HEADER
        || list_lines->back() != "end")
        return corrupt("its list is cut short or not a list file");
    // Header, count line and "end" take three lines, so a list of two tracks has five. An empty
    // list is refused, which also leaves the index something to point at.
    std::size_t count = 0;
    const auto count_text = value_of((*list_lines)[1], "count");
    if (!count_text || !parse_number(*count_text, count) || count == 0 || count > MAX_LIST_ENTRIES
        || count != list_lines->size() - 3)
        return corrupt("its list does not hold the tracks it counts");
    if (state.index >= count)
        return corrupt("its track is not in its list");
    state.files.reserve(count);
    for (std::size_t i = 2; i + 1 < list_lines->size(); ++i) {
        std::optional<std::string> path = unescape(std::string((*list_lines)[i]));
        if (!path || path->empty())
            return corrupt("its list holds a line that is not a path");
        state.files.push_back(std::move(*path));
    }
    return state;
}

// Without a serial from the caller nothing tells whether the list changed, so the remembered one
// is cleared to have the list built and hashed anew. It is cleared again afterwards, or a later
// save with serial 0 would take this list for its own.
void ResumeStore::save(const ResumeState& state)
{
    written_serial_.reset();
    save(state, 0);
    written_serial_.reset();
}

// `list_serial` stands for the contents of state.files: the caller must change it whenever the
// files change, since an equal serial skips the list altogether and the state goes on naming the
// earlier one.
void ResumeStore::save(const ResumeState& state, std::uint64_t list_serial)
{
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec)
        throw std::system_error(ec, "cannot make the folder " + dir_.string());
    if (written_list_.empty() || written_serial_ != list_serial) {
        std::string list = std::string(LIST_HEADER) + "\ncount " + std::to_string(state.files.size()) + "\n";
        for (const std::string& file : state.files)
            list += escape(file) + "\n";
        list += "end\n";
        const std::string list_name = std::string(LIST_PREFIX) + hex16(fnv1a(list));
        // An equal name means that the same text was written last time, so a new serial over
        // unchanged tracks costs a hash but no write.
        if (list_name != written_list_)
            write_file_atomically(dir_, list_name, list);
        written_list_ = list_name;
        written_serial_ = list_serial;
    }
    const std::string list_name = written_list_;
    const std::string hash = list_name.substr(LIST_PREFIX.size());
    std::string text = std::string(STATE_HEADER) + "\nlist " + hash + "\nindex " + std::to_string(state.index)
        + "\nposition_ms " + std::to_string(state.position_ms) + "\nplaying " + (state.playing ? "1" : "0")
        + "\nvolume " + std::to_string(state.volume) + "\nshuffle " + (state.shuffle ? "1" : "0")
        + "\nrepeat " + std::string(to_string(state.repeat)) + "\n";
    // The right side is worked out before anything is appended, so the hash covers the text
    // through the repeat line and not the check line itself.
    text += "check " + hex16(fnv1a(text)) + "\nend\n";
    // Only now does the new list come into use: a stop before this point leaves the earlier state
    // with its own list still in the folder, because the removal below comes last.
    write_file_atomically(dir_, STATE_FILE, text);
    // The lists that no state names any more (and temporary files a kill left behind).
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != list_name && (name.starts_with(LIST_PREFIX) || name.ends_with(".tmp")))
            std::filesystem::remove(entry.path(), ec);
    }
}

} // namespace orro
