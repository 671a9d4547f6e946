// Writing a file whole or not at all: the bytes go to a temporary file beside it (its name and ".tmp"), which
// is flushed to the disk and renamed over the old one, and the folder is flushed so that the rename itself
// lasts. A kill or a power cut at any moment leaves the old file or the new one, never a part of either.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orro {

class AtomicFile {
public:
    // Starts `dir`/`name` anew (a temporary file left by an earlier writer is replaced). Raises
    // std::system_error when the temporary file cannot be made.
    AtomicFile(std::filesystem::path dir, std::string name);
    // A file not committed is removed, and the old one stays.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Raises std::system_error when the bytes cannot be written.
    void write(std::string_view bytes);
    // The file flushed and put in the old one's place. Raises std::system_error when that fails.
    void commit();

private:
    std::filesystem::path dir_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
};

// The same for bytes at hand.
void write_file_atomically(const std::filesystem::path& dir, const std::string& name, std::string_view bytes);

} // namespace orro
