// Reading one YAML document into the configuration's value tree: the check of its text, the YAML 1.2 core
// schema for plain scalars, and the tree built from libfyaml's events within caps on depth and size.
#include "base/utf8.hpp"
#include "config/config.hpp"
#include "config/config_internal.hpp"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <libfyaml.h>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orro {

namespace {

using config_detail::describe;
using config_detail::MAX_TEXT_BYTES;

// Aliases can copy a subtree many times over ("billion laughs"): the tree that comes out of one document is
// capped in nesting and in size. Without aliases a document within MAX_TEXT_BYTES stays far below both.
constexpr int MAX_DEPTH = 256;
constexpr std::size_t MAX_TREE_BYTES = std::size_t { 32 } << 20;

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

constexpr std::string_view MERGE_KEY = "<<";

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
        bool pending_merge = false; // the key is the merge key: its value's entries join the mapping
        bool pending_merge_seen = false;
        std::unordered_set<std::string> keys;
        // The values of merge keys, each with the place of the mapping's entries where it stood.
        std::vector<std::pair<std::size_t, ConfigValue>> merges;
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
    void use_key(fy_event* ev, const ConfigValue& key, bool plain = false)
    {
        Frame& frame = stack_.back();
        frame.has_key = true;
        if (!key.is_text())
            return;
        const std::string& text = key.as_text();
        if (plain && text == MERGE_KEY) {
            // A plain << (a quoted one is an ordinary key): the value's entries join this mapping, under the
            // keys it does not give itself.
            if (frame.pending_merge_seen)
                fail(ev, "the merge key << appears twice in one mapping");
            frame.pending_merge_seen = true;
            frame.pending_merge = true;
            return;
        }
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
            if (frame.pending_merge) {
                if (!merges_mappings(node.value))
                    fail(ev,
                        "the merge key << takes a mapping or a list of mappings, found "
                            + describe(node.value));
                frame.merges.emplace_back(frame.node.value.as_mapping().size(), std::move(node.value));
            } else if (frame.pending_key) {
                frame.node.value.as_mapping().emplace_back(
                    std::move(*frame.pending_key), std::move(node.value));
            }
            frame.pending_merge = false;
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
            use_key(ev, node.value, plain && token_text(ev->scalar.tag).empty());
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

    static bool merges_mappings(const ConfigValue& value)
    {
        if (value.is_mapping())
            return true;
        if (!value.is_sequence())
            return false;
        for (const ConfigValue& item : value.as_sequence())
            if (!item.is_mapping())
                return false;
        return true;
    }

    // The merge keys' entries join the mapping where each stood, under the keys that it has not got yet:
    // its own entries first, then the merged mappings in their order.
    static void merge(Frame& frame)
    {
        if (frame.merges.empty())
            return;
        ConfigMapping own = std::move(frame.node.value.as_mapping());
        ConfigMapping out;
        std::size_t next = 0;
        const auto take = [&](ConfigMapping& from) {
            for (auto& [key, value] : from)
                if (frame.keys.insert(key).second)
                    out.emplace_back(key, std::move(value));
        };
        for (auto& [at, value] : frame.merges) {
            for (; next < at && next < own.size(); ++next)
                out.push_back(std::move(own[next]));
            if (value.is_mapping())
                take(value.as_mapping());
            else
                for (ConfigValue& item : value.as_sequence())
                    take(item.as_mapping());
        }
        for (; next < own.size(); ++next)
            out.push_back(std::move(own[next]));
        frame.node.value = ConfigValue(std::move(out));
    }

    void close()
    {
        if (stack_.empty())
            throw ConfigError(origin_ + ": invalid YAML: a collection ends that never began");
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        if (frame.is_mapping)
            merge(frame);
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

} // namespace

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

    // Duplicate keys are found while the tree is built (libfyaml's own check takes quadratic time), and so
    // are merge keys (a plain "<<", as YAML 1.1 defines it and as writers of settings use it).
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

} // namespace orro
