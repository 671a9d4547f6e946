// Data files by their paths as given, relative to the working folder, and else in the installed data folder.
#include "base/assets.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

namespace orro {
namespace {

// Runs in `folder` for a scope.
class ScopedWorkingDir {
public:
    explicit ScopedWorkingDir(const std::filesystem::path& folder)
        : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingDir() { std::filesystem::current_path(old_); }
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
    std::filesystem::path old_;
};

TEST(AssetsTest, TheWorkingFolderComesFirstThenTheDataFolder)
{
    test::TempDir dir;
    const auto work = dir.path() / "work";
    const auto data = dir.path() / "share" / "orro";
    std::filesystem::create_directories(work / "assets" / "fonts");
    std::filesystem::create_directories(data / "assets" / "fonts");
    std::filesystem::create_directories(data / "assets" / "controlls");
    test::write_file(work / "assets/fonts/here.ttf", "x");
    test::write_file(data / "assets/fonts/here.ttf", "x");
    test::write_file(data / "assets/fonts/there.ttf", "x");
    std::filesystem::create_symlink("nowhere.ttf", work / "assets/fonts/dangling.ttf");
    test::write_file(data / "assets/fonts/dangling.ttf", "x");
    const std::string absolute = (dir.path() / "absent.ttf").string();

    const ScopedWorkingDir in_work(work);
    const struct {
        std::string path;
        std::filesystem::path data_dir;
        std::string expected;
    } cases[] = {
        { "assets/fonts/here.ttf", data, "assets/fonts/here.ttf" }, // found where the program runs
        { "assets/fonts/there.ttf", data, (data / "assets/fonts/there.ttf").string() },
        { "assets/controlls", data, (data / "assets/controlls").string() }, // a folder too
        { "assets/fonts/dangling.ttf", data, "assets/fonts/dangling.ttf" }, // what the user put there
        { "assets/fonts/absent.ttf", data, "assets/fonts/absent.ttf" }, // found nowhere: as written
        { absolute, data, absolute },
        { "assets/fonts/there.ttf", {}, "assets/fonts/there.ttf" }, // not installed
        { "", data, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " with data folder " + c.data_dir.string());
        EXPECT_EQ(find_asset(c.path, c.data_dir), c.expected);
    }
}

TEST(AssetsTest, TheInstalledDataFolderIsShareOrroBesideTheProgramsBin)
{
    test::TempDir dir;
    const auto installed = dir.path() / "usr";
    std::filesystem::create_directories(installed / "bin");
    std::filesystem::create_directories(installed / "share" / "orro");
    std::filesystem::create_directories(dir.path() / "opt" / "share" / "orro");
    const struct {
        std::filesystem::path exe;
        std::filesystem::path expected;
    } cases[] = {
        { installed / "bin" / "orro", installed / "share" / "orro" },
        { dir.path() / "opt" / "orro" / "orro", {} }, // not in a bin/, though a share/orro/ stands there
        { dir.path() / "bin" / "orro", {} }, // no share/orro/ beside it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe.string());
        EXPECT_EQ(installed_data_dir(c.exe), c.expected);
    }
}

TEST(AssetsTest, AProgramOutsideABinFolderHasNoInstalledDataFolder)
{
    // The test program runs in the build tree, not from <prefix>/bin.
    EXPECT_TRUE(installed_data_dir().empty());
}

} // namespace
} // namespace orro
