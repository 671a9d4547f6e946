// What the units of the configuration share (inside config/ only): the cap on a file's text, the current
// user's home, from which both ~ and the per-user folder start, and the description of a value in messages.
#pragma once

#include "config/config.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orro::config_detail {

// A configuration file is a few kilobytes. The cap keeps pathological inputs cheap: libfyaml's scanner looks
// ahead through a whole run of unclosed brackets at some 2 us and 350 bytes each before it reports a thing.
inline constexpr std::size_t MAX_TEXT_BYTES = std::size_t { 256 } << 10;

// The current user's home: $HOME, or the password database when HOME is unset.
std::optional<std::string> current_home();

// A home folder joined with the rest of a path ("/x" or ""), without a doubled slash.
std::string join_home(std::string home, std::string_view rest);

// A short description for messages: "the text \"abc\"", "a mapping", ...
std::string describe(const ConfigValue& value);

} // namespace orro::config_detail
