/*
 * Gives tests disposable folders, scoped changes to the process, small file helpers and a bounded
 * wait. The scope objects save the old state in their constructor and put it back in their
 * destructor, so nested ones unwind in reverse order. The environment and the working directory
 * belong to the whole process, so threads running meanwhile see those changes too.
 */
#include "support/files.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orro::test {

TempDir::TempDir()
{
    const char* base = std::getenv("ORRO_TEST_OUTPUT");
    const std::filesystem::path root
        = base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string tmpl = (root / "orro-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, hence the writable string, and creates the
    // folder open to its owner alone.
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a temporary folder in " + root.string());
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // A test may have taken permissions away to make something unreadable: give them back to clean up.
    std::error_code ec;
    // The error_code overloads keep a failed clean-up from throwing out of the destructor.
    std::filesystem::permissions(
        path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name))
{
    // Copied before the variable is changed, as setenv may invalidate the pointer from getenv. A
    // variable that was unset leaves `old_` empty and is unset again at the end, while one set to
    // "" comes back as "".
    if (const char* v = std::getenv(name_.c_str()))
        old_ = v;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedCwd::ScopedCwd(const std::filesystem::path& dir)
    : old_(std::filesystem::current_path())
{
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd()
{
    std::filesystem::current_path(old_);
}

void write_file(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream content;
    content << f.rdbuf();
    return content.str();
}

std::string as_nobody(const std::function<std::string()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string report = "setuid failed";
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0))
            report = work();
        // The report goes back through the pipe, as the child's memory is its own. Leaving by
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        const ssize_t written = ::write(fds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    // The parent has closed its own write end, or read would never see the end of the data.
    // Reading comes before waitpid because a report larger than the pipe holds would block the
    // child until someone reads.
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return report;
}

bool eventually(const std::function<bool()>& condition, double bound_seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound_seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a condition that came true during the final sleep; a bound of 0 thus
    // still tests it once.
    return condition();
}

std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D',
        'R' };
    for (const std::uint32_t v : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    // The rest of IHDR: 8 bits a channel, colour type 6 (RGBA), three zero method bytes, then four
    // zero bytes in the place of the checksum.
    for (const int b : { 8, 6, 0, 0, 0, 0, 0, 0, 0 })
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

} // namespace orro::test
