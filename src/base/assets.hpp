// Where the program's data files (fonts, icons) are found: by their paths as given, relative to the working
// folder, and else in the installed data folder.
#pragma once

#include <filesystem>
#include <string>

namespace orro {

// The installed data folder of the program at `exe`: share/orro/ beside the bin/ that holds it
// (/usr/share/orro for /usr/bin/orro); empty when the program stands elsewhere (a build tree) or that folder
// does not exist. The one rule for where the installed program's files are: its fonts and icons and its
// default configuration.
std::filesystem::path installed_data_dir(const std::filesystem::path& exe);
// The same for this program (its path read from /proc/self/exe; empty when that cannot be read).
std::filesystem::path installed_data_dir();

// The path by which a data file is opened. A relative path that names nothing in the working folder is tried
// in `data_dir` (by default the installed data folder); found there, that path is returned. Anything else, an
// absolute path or one found nowhere, comes back as given, so that a failure names the path the user wrote.
std::string find_asset(const std::string& path);
std::string find_asset(const std::string& path, const std::filesystem::path& data_dir);

} // namespace orro
