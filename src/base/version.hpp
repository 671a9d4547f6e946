// The programs' version, as the build gives it (the project's version in CMakeLists.txt).
#pragma once

#include <string_view>

namespace orro {

// "0.1.0".
std::string_view program_version();

} // namespace orro
