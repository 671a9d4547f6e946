// Expanding the configuration's texts: ~ and ~user to home folders, then $NAME and ${NAME} from the
// environment, with the expanded texts capped in size.
#include "config/config.hpp"
#include "config/config_internal.hpp"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

namespace orro {

namespace config_detail {

std::optional<std::string> current_home()
{
    if (const char* home = std::getenv("HOME"))
        return std::string(home);
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return std::string(pw->pw_dir);
    return std::nullopt;
}

std::string join_home(std::string home, std::string_view rest)
{
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    home += rest;
    return home.empty() ? std::string("/") : home;
}

} // namespace config_detail

namespace {

using config_detail::current_home;
using config_detail::join_home;

// Expansion can multiply the text, as aliases can in the reader: a short file of $NAME references to a large
// variable. The texts of the expanded tree are capped in all.
constexpr std::size_t MAX_EXPANDED_BYTES = std::size_t { 32 } << 20;

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::optional<std::string> environment(std::string_view name)
{
    if (name.empty() || name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr)
        return std::nullopt;
    return std::string(v);
}

// Home folders by user name ("" for the current user), looked up once per expansion: each lookup may read
// the password database.
using HomeCache = std::unordered_map<std::string, std::optional<std::string>>;

std::string expand_home(const std::string& text, HomeCache& homes)
{
    if (text.empty() || text[0] != '~')
        return text;
    const std::size_t slash = text.find('/');
    const std::string name = text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string_view rest
        = slash == std::string::npos ? std::string_view() : std::string_view(text).substr(slash);
    auto found = homes.find(name);
    if (found == homes.end()) {
        std::optional<std::string> home;
        if (name.empty())
            home = current_home();
        else if (const passwd* pw = getpwnam(name.c_str()); pw != nullptr && pw->pw_dir != nullptr)
            home = pw->pw_dir;
        found = homes.emplace(name, std::move(home)).first;
    }
    return found->second ? join_home(*found->second, rest) : text;
}

// What the expanded texts may still hold, in bytes.
struct ExpansionBudget {
    std::size_t left = MAX_EXPANDED_BYTES;

    void take(std::size_t bytes)
    {
        if (bytes > left)
            throw ConfigError("the configuration's texts hold more than "
                + std::to_string(MAX_EXPANDED_BYTES >> 20) + " MiB once ~ and its variables are expanded");
        left -= bytes;
    }
};

// One pass from left to right: values put in are not looked at again.
std::string expand_variables(std::string_view text, ExpansionBudget& budget)
{
    std::string out;
    out.reserve(text.size());
    // Text copied as written is charged with the whole text at the end; inserted values as they go in, so
    // that no text grows past the budget.
    std::size_t inserted = 0;
    const auto insert = [&](std::string_view value) {
        budget.take(value.size());
        inserted += value.size();
        out += value;
    };
    // The next closing brace, found once per stretch, so that a run of "${" without one stays linear.
    std::size_t close = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '$' || i + 1 == text.size()) {
            out += text[i++];
            continue;
        }
        if (is_name_char(text[i + 1])) {
            std::size_t end = i + 1;
            while (end < text.size() && is_name_char(text[end]))
                ++end;
            const auto value = environment(text.substr(i + 1, end - i - 1));
            if (value)
                insert(*value);
            else
                out += text.substr(i, end - i);
            i = end;
            continue;
        }
        if (text[i + 1] == '{') {
            if (close != std::string_view::npos && close < i + 2)
                close = text.find('}', i + 2);
            if (close != std::string_view::npos) {
                const auto value = environment(text.substr(i + 2, close - i - 2));
                if (value)
                    insert(*value);
                else
                    out += text.substr(i, close + 1 - i);
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    budget.take(out.size() - inserted);
    return out;
}

ConfigValue expand_tree(const ConfigValue& value, HomeCache& homes, ExpansionBudget& budget)
{
    if (value.is_text())
        return expand_variables(expand_home(value.as_text(), homes), budget);
    if (value.is_sequence()) {
        ConfigSequence items;
        items.reserve(value.as_sequence().size());
        for (const ConfigValue& item : value.as_sequence())
            items.push_back(expand_tree(item, homes, budget));
        return items;
    }
    if (value.is_mapping()) {
        ConfigMapping pairs;
        pairs.reserve(value.as_mapping().size());
        for (const auto& [key, item] : value.as_mapping())
            pairs.emplace_back(key, expand_tree(item, homes, budget));
        return pairs;
    }
    return value;
}

} // namespace

ConfigValue expand_paths(const ConfigValue& value)
{
    HomeCache homes;
    ExpansionBudget budget;
    return expand_tree(value, homes, budget);
}

} // namespace orro
