// Finding and reading the configuration file: the per-user folder and the program's own, the bounded read of
// a regular file, and load_config, which parses and expands what it reads.
#include "base/regular_file.hpp"
#include "config/config.hpp"
#include "config/config_internal.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace orro {

namespace {

using config_detail::current_home;
using config_detail::join_home;
using config_detail::MAX_TEXT_BYTES;

std::string read_file(const std::filesystem::path& path)
{
    const auto fail = [&](int err) {
        throw ConfigError(
            "cannot read the configuration file '" + path.string() + "': " + std::strerror(err));
    };
    // Only a regular file is read, and only a regular file is opened: a FIFO with no writer would block an
    // ordinary open for ever, and a device may act on being opened. The open does not wait either, and what
    // it opened is checked again, in case the name was replaced in between.
    const auto not_regular = [&] {
        throw ConfigError("cannot read the configuration file '" + path.string() + "': not a regular file");
    };
    OpenedFile file = open_regular_file(path.string());
    switch (file.failure) {
    case OpenedFile::Failure::None:
        break;
    case OpenedFile::Failure::Open:
    case OpenedFile::Failure::Examine:
        fail(file.error);
        break;
    case OpenedFile::Failure::Directory:
        fail(EISDIR);
        break;
    case OpenedFile::Failure::NotRegular:
        not_regular();
        break;
    }
    const int fd = file.fd.get();
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > MAX_TEXT_BYTES)
            throw ConfigError("the configuration file '" + path.string() + "' is larger than "
                + std::to_string(MAX_TEXT_BYTES >> 10) + " KiB");
    }
    return text;
}

// The folder that holds the program's files: the executable's own folder, or share/orro/ beside an installed
// bin/.
std::filesystem::path program_dir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw ConfigError("cannot find the program's folder: " + ec.message());
    const std::filesystem::path folder = exe.parent_path();
    // Installed, the program's files live apart from the executable: bin/orro keeps them in share/orro/.
    // In a build tree they stand beside it.
    const std::filesystem::path installed = folder.parent_path() / "share" / "orro";
    if (!std::filesystem::exists(folder / "orro.yaml", ec)
        && std::filesystem::exists(installed / "orro.yaml", ec))
        return installed;
    return folder;
}

} // namespace

std::filesystem::path user_config_dir()
{
    // Relative values are ignored, as the XDG Base Directory Specification asks.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    return join_home(current_home().value_or(std::string()), "/.config");
}

std::filesystem::path default_config_path()
{
    // Anything of that name counts, a dangling link too: its read then fails with a message naming it,
    // rather than the program's own file being read in its place.
    const std::filesystem::path path = user_config_dir() / "orro.yaml";
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return program_dir() / "orro.yaml";
    return path;
}

ConfigDict load_config(const std::optional<std::filesystem::path>& config_path)
{
    const std::filesystem::path path = config_path ? *config_path : default_config_path();
    const std::string text = read_file(path);
    ConfigValue tree = expand_paths(ConfigValue(parse_config_text(text, path.string())));
    return ConfigDict(std::move(tree.as_mapping()));
}

} // namespace orro
