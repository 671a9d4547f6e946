#include "base/assets.hpp"

#include <system_error>

namespace orro {

std::filesystem::path installed_data_dir(const std::filesystem::path& exe)
{
    std::error_code ec;
    const std::filesystem::path data = exe.parent_path().parent_path() / "share" / "orro";
    if (exe.parent_path().filename() != "bin" || !std::filesystem::is_directory(data, ec))
        return {};
    return data;
}

std::filesystem::path installed_data_dir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return installed_data_dir(exe);
}

std::string find_asset(const std::string& path)
{
    static const std::filesystem::path data_dir = installed_data_dir();
    return find_asset(path, data_dir);
}

std::string find_asset(const std::string& path, const std::filesystem::path& data_dir)
{
    const std::filesystem::path given(path);
    if (path.empty() || given.is_absolute() || data_dir.empty())
        return path;
    std::error_code ec;
    // Anything of that name in the working folder counts (a dangling link too): it is what the user meant,
    // and its failure is the one to report.
    if (std::filesystem::exists(std::filesystem::symlink_status(given, ec)))
        return path;
    const std::filesystem::path installed = data_dir / given;
    if (std::filesystem::exists(std::filesystem::symlink_status(installed, ec)))
        return installed.string();
    return path;
}

} // namespace orro
