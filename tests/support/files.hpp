// File-level helpers for every test: temporary folders, environment variables and the working directory for a
// scope, whole files written and read, and waiting for a condition. Nothing here needs SDL or a font.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orro::test {

// A fresh empty folder under the test output folder (or the system's temporary folder), removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or unsets, with nullopt) an environment variable for a scope and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Changes the working directory for a scope.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path old_;
};

// Writes text to a file (creating or replacing it).
void write_file(const std::filesystem::path& path, const std::string& content);

std::string read_file(const std::filesystem::path& path);

// Runs `work` in a child process that has given up root for "nobody" (as root every file can be read; a
// test of a file that cannot be read needs another user), and answers what it gave back. Run as another
// user already, the child runs it as that user.
std::string as_nobody(const std::function<std::string()>& work);

// Polls until the condition holds; false if it never did within the bound (something stuck, not slow).
bool eventually(const std::function<bool()>& condition, double bound_seconds = 10.0);

// The header of a PNG announcing a size (signature and IHDR only: enough for a size check, not to decode).
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height);

} // namespace orro::test
