/*
 * Prints single lines to standard output and standard error, escaping control characters and not
 * waiting for a descriptor that isn't ready. Both print functions go through write_line, which
 * escapes the text, cuts it to length, adds the newline and writes. Failures are not reported to
 * the caller: the rest of the line is dropped.
 */
#include "console.hpp"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace orro {

void ignore_sigpipe()
{
    // Writing to a pipe whose reader has gone then fails with EPIPE instead of ending the process,
    // and write_line gives up on the line.
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

// The length of the valid UTF-8 character at the start of `s`, or 0 when it does not start one.
std::size_t utf8_length(std::string_view s)
{
    const auto c = static_cast<unsigned char>(s[0]);
    std::size_t len = 0;
    // Bounds of the second byte, narrowed below to refuse overlong forms (after E0 and F0),
    // surrogates (after ED) and values above U+10FFFF (after F4).
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF))
            return 0;
    }
    return len;
}

void append_hex(std::string& out, unsigned char b)
{
    constexpr char DIGITS[] = "0123456789ABCDEF";
    out += "\\x";
    out += DIGITS[b >> 4];
    out += DIGITS[b & 0xF];
}

// Writes the line and a newline to the descriptor if it can take them now; what it cannot take is dropped.
void write_line(int fd, std::string_view text)
{
    std::string line = escape_controls(text);
    if (line.size() > MAX_LINE_BYTES - 1) {
        std::size_t end = MAX_LINE_BYTES - 1;
        // line[end] is the first byte to go; stepping back while it is a continuation byte keeps a
        // character from being split.
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0u) == 0x80u)
            --end;
        line.resize(end);
    }
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        pollfd p { fd, POLLOUT, 0 };
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 1 || !(p.revents & POLLOUT))
            return;
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

std::string escape_controls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c == '\t')
                out += "\\t";
            else
                append_hex(out, c);
            ++i;
            continue;
        }
        const std::size_t len = utf8_length(text.substr(i));
        if (len == 0) {
            // Only one byte is consumed, so the next is judged afresh: E2 82 41 becomes \xE2\x82A.
            append_hex(out, c);
            ++i;
        } else if (len == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // U+0080 to U+009F are control characters too, though valid UTF-8: C2 9B becomes
            // \xC2\x9B.
            append_hex(out, c);
            append_hex(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

void print_line(std::string_view line)
{
    write_line(STDOUT_FILENO, line);
}

void print_error_line(std::string_view line)
{
    write_line(STDERR_FILENO, line);
}

} // namespace orro
