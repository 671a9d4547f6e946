/*
 * Parses configuration given as a string and looks up home folders in the password database rather
 * than in HOME.
 */
#include "support/config_support.hpp"

#include <pwd.h>
#include <unistd.h>

namespace orro::test {

ConfigDict parse(std::string_view text)
{
    return ConfigDict(parse_config_text(text, "test.yaml"));
}

std::string passwd_home(const char* name)
{
    const passwd* pw = name != nullptr ? getpwnam(name) : getpwuid(getuid());
    return pw != nullptr ? pw->pw_dir : "";
}

} // namespace orro::test
