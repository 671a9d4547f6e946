/*
 * Returns the version text that the build compiles in as a macro.
 */
#include "base/version.hpp"

#ifndef ORRO_VERSION
#error "the build defines ORRO_VERSION"
#endif

namespace orro {

std::string_view program_version()
{
    return ORRO_VERSION;
}

} // namespace orro
