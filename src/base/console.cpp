/*
 * Writes single diagnostic lines to standard output and standard error, dropping what cannot be
 * written at once. Both print functions go through write_line, which escapes the text, then cuts
 * it, then adds the newline. ignore_sigpipe has to run before them if a closed pipe is to end in a
 * failed write and not in a signal.
 */
#include "base/console.hpp"

#include "base/utf8.hpp"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace orro {

void ignore_sigpipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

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
    // Measured after escaping, which can make text four times as long. One byte is kept for the
    // newline: 4095 of text and 1 make 4096.
    if (line.size() > MAX_LINE_BYTES - 1) {
        line.resize(utf8::prefix_within(line, MAX_LINE_BYTES - 1));
    }
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        pollfd p { fd, POLLOUT, 0 };
        // The zero timeout makes poll answer at once. It is asked again before each write, so the
        // rest of a short write does not wait either.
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
        // Unsigned, since a byte from 0x80 up could be negative as a plain char and pass for a
        // control below 0x20.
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
        const auto ch = utf8::decode_char(text.substr(i));
        if (!ch) {
            // A byte that does not start a valid character stands alone.
            append_hex(out, c);
            ++i;
        } else if (ch->code_point >= 0x80 && ch->code_point < 0xA0) {
            // A C1 control: its two bytes.
            append_hex(out, c);
            // The second byte exists: code points in this range decode from exactly two.
            append_hex(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, ch->length));
            i += ch->length;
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
