// config/: the configuration: one YAML file read at start-up, expanded, and looked up by key path
// (config.hpp), and the table of every key with its form, defaults and range (config_keys.hpp). Of ours it
// includes only base/, never SDL.
// Four units implement config.hpp: yaml_reader.cpp (the text to the value tree), expansion.cpp (~ and $NAME),
// config_files.cpp (finding and reading the file, load_config) and config.cpp (values, lookups, the global
// object); config_internal.hpp, what they share, is internal to config/.
#pragma once

#include "base/geometry.hpp"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orro {

// A start-up failure of the configuration (no file, unreadable, invalid YAML, several documents), or a value
// that a reader needs and cannot use (a required key that is absent, a value of the wrong form). The message
// names the file or the key.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConfigValue;
// A value the file holds that is not plain data: a scalar or collection under a tag the reader does not know
// (`!color red`, `!!binary ...`) or one whose text does not fit its tag. It is kept, not refused, since only
// the keys the programs read are judged: a reader that reads it gets ConfigError naming the key.
struct ConfigForeign {
    std::string what; // "a value tagged !color"
    bool operator==(const ConfigForeign&) const = default;
};
using ConfigSequence = std::vector<ConfigValue>;
// A mapping keeps the file's key order.
using ConfigMapping = std::vector<std::pair<std::string, ConfigValue>>;

// One node of the configuration tree: YAML plain data.
class ConfigValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, ConfigSequence,
        ConfigMapping, ConfigForeign>;

    ConfigValue() = default;
    ConfigValue(std::nullptr_t) { }
    ConfigValue(bool v)
        : v_(v)
    {
    }
    ConfigValue(int v)
        : v_(std::int64_t { v })
    {
    }
    ConfigValue(std::int64_t v)
        : v_(v)
    {
    }
    ConfigValue(double v)
        : v_(v)
    {
    }
    ConfigValue(const char* v)
        : v_(std::string(v))
    {
    }
    ConfigValue(std::string v)
        : v_(std::move(v))
    {
    }
    ConfigValue(ConfigSequence v)
        : v_(std::move(v))
    {
    }
    ConfigValue(ConfigMapping v)
        : v_(std::move(v))
    {
    }
    ConfigValue(ConfigForeign v)
        : v_(std::move(v))
    {
    }

    bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
    bool is_bool() const { return std::holds_alternative<bool>(v_); }
    bool is_int() const { return std::holds_alternative<std::int64_t>(v_); }
    bool is_real() const { return std::holds_alternative<double>(v_); }
    bool is_text() const { return std::holds_alternative<std::string>(v_); }
    bool is_sequence() const { return std::holds_alternative<ConfigSequence>(v_); }
    bool is_mapping() const { return std::holds_alternative<ConfigMapping>(v_); }
    bool is_foreign() const { return std::holds_alternative<ConfigForeign>(v_); }

    bool as_bool() const { return std::get<bool>(v_); }
    std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
    double as_real() const { return std::get<double>(v_); }
    const std::string& as_text() const { return std::get<std::string>(v_); }
    const ConfigSequence& as_sequence() const { return std::get<ConfigSequence>(v_); }
    ConfigSequence& as_sequence() { return std::get<ConfigSequence>(v_); }
    const ConfigMapping& as_mapping() const { return std::get<ConfigMapping>(v_); }
    ConfigMapping& as_mapping() { return std::get<ConfigMapping>(v_); }

    const Storage& storage() const { return v_; }
    bool operator==(const ConfigValue&) const = default;

private:
    Storage v_;
};

// The value in YAML flow style, for messages and test output: null, true, 12, 1.5, "text", [a, b], {k: v}.
std::ostream& operator<<(std::ostream& os, const ConfigValue& value);

enum class Empty {
    Kept, // only an absent or null value gives the default
    FallsBack, // false, zero and empty values give the default too
};

// The configuration's top-level mapping, looked up by key path. A lookup never changes it and comes back as a
// copy.
class ConfigDict {
public:
    ConfigDict() = default;
    explicit ConfigDict(ConfigMapping m)
        : map_(std::move(m))
    {
    }

    const ConfigMapping& mapping() const { return map_; }

    // The lookup rule by key path ("music_dir", "screen.width", "font.paths.semibold"): null when a section
    // on the path is absent, null or not a mapping, or when the key itself is absent.
    ConfigValue lookup(std::string_view path) const;

    // Lookups with a default (what the key table's readers use). A value of another form than the reader
    // needs raises ConfigError naming the key.
    std::int64_t get_int(std::string_view path, std::int64_t def, Empty empty = Empty::Kept) const;
    std::string get_text(std::string_view path, const std::string& def, Empty empty = Empty::Kept) const;
    Color get_color(std::string_view path, Color def, Empty empty = Empty::Kept) const;
    bool get_bool(std::string_view path, bool def, Empty empty = Empty::Kept) const;

    // Lookups of a required key: ConfigError naming the key when it is absent, null or of another form.
    std::int64_t require_int(std::string_view path) const;
    Color require_color(std::string_view path) const;
    std::string require_text(std::string_view path) const;
    bool require_bool(std::string_view path) const;

    bool operator==(const ConfigDict&) const = default;

private:
    ConfigMapping map_;
};

// The expanded copy of a value: texts get ~ / ~user and then $NAME / ${NAME} expanded; keys never are.
ConfigValue expand_paths(const ConfigValue& value);

// Parses one YAML 1.2 document of plain data. Plain scalars resolve by the core schema (null, true/false,
// integers, reals); quoted and block scalars stay texts. `origin` names the source in messages.
// Raises ConfigError for invalid YAML (with line and column), several documents, no document, or a top level
// that is not a mapping.
ConfigMapping parse_config_text(std::string_view text, const std::string& origin);

// The per-user configuration folder: $XDG_CONFIG_HOME when set and not empty, else ~/.config.
std::filesystem::path user_config_dir();

// The configuration file that load_config reads without a path: "orro.yaml" in the per-user folder when
// something of that name exists there, else "orro.yaml" in the program's folder. Raises ConfigError.
std::filesystem::path default_config_path();

// Reads, parses and expands the configuration. Without a path: "orro.yaml" in the per-user folder when
// something of that name exists there, else "orro.yaml" in the program's folder (the executable's own folder,
// or share/orro/ beside an installed bin/). Raises ConfigError.
ConfigDict load_config(const std::optional<std::filesystem::path>& config_path = std::nullopt);

// The global configuration object, made once at start-up.
const ConfigDict& config();
// Sets the global configuration object (start-up and tests).
void set_config(ConfigDict dict);

} // namespace orro
