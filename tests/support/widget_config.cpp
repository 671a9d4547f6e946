/*
 * Builds configurations for widget tests and variants of them with one key removed or set. Both
 * kinds of variant copy the mapping, let at_path find the innermost section, change it there and
 * wrap the copy in a new ConfigDict, so the caller's configuration stays as it was.
 */
#include "support/widget_config.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

namespace orro::test {

namespace {

// Walks the dotted path and calls `leaf` with the innermost mapping and the last key; sections on the way are
// made when `create` is set, else a missing one ends the walk.
template <typename Leaf> void at_path(ConfigMapping& map, std::string_view path, bool create, Leaf leaf)
{
    // For "colors.button" the key is "colors" and the walk goes on with "button"; without a dot
    // the whole path is the last key.
    const std::size_t dot = path.find('.');
    const std::string key(path.substr(0, dot));
    if (dot == std::string_view::npos) {
        leaf(map, key);
        return;
    }
    auto it = std::find_if(map.begin(), map.end(), [&](const auto& kv) { return kv.first == key; });
    if (it == map.end()) {
        if (!create)
            return;
        map.emplace_back(key, ConfigMapping {});
        // Looked up afresh because adding an entry can invalidate iterators.
        it = std::prev(map.end());
    }
    if (!it->second.is_mapping()) {
        if (!create)
            return;
        // A plain value in the way of the path is replaced by an empty section and lost.
        it->second = ConfigMapping {};
    }
    at_path(it->second.as_mapping(), path.substr(dot + 1), create, leaf);
}

} // namespace

ConfigDict parse_test_config(std::string_view yaml)
{
    return ConfigDict(parse_config_text(yaml, "widget test configuration"));
}

ConfigDict without_key(ConfigDict dict, std::string_view path)
{
    ConfigMapping map = dict.mapping();
    at_path(map, path, false, [](ConfigMapping& m, const std::string& key) {
        // A key that is not there leaves the copy unchanged.
        std::erase_if(m, [&](const auto& kv) { return kv.first == key; });
    });
    return ConfigDict(std::move(map));
}

ConfigDict with_value(ConfigDict dict, std::string_view path, ConfigValue value)
{
    ConfigMapping map = dict.mapping();
    at_path(map, path, true, [&](ConfigMapping& m, const std::string& key) {
        // An existing key keeps its place; a new one goes last.
        auto it = std::find_if(m.begin(), m.end(), [&](const auto& kv) { return kv.first == key; });
        if (it == m.end())
            m.emplace_back(key, std::move(value));
        else
            it->second = std::move(value);
    });
    return ConfigDict(std::move(map));
}

std::string error_of(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const ConfigError& e) {
        return e.what();
    }
    // Reached only when nothing was thrown; exceptions of other types pass through to the caller.
    ADD_FAILURE() << "no ConfigError raised";
    return {};
}

} // namespace orro::test
