// Finding and reading the configuration file: the per-user folder and the program's own, the bounded read of
// a regular file, and load_config, which parses and expands what it reads.
#include "base/assets.hpp"
#include "base/regular_file.hpp"
#include "config/config.hpp"
#include "config/config_internal.hpp"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace orro {

namespace {

using config_detail::current_home;
using config_detail::join_home;
using config_detail::MAX_TEXT_BYTES;

std::string read_config_file(const std::filesystem::path& path)
{
    const std::string named = "the configuration file '" + path.string() + "'";
    // Only a regular file is read, and only a regular file is opened: a FIFO with no writer would block an
    // ordinary open for ever, and a device may act on being opened. The open does not wait either, and what
    // it opened is checked again, in case the name was replaced in between.
    const OpenedFile file = open_regular_file(path.string());
    if (file.failure != OpenedFile::Failure::None)
        throw ConfigError(
            "cannot read " + named + ": " + describe_failure(file, { .folder = "Is a directory" }));
    // One byte more than the limit tells a file that is larger.
    std::string text;
    const ReadResult read = orro::read_file(file, MAX_TEXT_BYTES + 1, text);
    if (read.error != 0)
        throw ConfigError("cannot read " + named + ": " + std::strerror(read.error));
    if (text.size() > MAX_TEXT_BYTES)
        throw ConfigError(named + " is larger than " + std::to_string(MAX_TEXT_BYTES >> 10) + " KiB");
    return text;
}

// The folder that holds the program's default configuration: the executable's own folder (a build tree), or
// else the installed data folder (share/orro/ beside an installed bin/).
std::filesystem::path program_dir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw ConfigError("cannot find the program's folder: " + ec.message());
    const std::filesystem::path folder = exe.parent_path();
    if (std::filesystem::exists(folder / "orro.yaml", ec))
        return folder;
    const std::filesystem::path installed = installed_data_dir(exe);
    if (!installed.empty() && std::filesystem::exists(installed / "orro.yaml", ec))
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
    const std::string text = read_config_file(path);
    ConfigValue tree = expand_paths(ConfigValue(parse_config_text(text, path.string())));
    return ConfigDict(std::move(tree.as_mapping()));
}

} // namespace orro
