// The failure's advice on changing a setting: in the per-user file when it is the one read, else in a copy of
// the default made there; the home folder written as "~".
#include "app/settings_advice.hpp"

#include <gtest/gtest.h>

namespace orro {
namespace {

TEST(SettingsAdviceTest, NamesTheUserFileOrTellsToCopyTheDefaultThere)
{
    const SettingsFiles user { "/home/ann/.config/orro.yaml", "/home/ann/.config/orro.yaml", "/home/ann" };
    EXPECT_EQ(set_setting_advice("music_dir", " to the folder.", user),
        "set music_dir in \"~/.config/orro.yaml\" to the folder.");
    EXPECT_EQ(check_settings_advice(user), "Check the settings in \"~/.config/orro.yaml\".");

    const SettingsFiles installed { "/usr/share/orro/orro.yaml", "/home/ann/.config/orro.yaml",
        "/home/ann/" };
    EXPECT_EQ(set_setting_advice("font.paths", " to font files that exist.", installed),
        "copy \"/usr/share/orro/orro.yaml\" to \"~/.config/orro.yaml\" and set font.paths there to font "
        "files "
        "that exist.");
    EXPECT_EQ(check_settings_advice(installed),
        "Copy \"/usr/share/orro/orro.yaml\" to \"~/.config/orro.yaml\" and check the settings there.");
}

TEST(SettingsAdviceTest, WritesTheHomeFolderAsATildeOnlyForPathsInsideIt)
{
    const struct {
        const char* path;
        const char* home;
        const char* shown;
    } cases[] = {
        { "/home/ann/.config/orro.yaml", "/home/ann", "\"~/.config/orro.yaml\"" },
        { "/home/anna/.config/orro.yaml", "/home/ann", "\"/home/anna/.config/orro.yaml\"" },
        { "/home/ann", "/home/ann", "\"/home/ann\"" },
        { "/etc/xdg/orro.yaml", "", "\"/etc/xdg/orro.yaml\"" },
        { "/x/orro.yaml", "/", "\"/x/orro.yaml\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(quoted_for_user(c.path, c.home), c.shown);
    }
}

} // namespace
} // namespace orro
