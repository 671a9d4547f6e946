/*
 * Words the advice for a failed start: both sentences depend on whether the file read is the
 * per-user one, and begin with a copy step when it is not.
 */
#include "app/settings_advice.hpp"

namespace orro {

namespace {

bool user_file_in_use(const SettingsFiles& files)
{
    // Compared as text, without asking the disk: "/a/./b" equals "/a/b", but a link and its target
    // differ.
    return files.in_use.lexically_normal() == files.user_file.lexically_normal();
}

// "copy "<default>" to "<per-user file>" and ".
std::string copy_first(const SettingsFiles& files)
{
    return "copy " + quoted_for_user(files.in_use, files.home) + " to "
        + quoted_for_user(files.user_file, files.home) + " and ";
}

} // namespace

std::string quoted_for_user(const std::filesystem::path& path, const std::string& home)
{
    const std::string text = path.string();
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The "/" after the folder is required, or a home of /home/u would also match /home/u2/x. A
    // home of "/" is not shortened.
    if (folder.size() > 1 && text.size() > folder.size() && text.compare(0, folder.size(), folder) == 0
        && text[folder.size()] == '/')
        return "\"~" + text.substr(folder.size()) + "\"";
    return "\"" + text + "\"";
}

std::string set_setting_advice(std::string_view setting, std::string_view rest, const SettingsFiles& files)
{
    if (user_file_in_use(files))
        return "set " + std::string(setting) + " in " + quoted_for_user(files.user_file, files.home)
            + std::string(rest);
    return copy_first(files) + "set " + std::string(setting) + " there" + std::string(rest);
}

std::string check_settings_advice(const SettingsFiles& files)
{
    if (user_file_in_use(files))
        return "Check the settings in " + quoted_for_user(files.user_file, files.home) + ".";
    std::string advice = copy_first(files) + "check the settings there.";
    advice[0] = 'C';
    return advice;
}

} // namespace orro
