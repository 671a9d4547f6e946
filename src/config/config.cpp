// The configuration: reading orro.yaml with libfyaml, resolving plain scalars by the YAML 1.2 core schema,
// expanding ~ and $NAME in texts, and the lookups by key path.
#include "config/config.hpp"

#include "base/regular_file.hpp"
#include "base/utf8.hpp"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libfyaml.h>
#include <limits>
#include <memory>
#include <ostream>
#include <pwd.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace orro {

namespace {

// A configuration file is a few kilobytes. The cap keeps pathological inputs cheap: libfyaml's scanner looks
// ahead through a whole run of unclosed brackets at some 2 us and 350 bytes each before it reports a thing.
constexpr std::size_t MAX_TEXT_BYTES = std::size_t { 256 } << 10;
// Aliases can copy a subtree many times over ("billion laughs"): the tree that comes out of one document is
// capped in nesting and in size. Without aliases a document within MAX_TEXT_BYTES stays far below both.
constexpr int MAX_DEPTH = 256;
constexpr std::size_t MAX_TREE_BYTES = std::size_t { 32 } << 20;
// Expansion can multiply the text in the same way: a short file of $NAME references to a large variable. The
// texts of the expanded tree are capped in all.
constexpr std::size_t MAX_EXPANDED_BYTES = std::size_t { 32 } << 20;

std::string position(int line, int column)
{
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// ---- Reading the text -------------------------------------------------------------------------------------

// What is wrong with the character that starts `text`, which is not valid UTF-8.
std::string invalid_utf8(std::string_view text)
{
    switch (utf8::fault(text)) {
    case utf8::Fault::BadByte: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned char>(text[0]));
        return std::string("invalid UTF-8 (byte ") + hex + ")";
    }
    case utf8::Fault::EndsInside:
        return "invalid UTF-8 (the text ends inside a character)";
    case utf8::Fault::CutShort:
        return "invalid UTF-8 (a character is cut short)";
    case utf8::Fault::Malformed:
        break;
    }
    return "invalid UTF-8 (a malformed character)";
}

// YAML streams hold printable Unicode only (tab, line breaks, and no other C0 or C1 control). libfyaml
// silently drops invalid UTF-8 and cuts a scalar at a NUL byte, so the text is checked before it parses.
void check_text(std::string_view text, const std::string& origin)
{
    int line = 1;
    int column = 1;
    std::size_t i = 0;
    const auto fail = [&](const std::string& cause) {
        throw ConfigError(origin + ": " + position(line, column) + ": " + cause);
    };
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        const auto c = utf8::decode_char(rest);
        if (!c)
            fail(invalid_utf8(rest));
        const char32_t cp = c->code_point;
        const std::size_t len = c->length;
        const bool printable = cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0x7E)
            || cp == 0x85 || (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
        if (!printable) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
            fail(std::string("the character ") + name + " is not allowed in YAML");
        }
        i += len;
        if (cp == 0x0A) {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// ---- The YAML 1.2 core schema -----------------------------------------------------------------------------

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_null_form(std::string_view s)
{
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

std::optional<bool> bool_form(std::string_view s)
{
    if (s == "true" || s == "True" || s == "TRUE")
        return true;
    if (s == "false" || s == "False" || s == "FALSE")
        return false;
    return std::nullopt;
}

// Text to double, independent of the process's locale (strtod follows LC_NUMERIC). Overflow gives an
// infinity and underflow zero, as strtod does.
double to_double(std::string_view s)
{
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(s);
    if (c_locale == nullptr)
        return std::strtod(copy.c_str(), nullptr);
    return strtod_l(copy.c_str(), nullptr, c_locale);
}

// 0o17, 0x1F: digits in a base; a value beyond 64 bits becomes a real.
std::optional<ConfigValue> based_int(std::string_view digits, int base)
{
    if (digits.empty())
        return std::nullopt;
    for (const char c : digits) {
        const bool ok
            = base == 8 ? (c >= '0' && c <= '7') : (is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'));
        if (!ok)
            return std::nullopt;
    }
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (ec == std::errc() && end == digits.data() + digits.size())
        return ConfigValue(v);
    double d = 0.0;
    for (const char c : digits) {
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        d = d * base + digit;
    }
    return ConfigValue(d);
}

// [-+]?[0-9]+ | 0o[0-7]+ | 0x[0-9a-fA-F]+
std::optional<ConfigValue> int_form(std::string_view s)
{
    if (s.size() > 2 && s[0] == '0' && s[1] == 'o')
        return based_int(s.substr(2), 8);
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x')
        return based_int(s.substr(2), 16);
    std::string_view digits = s;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    for (const char c : digits)
        if (!is_digit(c))
            return std::nullopt;
    // from_chars takes a minus sign but no plus sign.
    const std::string_view signed_digits = s[0] == '+' ? digits : s;
    std::int64_t v = 0;
    const auto [end, ec]
        = std::from_chars(signed_digits.data(), signed_digits.data() + signed_digits.size(), v);
    if (ec == std::errc() && end == signed_digits.data() + signed_digits.size())
        return ConfigValue(v);
    return ConfigValue(to_double(s));
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?  |  [-+]?\.(inf|Inf|INF)  |  \.(nan|NaN|NAN)
std::optional<double> float_form(std::string_view s)
{
    if (s == ".nan" || s == ".NaN" || s == ".NAN")
        return std::numeric_limits<double>::quiet_NaN();
    std::string_view body = s;
    const bool negative = !body.empty() && body[0] == '-';
    if (!body.empty() && (body[0] == '-' || body[0] == '+'))
        body.remove_prefix(1);
    if (body == ".inf" || body == ".Inf" || body == ".INF")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    std::size_t i = 0;
    std::size_t int_digits = 0;
    while (i < body.size() && is_digit(body[i])) {
        ++i;
        ++int_digits;
    }
    std::size_t frac_digits = 0;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) {
            ++i;
            ++frac_digits;
        }
    }
    if (int_digits == 0 && frac_digits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '-' || body[i] == '+'))
            ++i;
        std::size_t exp_digits = 0;
        while (i < body.size() && is_digit(body[i])) {
            ++i;
            ++exp_digits;
        }
        if (exp_digits == 0)
            return std::nullopt;
    }
    if (i != body.size())
        return std::nullopt;
    return to_double(s);
}

ConfigValue resolve_plain(std::string_view s)
{
    if (is_null_form(s))
        return {};
    if (const auto b = bool_form(s))
        return *b;
    if (auto i = int_form(s))
        return std::move(*i);
    if (const auto d = float_form(s))
        return *d;
    return std::string(s);
}

// ---- From libfyaml's events to the value tree -------------------------------------------------------------

// The tree is built from the parser's events rather than from libfyaml's document: the document registers
// anchors in quadratic time (100,000 anchors took 81 s), checks duplicate keys in quadratic time, costs about
// 300 bytes a node, and its fy_document_resolve copies every aliased subtree at once without a limit (a
// 500-byte "billion laughs" file took 4 GB). Here anchors live in a hash map, keys in a hash set, and every
// alias is resolved under the depth and size caps.

struct DiagDeleter {
    void operator()(fy_diag* d) const { fy_diag_destroy(d); }
};
struct ParserDeleter {
    void operator()(fy_parser* p) const { fy_parser_destroy(p); }
};
using DiagPtr = std::unique_ptr<fy_diag, DiagDeleter>;
using ParserPtr = std::unique_ptr<fy_parser, ParserDeleter>;

// An event belongs to its parser and goes back to it.
class EventPtr {
public:
    EventPtr(fy_parser* p, fy_event* e)
        : parser_(p)
        , event_(e)
    {
    }
    EventPtr(const EventPtr&) = delete;
    EventPtr& operator=(const EventPtr&) = delete;
    ~EventPtr()
    {
        if (event_ != nullptr)
            fy_parser_event_free(parser_, event_);
    }
    fy_event* get() const { return event_; }
    fy_event* operator->() const { return event_; }

private:
    fy_parser* parser_;
    fy_event* event_;
};

constexpr std::string_view CORE_TAG = "tag:yaml.org,2002:";

std::string token_text(fy_token* token)
{
    std::size_t len = 0;
    const char* s = token != nullptr ? fy_token_get_text(token, &len) : nullptr;
    return s == nullptr ? std::string() : std::string(s, len);
}

// The text of a single-quoted scalar from its source between the quotes: '' stands for a quote, and line
// breaks fold (white space around a break goes; one break becomes a space, each further one a line feed).
// These texts are made here because libfyaml 0.7.12 gets them wrong: it leaks a buffer on a run of five
// or more '' escapes, reads '''' as three quotes, and keeps a line feed where a break before white space
// at the closing quote folds to a space ('a<break>  ' is "a ", as in its own double-quoted scalars).
std::string unfold_single_quoted(std::string_view raw)
{
    const auto is_white = [](char c) { return c == ' ' || c == '\t'; };
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' || raw[i] == '\n') {
            lines.push_back(raw.substr(start, i - start));
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    lines.push_back(raw.substr(start));

    std::string folded;
    int empty_lines = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string_view line = lines[k];
        if (k > 0)
            while (!line.empty() && is_white(line.front()))
                line.remove_prefix(1);
        const bool last = k + 1 == lines.size();
        if (!last)
            while (!line.empty() && is_white(line.back()))
                line.remove_suffix(1);
        if (k > 0 && line.empty() && !last) {
            ++empty_lines;
            continue;
        }
        if (k > 0)
            folded += empty_lines == 0 ? std::string(" ")
                                       : std::string(static_cast<std::size_t>(empty_lines), '\n');
        empty_lines = 0;
        folded += line;
    }

    std::string text;
    text.reserve(folded.size());
    for (std::size_t i = 0; i < folded.size(); ++i) {
        text += folded[i];
        if (folded[i] == '\'' && i + 1 < folded.size() && folded[i + 1] == '\'')
            ++i;
    }
    return text;
}

// A scalar's text; `source` is the whole text that the parser reads, which the token's marks index.
std::string scalar_text(fy_token* token, std::string_view source)
{
    if (token != nullptr && fy_token_scalar_style(token) == FYSS_SINGLE_QUOTED) {
        const fy_mark* start = fy_token_start_mark(token);
        const fy_mark* end = fy_token_end_mark(token);
        if (start != nullptr && end != nullptr && start->input_pos > 0 && start->input_pos <= end->input_pos
            && end->input_pos < source.size() && source[start->input_pos - 1] == '\''
            && source[end->input_pos] == '\'')
            return unfold_single_quoted(source.substr(start->input_pos, end->input_pos - start->input_pos));
    }
    return token_text(token);
}

std::string shown_tag(const std::string& tag)
{
    if (tag.starts_with(CORE_TAG))
        return "!!" + tag.substr(CORE_TAG.size());
    return tag;
}

// The value of a scalar: plain and untagged ones by the core schema, the rest by their tag or as texts. A tag
// this reader does not know, or a text that does not fit its core tag, gives a foreign value: kept, and an
// error only for a reader that reads it.
ConfigValue scalar_value(const std::string& text, bool plain, const std::string& tag)
{
    if (tag.empty())
        return plain ? resolve_plain(text) : ConfigValue(text);
    // The non-specific tag "!" marks a text; the core tags ask for their form.
    if (tag == "!" || tag == std::string(CORE_TAG) + "str")
        return ConfigValue(text);
    const std::string_view name
        = tag.starts_with(CORE_TAG) ? std::string_view(tag).substr(CORE_TAG.size()) : std::string_view();
    if (name == "null" && is_null_form(text))
        return ConfigValue();
    if (name == "bool") {
        if (const auto b = bool_form(text))
            return ConfigValue(*b);
    }
    if (name == "int") {
        if (auto i = int_form(text))
            return std::move(*i);
    }
    if (name == "float") {
        if (const auto d = float_form(text))
            return ConfigValue(*d);
        if (auto i = int_form(text))
            return i->is_int() ? ConfigValue(static_cast<double>(i->as_int())) : std::move(*i);
    }
    if (name == "null" || name == "bool" || name == "int" || name == "float")
        return ConfigForeign { "a text tagged " + shown_tag(tag)
            + " that is not of the form its tag asks for" };
    return ConfigForeign { "a value tagged " + shown_tag(tag) };
}

class TreeBuilder {
public:
    TreeBuilder(fy_parser* parser, fy_diag* diag, std::string_view source, const std::string& origin)
        : parser_(parser)
        , diag_(diag)
        , source_(source)
        , origin_(origin)
    {
    }

    // The root value of the stream's one document.
    ConfigValue build()
    {
        int documents = 0;
        for (;;) {
            const EventPtr ev(parser_, fy_parser_parse(parser_));
            if (fy_parser_get_stream_error(parser_))
                throw ConfigError(syntax_error());
            if (ev.get() == nullptr || ev->type == FYET_STREAM_END)
                break;
            switch (ev->type) {
            case FYET_DOCUMENT_START:
                if (++documents > 1)
                    fail(ev.get(), "the configuration holds more than one YAML document");
                break;
            case FYET_SCALAR:
                scalar(ev.get());
                break;
            case FYET_ALIAS:
                alias(ev.get());
                break;
            case FYET_SEQUENCE_START:
                open(ev.get(), false, ev->sequence_start.anchor, ev->sequence_start.tag);
                break;
            case FYET_MAPPING_START:
                open(ev.get(), true, ev->mapping_start.anchor, ev->mapping_start.tag);
                break;
            case FYET_SEQUENCE_END:
            case FYET_MAPPING_END:
                close();
                break;
            default:
                break;
            }
        }
        if (documents == 0)
            throw ConfigError(
                origin_ + ": the configuration holds no YAML document (the file is empty or only comments)");
        if (!root_ || !stack_.empty())
            throw ConfigError(origin_ + ": invalid YAML: the document ends early");
        return std::move(*root_);
    }

private:
    // A finished node as the tree holds it, with what an alias to it costs.
    struct Node {
        ConfigValue value;
        std::size_t bytes = 0; // what the subtree charged
        int height = 0; // levels of collections in the subtree
    };
    // A collection under construction.
    struct Frame {
        Node node;
        std::string anchor;
        std::string foreign_tag; // a tag this reader does not know: the collection becomes a foreign value
        bool is_mapping = false;
        bool is_key = false; // a collection that is the key of its parent mapping (ignored)
        bool has_key = false; // a mapping's key is read and its value comes next
        std::optional<std::string> pending_key; // that key, when it is a text (others are ignored)
        std::unordered_set<std::string> keys;
    };

    fy_parser* parser_;
    fy_diag* diag_;
    std::string_view source_;
    const std::string& origin_;
    std::vector<Frame> stack_;
    std::unordered_map<std::string, Node> anchors_;
    std::optional<ConfigValue> root_;
    std::size_t total_bytes_ = 0;

    // Fails at a token when one is given (a tag), else at the start of the event.
    [[noreturn]] void fail(fy_event* ev, const std::string& cause, fy_token* at = nullptr) const
    {
        const fy_mark* mark = at != nullptr ? fy_token_start_mark(at)
            : ev != nullptr                 ? fy_event_start_mark(ev)
                                            : nullptr;
        if (mark != nullptr)
            throw ConfigError(origin_ + ": " + position(mark->line + 1, mark->column + 1) + ": " + cause);
        throw ConfigError(origin_ + ": " + cause);
    }

    // The first collected message of libfyaml, with its place.
    std::string syntax_error() const
    {
        void* it = nullptr;
        if (fy_diag_error* e = fy_diag_errors_iterate(diag_, &it)) {
            const std::string where = e->line > 0 ? position(e->line, e->column) + ": " : std::string();
            return origin_ + ": invalid YAML: " + where + (e->msg != nullptr ? e->msg : "syntax error");
        }
        return origin_ + ": invalid YAML";
    }

    void charge(std::size_t bytes)
    {
        total_bytes_ += bytes;
        if (total_bytes_ > MAX_TREE_BYTES)
            throw ConfigError(origin_
                + ": the configuration holds too much data once its aliases are expanded (more than "
                + std::to_string(MAX_TREE_BYTES >> 20) + " MiB)");
    }

    bool expecting_key() const
    {
        return !stack_.empty() && stack_.back().is_mapping && !stack_.back().has_key;
    }

    // A mapping's key. Only text keys can be looked up; a key of another kind (an integer, null, a sequence,
    // a tagged value) is read and its entry ignored, so that `1` and `'1'` (different keys in YAML 1.2) do
    // not collide.
    void use_key(fy_event* ev, const ConfigValue& key)
    {
        Frame& frame = stack_.back();
        frame.has_key = true;
        if (!key.is_text())
            return;
        const std::string& text = key.as_text();
        charge(sizeof(std::pair<std::string, ConfigValue>) + text.size());
        frame.node.bytes += sizeof(std::pair<std::string, ConfigValue>) + text.size();
        if (!frame.keys.insert(text).second)
            fail(ev, "the key \"" + text + "\" appears twice in one mapping");
        frame.pending_key = text;
    }

    // Puts a finished node in its place: the root, the next item of a sequence or the value of a pending key.
    void place(fy_event* ev, Node node)
    {
        if (static_cast<int>(stack_.size()) + node.height > MAX_DEPTH)
            fail(ev, "the values nest more than " + std::to_string(MAX_DEPTH) + " levels deep");
        if (stack_.empty()) {
            root_ = std::move(node.value);
            return;
        }
        Frame& frame = stack_.back();
        frame.node.bytes += node.bytes;
        frame.node.height = std::max(frame.node.height, node.height + 1);
        if (frame.is_mapping) {
            if (frame.pending_key)
                frame.node.value.as_mapping().emplace_back(
                    std::move(*frame.pending_key), std::move(node.value));
            frame.pending_key.reset();
            frame.has_key = false;
        } else {
            frame.node.value.as_sequence().push_back(std::move(node.value));
        }
    }

    void remember(const std::string& anchor, const Node& node)
    {
        if (anchor.empty())
            return;
        // The copy kept for later aliases costs as much as the node.
        charge(node.bytes);
        anchors_.insert_or_assign(anchor, node);
    }

    void scalar(fy_event* ev)
    {
        fy_token* token = ev->scalar.value;
        const std::string text = scalar_text(token, source_);
        const bool plain = token == nullptr || fy_token_scalar_style(token) == FYSS_PLAIN;
        const std::string anchor = token_text(ev->scalar.anchor);
        Node node;
        node.bytes = sizeof(ConfigValue) + text.size();
        charge(node.bytes);
        node.value = scalar_value(text, plain, token_text(ev->scalar.tag));
        remember(anchor, node);
        if (expecting_key())
            use_key(ev, node.value);
        else
            place(ev, std::move(node));
    }

    void alias(fy_event* ev)
    {
        const std::string name = token_text(ev->alias.anchor);
        const auto found = anchors_.find(name);
        if (found == anchors_.end())
            fail(ev, "the alias *" + name + " names no anchor");
        const Node& target = found->second;
        if (expecting_key()) {
            use_key(ev, target.value);
            return;
        }
        charge(target.bytes);
        place(ev, target);
    }

    void open(fy_event* ev, bool mapping, fy_token* anchor, fy_token* tag_token)
    {
        const bool is_key = expecting_key();
        const std::string tag = token_text(tag_token);
        const std::string own = std::string(CORE_TAG) + (mapping ? "map" : "seq");
        if (static_cast<int>(stack_.size()) + 1 > MAX_DEPTH)
            fail(ev, "the values nest more than " + std::to_string(MAX_DEPTH) + " levels deep");
        Frame frame;
        if (!tag.empty() && tag != "!" && tag != own)
            frame.foreign_tag = tag;
        frame.is_mapping = mapping;
        frame.is_key = is_key;
        frame.anchor = token_text(anchor);
        frame.node.value = mapping ? ConfigValue(ConfigMapping()) : ConfigValue(ConfigSequence());
        frame.node.bytes = sizeof(ConfigValue);
        frame.node.height = 1;
        charge(frame.node.bytes);
        stack_.push_back(std::move(frame));
    }

    void close()
    {
        if (stack_.empty())
            throw ConfigError(origin_ + ": invalid YAML: a collection ends that never began");
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        if (!frame.foreign_tag.empty())
            frame.node.value = ConfigForeign { std::string(frame.is_mapping ? "a mapping" : "a sequence")
                + " tagged " + shown_tag(frame.foreign_tag) };
        remember(frame.anchor, frame.node);
        if (frame.is_key)
            use_key(nullptr, frame.node.value);
        else
            place(nullptr, std::move(frame.node));
    }
};

// ---- Expansion --------------------------------------------------------------------------------------------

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

// The current user's home: $HOME, or the password database when HOME is unset.
std::optional<std::string> current_home()
{
    if (const char* home = std::getenv("HOME"))
        return std::string(home);
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return std::string(pw->pw_dir);
    return std::nullopt;
}

// A home folder joined with the rest of a path ("/x" or ""), without a doubled slash.
std::string join_home(std::string home, std::string_view rest)
{
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    home += rest;
    return home.empty() ? std::string("/") : home;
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

// ---- Typed lookups ----------------------------------------------------------------------------------------

// A short description for messages: "the text \"abc\"", "a mapping", ...
std::string describe(const ConfigValue& value)
{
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

// False, zero, an empty text, sequence or mapping, or null: what an "empty falls back" lookup passes over.
bool is_empty(const ConfigValue& value)
{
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

[[noreturn]] void wrong_form(std::string_view path, std::string_view wanted, const ConfigValue& found)
{
    throw ConfigError("configuration key '" + std::string(path) + "' must be " + std::string(wanted)
        + ", found " + describe(found));
}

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
    std::uint8_t parts[4] = { 0, 0, 0, 255 };
    const ConfigSequence& items = v.as_sequence();
    for (std::size_t k = 0; k < items.size(); ++k) {
        const auto i = integral(items[k]);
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
    if (v.is_null() || (empty == Empty::FallsBack && is_empty(v)))
        return std::nullopt;
    return v;
}

ConfigValue required(const ConfigDict& dict, std::string_view path)
{
    ConfigValue v = dict.lookup(path);
    if (v.is_null())
        throw ConfigError("missing required configuration key '" + std::string(path) + "'");
    return v;
}

// ---- Files ------------------------------------------------------------------------------------------------

std::string read_file(const std::filesystem::path& path)
{
    const auto fail = [&](int err) {
        throw ConfigError(
            "cannot read the configuration file '" + path.string() + "': " + std::strerror(err));
    };
    // Only a regular file is read, and only a regular file is opened: a FIFO with no writer would block an
    // ordinary open for ever, and a device may act on being opened. The open does not wait either, and what
    // it opened is checked again, in case the name was replaced in between.
    const auto not_regular = [&] {
        throw ConfigError("cannot read the configuration file '" + path.string() + "': not a regular file");
    };
    OpenedFile file = open_regular_file(path.string());
    switch (file.failure) {
    case OpenedFile::Failure::None:
        break;
    case OpenedFile::Failure::Open:
    case OpenedFile::Failure::Examine:
        fail(file.error);
        break;
    case OpenedFile::Failure::Directory:
        fail(EISDIR);
        break;
    case OpenedFile::Failure::NotRegular:
        not_regular();
        break;
    }
    const int fd = file.fd.get();
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > MAX_TEXT_BYTES)
            throw ConfigError("the configuration file '" + path.string() + "' is larger than "
                + std::to_string(MAX_TEXT_BYTES >> 10) + " KiB");
    }
    return text;
}

// The folder that holds the program's files: the executable's own folder, or share/orro/ beside an installed
// bin/.
std::filesystem::path program_dir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw ConfigError("cannot find the program's folder: " + ec.message());
    const std::filesystem::path folder = exe.parent_path();
    // Installed, the program's files live apart from the executable: bin/orro keeps them in share/orro/.
    // In a build tree they stand beside it.
    const std::filesystem::path installed = folder.parent_path() / "share" / "orro";
    if (!std::filesystem::exists(folder / "orro.yaml", ec)
        && std::filesystem::exists(installed / "orro.yaml", ec))
        return installed;
    return folder;
}

ConfigDict& global_config()
{
    static ConfigDict dict;
    return dict;
}

} // namespace

// ---- ConfigValue ------------------------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& os, const ConfigValue& value)
{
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
                const auto res = std::to_chars(buf, buf + sizeof buf, v);
                os << std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
            } else if constexpr (std::is_same_v<T, std::string>) {
                quoted(v);
            } else if constexpr (std::is_same_v<T, ConfigSequence>) {
                os << '[';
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
    const ConfigMapping* mapping = &map_;
    for (;;) {
        const std::size_t dot = path.find('.');
        const std::string_view key = path.substr(0, dot);
        const ConfigValue* found = nullptr;
        for (const auto& [k, v] : *mapping) {
            if (k == key) {
                found = &v;
                break;
            }
        }
        if (found == nullptr)
            return {};
        if (dot == std::string_view::npos)
            return *found;
        if (!found->is_mapping())
            return {};
        mapping = &found->as_mapping();
        path.remove_prefix(dot + 1);
    }
}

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

Color ConfigDict::get_color(std::string_view path, Color def, Empty empty) const
{
    const auto v = present(lookup(path), empty);
    return v ? to_color(*v, path) : def;
}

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

// ---- Expansion, parsing, loading --------------------------------------------------------------------------

ConfigValue expand_paths(const ConfigValue& value)
{
    HomeCache homes;
    ExpansionBudget budget;
    return expand_tree(value, homes, budget);
}

ConfigMapping parse_config_text(std::string_view text, const std::string& origin)
{
    if (text.size() > MAX_TEXT_BYTES)
        throw ConfigError(
            origin + ": the configuration is larger than " + std::to_string(MAX_TEXT_BYTES >> 10) + " KiB");
    check_text(text, origin);

    fy_diag_cfg diag_cfg;
    fy_diag_cfg_default(&diag_cfg);
    const DiagPtr diag(fy_diag_create(&diag_cfg));
    if (!diag)
        throw ConfigError(origin + ": cannot start the YAML reader");
    fy_diag_set_collect_errors(diag.get(), true);

    // Duplicate keys are found while the tree is built (libfyaml's own check takes quadratic time). YAML 1.2
    // has no merge keys, so "<<" is an ordinary key.
    fy_parse_cfg parse_cfg {};
    parse_cfg.flags = static_cast<fy_parse_cfg_flags>(
        FYPCF_QUIET | FYPCF_COLLECT_DIAG | FYPCF_DEFAULT_VERSION_1_2 | FYPCF_ALLOW_DUPLICATE_KEYS);
    parse_cfg.diag = diag.get();
    const ParserPtr parser(fy_parser_create(&parse_cfg));
    if (!parser || fy_parser_set_string(parser.get(), text.data(), text.size()) != 0)
        throw ConfigError(origin + ": cannot start the YAML reader");

    ConfigValue root = TreeBuilder(parser.get(), diag.get(), text, origin).build();
    if (!root.is_mapping())
        throw ConfigError(origin
            + ": the top level of the configuration must be a mapping of keys to values, found "
            + describe(root));
    return std::move(root.as_mapping());
}

std::filesystem::path user_config_dir()
{
    // Relative values are ignored, as the XDG Base Directory Specification asks.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    return join_home(current_home().value_or(std::string()), "/.config");
}

std::filesystem::path default_config_path()
{
    // Anything of that name counts, a dangling link too: its read then fails with a message naming it,
    // rather than the program's own file being read in its place.
    const std::filesystem::path path = user_config_dir() / "orro.yaml";
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return program_dir() / "orro.yaml";
    return path;
}

ConfigDict load_config(const std::optional<std::filesystem::path>& config_path)
{
    const std::filesystem::path path = config_path ? *config_path : default_config_path();
    const std::string text = read_file(path);
    ConfigValue tree = expand_paths(ConfigValue(parse_config_text(text, path.string())));
    return ConfigDict(std::move(tree.as_mapping()));
}

const ConfigDict& config()
{
    return global_config();
}

void set_config(ConfigDict dict)
{
    global_config() = std::move(dict);
}

} // namespace orro
