// The program's own lines on standard output and standard error: diagnostics that may be lost but never stop
// the program, with the names they carry made safe to print.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orro {

// A write to a pipe whose reader is gone then fails with EPIPE instead of ending the program.
void ignore_sigpipe();

// The text with every control character written as an escape, so that a name cannot start a line of its own
// or send commands to a terminal: newline, carriage return and tab as \n, \r and \t; other bytes 0x00-0x1F
// and 0x7F as \xHH (two upper-case hex digits); the C1 controls U+0080-U+009F as the \xHH of their two UTF-8
// bytes (\xC2\x9B); a byte that is not part of valid UTF-8 as \xHH. All else, the backslash included, is
// written as it is: the aim is a safe line, not a reversible one.
std::string escape_controls(std::string_view text);

// The longest diagnostic line, its newline included: a pipe takes a write of this size whole or not at all.
constexpr std::size_t MAX_LINE_BYTES = 4096;

// Writes one line (escaped, cut at MAX_LINE_BYTES on a character boundary, then a newline) to standard output
// without ever waiting: when the output would block or fails (a full pipe that nobody reads, a closed pipe,
// a full disk) the line, or what is left of it, is dropped.
void print_line(std::string_view line);
// The same on standard error.
void print_error_line(std::string_view line);

} // namespace orro
