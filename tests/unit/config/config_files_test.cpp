// Finding and reading the configuration file (config/config_files.cpp): the per-user folder, the candidates
// in order, load_config, and the shipped default file with every key in its form.
#include "config/config.hpp"
#include "support/config_support.hpp"
#include "support/files.hpp"
#include "support/widget_config.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orro {
namespace {

using test::error_of;
using test::passwd_home;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

TEST(ConfigFiles, UserConfigDir)
{
    // HOME stays fixed throughout the loop, so the rows that fall back have one known answer,
    // /home/u/.config, whichever account runs the test.
    const ScopedEnv home("HOME", "/home/u");
    struct Case {
        const char* xdg;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        { "/tmp/cfg", "/tmp/cfg" },
        { nullptr, "/home/u/.config" },
        { "", "/home/u/.config" },
        // The XDG Base Directory Specification asks that relative paths be ignored.
        { "relative/cfg", "/home/u/.config" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg != nullptr ? c.xdg : "(unset)");
        // A null xdg means the variable is unset, which differs from being set to an empty text.
        // It has to become std::nullopt, since building a std::string from a null pointer is
        // undefined.
        const ScopedEnv xdg(
            "XDG_CONFIG_HOME", c.xdg != nullptr ? std::optional<std::string>(c.xdg) : std::nullopt);
        EXPECT_EQ(user_config_dir(), c.expected);
    }
    // With both variables unset, the expected folder is built from passwd_home, so the check holds
    // for whichever account runs it.
    const ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    const ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(user_config_dir(), std::filesystem::path(passwd_home(nullptr)) / ".config");
}

// The first half loads a good file and checks the expansion. The second half gives load_config
// paths that must fail and compares the messages, which have to name the file.
TEST(ConfigFiles, LoadReadsParsesAndExpands)
{
    const TempDir dir;
    const ScopedEnv home("HOME", "/home/u");
    // One value uses the tilde form and the other the ${HOME} form, the second nested two sections
    // deep. With HOME set to /home/u they must become /home/u/Music and /home/u/s.ttf.
    write_file(dir.path() / "c.yaml", "music_dir: ~/Music\nfont:\n  paths:\n    small: ${HOME}/s.ttf\n");
    const ConfigDict dict = load_config(dir.path() / "c.yaml");
    EXPECT_EQ(dict.get_text("music_dir", ""), "/home/u/Music");
    EXPECT_EQ(dict.get_text("font.paths.small", ""), "/home/u/s.ttf");

    struct Case {
        std::string name;
        std::filesystem::path path;
        std::vector<std::string> parts;
    };
    // The list is never closed, so parsing fails. The row's expected text stops after "line ",
    // which leaves the reported position free.
    write_file(dir.path() / "bad.yaml", "a: [1, 2\n");
    // A FIFO with no writer would block an ordinary open for ever.
    ASSERT_EQ(mkfifo((dir.path() / "fifo.yaml").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder.yaml");
    // 256 << 10 is 262144 bytes, and the extra one makes the file a single byte too large. Filled
    // with '#', it is one long YAML comment, so its size is the only thing to refuse.
    write_file(dir.path() / "big.yaml", std::string((std::size_t { 256 } << 10) + 1, '#'));
    const std::string d = dir.path().string();
    // The expected texts are built from the temporary folder's path, which is not known
    // beforehand. /dev/zero never reaches an end of file, so it has to be refused for its kind and
    // not after reading.
    const Case cases[] = {
        { "missing", dir.path() / "none.yaml",
            { "cannot read the configuration file '" + d + "/none.yaml': No such file or directory" } },
        // Tests may run as root, who reads any file: a folder gives the read failure.
        { "folder", dir.path() / "folder.yaml",
            { "cannot read the configuration file '" + d + "/folder.yaml': Is a directory" } },
        { "invalid", dir.path() / "bad.yaml", { d + "/bad.yaml: invalid YAML: line " } },
        { "FIFO", dir.path() / "fifo.yaml",
            { "cannot read the configuration file '" + d + "/fifo.yaml': not a regular file" } },
        { "device", "/dev/zero", { "cannot read the configuration file '/dev/zero': not a regular file" } },
        { "too big", dir.path() / "big.yaml", { d + "/big.yaml' is larger than 256 KiB" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The loaded value is discarded because the message of the exception is what the row
        // checks.
        const std::string message = error_of([&] { (void)load_config(c.path); });
        for (const auto& part : c.parts)
            EXPECT_NE(message.find(part), std::string::npos) << "expected \"" << part << "\" in: " << message;
    }
}

// The stages share one per-user folder and depend on their order: nothing there, a good file, a
// dangling link, then a malformed file. Each stage removes what the one before left under the name
// orro.yaml.
TEST(ConfigFiles, CandidatesUserFolderFirstThenProgramFolder)
{
    const TempDir dir;
    // Pointing the variable at a fresh folder keeps a configuration file of the person running the
    // tests out of the search.
    const ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().string());
    // The link /proc/self/exe leads to the running test program, so this is the folder of the
    // binary and not the working directory.
    const std::filesystem::path beside
        = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orro.yaml";
    // This is an ASSERT because the comparison below loads the file directly, and without it the
    // failure would look like a fault in the search.
    ASSERT_TRUE(std::filesystem::is_regular_file(beside)) << "the build copies orro.yaml beside the tests";

    // Nothing in the per-user folder: the program's own file.
    EXPECT_EQ(load_config(), load_config(beside));
    // Two empty results would also compare equal above; a known value shows that the file was
    // really read.
    EXPECT_EQ(load_config().get_text("music_dir", ""), "./Music");

    // A per-user file wins.
    write_file(dir.path() / "orro.yaml", "music_dir: /from/user\n");
    // The whole mapping is compared, not one key. The per-user file replaces the program's file
    // and is not merged with it, so the shipped keys must be absent.
    EXPECT_EQ(load_config().mapping(), (ConfigMapping { { "music_dir", "/from/user" } }));

    // Anything of that name counts, even a link to nothing: its failure names it.
    std::filesystem::remove(dir.path() / "orro.yaml");
    // The target gone.yaml is never created. A check that follows links would report that nothing
    // exists here and go on to the program's file, hiding the user's broken link.
    std::filesystem::create_symlink(dir.path() / "gone.yaml", dir.path() / "orro.yaml");
    const std::string message = error_of([] { (void)load_config(); });
    EXPECT_NE(message.find((dir.path() / "orro.yaml").string()), std::string::npos) << message;

    // A per-user file that fails stops the load; the program's file is not tried.
    std::filesystem::remove(dir.path() / "orro.yaml");
    // The link had to go first: an ordinary open for writing follows it and would create gone.yaml
    // instead. The line "---" starts a second document, which the loader refuses.
    write_file(dir.path() / "orro.yaml", "a: 1\n---\nb: 2\n");
    EXPECT_NE(error_of([] { (void)load_config(); }).find("more than one YAML document"), std::string::npos);
}

// The table pairs each path with a form, and the form picks the check. After that, selected keys
// are compared with exact values, so changing one of those in orro.yaml means changing it here
// too.
TEST(ConfigShipped, DefaultFileHoldsEveryKeyInItsForm)
{
    // The path is relative, so the tests have to run from the folder that holds orro.yaml.
    const ConfigDict dict = load_config("orro.yaml");
    enum class Form { Text, Int, Colour, Mapping, Bool };
    struct Key {
        std::string_view path;
        Form form;
    };
    const Key keys[] = {
        { "music_dir", Form::Text },
        { "accent_color", Form::Colour },
        { "warning_duration", Form::Int },
        { "screen.width", Form::Int },
        { "screen.height", Form::Int },
        { "font.paths", Form::Mapping },
        { "font.paths.semibold", Form::Text },
        { "font.paths.regular", Form::Text },
        { "font.paths.small", Form::Text },
        { "font.name", Form::Text },
        { "font.size", Form::Int },
        { "colors.background_light", Form::Colour },
        { "colors.text_light", Form::Colour },
        { "colors.text_dark", Form::Colour },
        { "input.key_repeat", Form::Bool },
        { "player.continue", Form::Bool },
        { "browse.history", Form::Bool },
        { "browse.jump", Form::Bool },
        { "browse.search", Form::Bool },
        { "colors.button", Form::Colour },
        { "colors.button_hover", Form::Colour },
        { "colors.warning_text", Form::Colour },
        { "colors.warning_bg", Form::Colour },
        { "colors.tab_active", Form::Colour },
        { "colors.tab_bg", Form::Colour },
        { "colors.text", Form::Colour },
        { "colors.indicator", Form::Colour },
        { "colors.indicator_active", Form::Colour },
        { "colors.input_bg", Form::Colour },
        { "colors.input_border", Form::Colour },
        { "colors.input_text", Form::Colour },
        { "colors.input_placeholder", Form::Colour },
        { "colors.cell_active", Form::Colour },
        { "colors.cell_bg", Form::Colour },
        { "colors.accent", Form::Colour },
        { "colors.slider_bg", Form::Colour },
        { "colors.slider_fill", Form::Colour },
        { "colors.slider_knob", Form::Colour },
        { "colors.slider_active_knob", Form::Colour },
        { "radius.button", Form::Int },
        { "radius.warning", Form::Int },
        { "radius.tab", Form::Int },
        { "radius.modal", Form::Int },
        { "radius.input", Form::Int },
        { "radius.app_icon", Form::Int },
        { "radius.slider", Form::Int },
        { "radius.slider_knob", Form::Int },
        { "tab.margin", Form::Int },
        { "tab.height", Form::Int },
        { "tab.width", Form::Int },
        { "indicator.radius", Form::Int },
        { "indicator.spacing", Form::Int },
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.path);
        switch (k.form) {
        case Form::Text:
            // A text that is present but empty fails as well.
            EXPECT_FALSE(dict.require_text(k.path).empty());
            break;
        case Form::Int:
            // This is stricter than the key table, where a key such as radius.button may be 0: the
            // shipped numbers must be positive.
            EXPECT_GT(dict.require_int(k.path), 0);
            break;
        case Form::Colour:
            // A missing key and a wrong form both throw, so not throwing is the whole check.
            EXPECT_NO_THROW((void)dict.require_color(k.path));
            break;
        case Form::Mapping:
            // Looking up an absent path gives a null value and does not throw, so a missing
            // section fails here as not being a mapping. The boolean check works the same way.
            EXPECT_TRUE(dict.lookup(k.path).is_mapping());
            break;
        case Form::Bool:
            EXPECT_TRUE(dict.lookup(k.path).is_bool());
            break;
        }
    }

    // Keys with a documented default hold that default.
    EXPECT_EQ(dict.require_text("music_dir"), "./Music");
    EXPECT_EQ(dict.require_int("screen.width"), 480);
    EXPECT_EQ(dict.require_int("screen.height"), 320);
    EXPECT_EQ(dict.require_text("font.paths.semibold"), "assets/fonts/Inter/Inter_28pt-SemiBold.ttf");
    EXPECT_EQ(dict.require_text("font.paths.regular"), "assets/fonts/Inter/Inter_24pt-Regular.ttf");
    EXPECT_EQ(dict.require_text("font.paths.small"), "assets/fonts/Inter/Inter_18pt-Regular.ttf");
    EXPECT_EQ(dict.require_text("font.name"), "Arial");
    EXPECT_EQ(dict.require_int("font.size"), 20);
    EXPECT_EQ(dict.require_color("colors.background_light"), (Color { 28, 32, 40 }));
    EXPECT_EQ(dict.require_color("colors.text_light"), (Color { 210, 210, 210 }));
    EXPECT_EQ(dict.require_color("accent_color"), (Color { 100, 150, 255 }));
    EXPECT_EQ(dict.require_color("colors.indicator"), (Color { 180, 180, 180 }));
    EXPECT_EQ(dict.require_color("colors.slider_fill"), (Color { 50, 150, 250 }));
    EXPECT_EQ(dict.require_int("radius.app_icon"), 15);
    EXPECT_EQ(dict.require_int("indicator.spacing"), 10);
    // Held keys do not repeat unless the user asks for it.
    EXPECT_FALSE(dict.get_bool("input.key_repeat", true));
    // The shipped file plays the list through: a track that ends goes on to the next.
    EXPECT_TRUE(dict.get_bool("player.continue", false));
}

} // namespace
} // namespace orro
