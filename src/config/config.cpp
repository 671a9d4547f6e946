// The configuration's values and lookups: ConfigValue in flow style, ConfigDict's lookups by key path with
// their typed readers and messages, and the global configuration object.
#include "config/config.hpp"

#include "base/utf8.hpp"
#include "config/config_internal.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>
#include <type_traits>
#include <variant>

namespace orro {

namespace config_detail {

// Builds the phrase that ends the "found ..." messages below. The visitor names each alternative
// of the variant except ConfigMapping, which is what the last branch receives, so an alternative
// added to Storage would land there too.
std::string describe(const ConfigValue& value)
{
    // Counted in bytes, not characters: a text of exactly 40 bytes is shown whole, one of 41 is
    // cut to at most 40 and gets the dots.
    constexpr std::size_t SHOWN = 40;
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "the boolean true" : "the boolean false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return "the integer " + std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                char buf[32];
                // Without a precision, to_chars writes the shortest digits that read back as the
                // same double, whatever the locale; 32 bytes hold the longest such form, so the
                // error code needs no check.
                const auto res = std::to_chars(buf, buf + sizeof buf, v);
                return "the real " + std::string(buf, res.ptr);
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (v.size() > SHOWN) {
                    // Cut at a character boundary so that the message stays valid UTF-8.
                    return "the text \"" + v.substr(0, utf8::prefix_within(v, SHOWN)) + "...\"";
                }
                return "the text \"" + v + "\"";
            } else if constexpr (std::is_same_v<T, ConfigSequence>) {
                if (v.empty())
                    return "an empty sequence";
                return "a sequence of " + std::to_string(v.size()) + (v.size() == 1 ? " item" : " items");
            } else if constexpr (std::is_same_v<T, ConfigForeign>) {
                return v.what;
            } else {
                return v.empty() ? "an empty mapping" : "a mapping";
            }
        },
        value.storage());
}

} // namespace config_detail

namespace {

using config_detail::describe;

// False, zero, an empty text, sequence or mapping, or null: what an "empty falls back" lookup passes over.
bool is_empty(const ConfigValue& value)
{
    // The last branch takes texts, sequences and mappings alike through empty(). Negative zero
    // equals 0 and counts as empty, NaN does not; a foreign value never does, so it still reaches
    // the reader that refuses it.
    return std::visit(
        [](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else if constexpr (std::is_same_v<T, bool>)
                return !v;
            else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>)
                return v == 0;
            else if constexpr (std::is_same_v<T, ConfigForeign>)
                return false;
            else
                return v.empty();
        },
        value.storage());
}

// Being noreturn, it lets the converters below end on this call without a return statement.
[[noreturn]] void wrong_form(std::string_view path, std::string_view wanted, const ConfigValue& found)
{
    throw ConfigError("configuration key '" + std::string(path) + "' must be " + std::string(wanted)
        + ", found " + describe(found));
}

// Takes a real with no fractional part as an integer: 3.0 gives 3, while 3.5, an infinity, a
// boolean or the text "3" gives nullopt. Both to_int and to_color judge numbers by it.
std::optional<std::int64_t> integral(const ConfigValue& v)
{
    if (v.is_int())
        return v.as_int();
    if (v.is_real()) {
        const double d = v.as_real();
        // The range check excludes 2^63, which a double can hold and an int64 cannot.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -0x1p63 && d < 0x1p63)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::int64_t to_int(const ConfigValue& v, std::string_view path)
{
    if (const auto i = integral(v))
        return *i;
    wrong_form(path, "an integer", v);
}

// Numbers and booleans are not converted: an unquoted 12 is refused with the hint about quotes,
// since quoting keeps a scalar a text.
std::string to_text(const ConfigValue& v, std::string_view path)
{
    if (v.is_text())
        return v.as_text();
    if (v.is_int() || v.is_real() || v.is_bool())
        wrong_form(path, "a text (put it in quotes to make it one)", v);
    wrong_form(path, "a text", v);
}

Color to_color(const ConfigValue& v, std::string_view path)
{
    constexpr std::string_view WANTED
        = "a colour [red, green, blue] or [red, green, blue, alpha] of integers "
          "from 0 to 255";
    if (!v.is_sequence() || (v.as_sequence().size() != 3 && v.as_sequence().size() != 4))
        wrong_form(path, WANTED, v);
    // The alpha starts at 255, so a colour of three items comes out opaque.
    std::uint8_t parts[4] = { 0, 0, 0, 255 };
    const ConfigSequence& items = v.as_sequence();
    for (std::size_t k = 0; k < items.size(); ++k) {
        const auto i = integral(items[k]);
        // The range is checked before the narrowing cast below, which would otherwise wrap 256 to
        // 0. Items are numbered from 1 in the message: [255, 300, 0] is reported as "the integer
        // 300 as item 2".
        if (!i || *i < 0 || *i > 255)
            throw ConfigError("configuration key '" + std::string(path) + "' must be " + std::string(WANTED)
                + ", found " + describe(items[k]) + " as item " + std::to_string(k + 1));
        parts[k] = static_cast<std::uint8_t>(*i);
    }
    return Color { parts[0], parts[1], parts[2], parts[3] };
}

bool to_bool(const ConfigValue& v, std::string_view path)
{
    if (v.is_bool())
        return v.as_bool();
    wrong_form(path, "true or false", v);
}

// The value to use, or nothing when the reader's default applies.
std::optional<ConfigValue> present(ConfigValue v, Empty empty)
{
    // Null gives the default under either setting; a 0 is returned under Kept and passed over
    // under FallsBack.
    if (v.is_null() || (empty == Empty::FallsBack && is_empty(v)))
        return std::nullopt;
    return v;
}

// Only null counts as missing, which lookup gives for an absent key as well; false, 0 and "" go on
// to the converter.
ConfigValue required(const ConfigDict& dict, std::string_view path)
{
    ConfigValue v = dict.lookup(path);
    if (v.is_null())
        throw ConfigError("missing required configuration key '" + std::string(path) + "'");
    return v;
}

// Made on the first call and empty until set_config fills it, so before that every lookup in it
// finds null.
ConfigDict& global_config()
{
    static ConfigDict dict;
    return dict;
}

} // namespace

// ---- ConfigValue ------------------------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& os, const ConfigValue& value)
{
    // Escapes quotes, backslashes and the three common control characters, keeping a text on one
    // line; other bytes pass through unchanged. Mapping keys are written with it too.
    const auto quoted = [&os](std::string_view text) {
        os << '"';
        for (const char c : text) {
            if (c == '"' || c == '\\')
                os << '\\' << c;
            else if (c == '\n')
                os << "\\n";
            else if (c == '\r')
                os << "\\r";
            else if (c == '\t')
                os << "\\t";
            else
                os << c;
        }
        os << '"';
    };
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                os << "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                os << (v ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                os << v;
            } else if constexpr (std::is_same_v<T, double>) {
                char buf[32];
                // Bypasses the stream's precision, so the digits stay exact; a real 1.0 prints as
                // 1, just like the integer.
                const auto res = std::to_chars(buf, buf + sizeof buf, v);
                os << std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
            } else if constexpr (std::is_same_v<T, std::string>) {
                quoted(v);
            } else if constexpr (std::is_same_v<T, ConfigSequence>) {
                os << '[';
                // Each item goes back through this operator, so nested values print to any depth.
                for (std::size_t i = 0; i < v.size(); ++i)
                    os << (i != 0 ? ", " : "") << v[i];
                os << ']';
            } else if constexpr (std::is_same_v<T, ConfigForeign>) {
                os << '<' << v.what << '>';
            } else {
                os << '{';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    os << (i != 0 ? ", " : "");
                    quoted(v[i].first);
                    os << ": " << v[i].second;
                }
                os << '}';
            }
        },
        value.storage());
    return os;
}

// ---- ConfigDict -------------------------------------------------------------------------------------------

ConfigValue ConfigDict::lookup(std::string_view path) const
{
    // Walks down one key per round without copying: for "screen.width" it finds "screen", steps
    // into its mapping, then finds "width". The pointer stays good because the tree belongs to
    // this object and is not changed here.
    const ConfigMapping* mapping = &map_;
    for (;;) {
        // With no dot left, npos makes substr take the whole rest as the last key. Since every dot
        // separates, a key that itself contains one cannot be reached.
        const std::size_t dot = path.find('.');
        const std::string_view key = path.substr(0, dot);
        const ConfigValue* found = nullptr;
        // Compared in file order, so the first of two equal keys would win.
        for (const auto& [k, v] : *mapping) {
            if (k == key) {
                found = &v;
                break;
            }
        }
        if (found == nullptr)
            return {};
        // The last key may name a section as well; its whole subtree is then copied.
        if (dot == std::string_view::npos)
            return *found;
        if (!found->is_mapping())
            return {};
        mapping = &found->as_mapping();
        path.remove_prefix(dot + 1);
    }
}

// FallsBack is applied before the form is checked: an empty text here gives the default, whereas
// under Kept it raises the error. The default itself is returned unchecked.
std::int64_t ConfigDict::get_int(std::string_view path, std::int64_t def, Empty empty) const
{
    const auto v = present(lookup(path), empty);
    return v ? to_int(*v, path) : def;
}

std::string ConfigDict::get_text(std::string_view path, const std::string& def, Empty empty) const
{
    const auto v = present(lookup(path), empty);
    return v ? to_text(*v, path) : def;
}

// Under FallsBack only an empty sequence gives the default; black, [0, 0, 0], has items and is
// kept.
Color ConfigDict::get_color(std::string_view path, Color def, Empty empty) const
{
    const auto v = present(lookup(path), empty);
    return v ? to_color(*v, path) : def;
}

// Under FallsBack a false in the file yields the default, even when that is true.
bool ConfigDict::get_bool(std::string_view path, bool def, Empty empty) const
{
    const auto v = present(lookup(path), empty);
    return v ? to_bool(*v, path) : def;
}

std::int64_t ConfigDict::require_int(std::string_view path) const
{
    return to_int(required(*this, path), path);
}

Color ConfigDict::require_color(std::string_view path) const
{
    return to_color(required(*this, path), path);
}

std::string ConfigDict::require_text(std::string_view path) const
{
    return to_text(required(*this, path), path);
}

bool ConfigDict::require_bool(std::string_view path) const
{
    return to_bool(required(*this, path), path);
}

const ConfigDict& config()
{
    return global_config();
}

// Assigns into the existing object, so references from config() remain valid and see the new
// values; references into its old mapping do not survive.
void set_config(ConfigDict dict)
{
    global_config() = std::move(dict);
}

} // namespace orro
