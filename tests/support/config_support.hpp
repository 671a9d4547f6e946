// Helpers for the tests of the configuration: a configuration read from a text, and a user's home as the
// password database gives it.
#pragma once

#include "config/config.hpp"

#include <string>
#include <string_view>

namespace orro::test {

// The text parsed as the file "test.yaml" (not expanded).
ConfigDict parse(std::string_view text);

// The home folder of the named user, or of the current one for nullptr, from the password database ("" when
// there is none).
std::string passwd_home(const char* name);

} // namespace orro::test
