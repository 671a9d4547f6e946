// How a start-up failure tells the user to change a setting. The default configuration may be a root-owned
// file that a reinstall replaces, so a change goes into the per-user file: when that is not the file read,
// the advice is to copy the default there first.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orro {

// The files the advice names.
struct SettingsFiles {
    std::filesystem::path in_use; // the file read
    std::filesystem::path user_file; // orro.yaml in the per-user folder
    std::string home; // the home folder, written as "~" in the advice; empty: none
};

// The path as the user would type it: the home folder written as "~", in quotes.
std::string quoted_for_user(const std::filesystem::path& path, const std::string& home);

// "set music_dir in \"~/.config/orro.yaml\"" + rest when the per-user file is the one read, else
// "copy \"/usr/share/orro/orro.yaml\" to \"~/.config/orro.yaml\" and set music_dir there" + rest.
std::string set_setting_advice(std::string_view setting, std::string_view rest, const SettingsFiles& files);

// "Check the settings in ..." or "Copy ... to ... and check the settings there.", one sentence.
std::string check_settings_advice(const SettingsFiles& files);

} // namespace orro
