// Expanding the configuration's texts (config/expansion.cpp): ~ and ~user, $NAME and ${NAME}, the bound on
// expanded texts, and trees whose keys and other values are kept.
#include "config/config.hpp"
#include "support/config_support.hpp"
#include "support/files.hpp"
#include "support/widget_config.hpp"

#include <gtest/gtest.h>
#include <string>

namespace orro {
namespace {

using test::error_of;
using test::passwd_home;
using test::ScopedEnv;

// Each input is expanded on its own against the variables set here, so a row depends on no other
// row. A reference that can't be resolved, by user or by variable, is expected back exactly as
// written.
TEST(ConfigExpand, TextsTable)
{
    const ScopedEnv home("HOME", "/home/u");
    // Unset and empty must differ: "$ORRO_NOT_SET/x" stays as it is, while "$ORRO_EMPTY/x" becomes
    // "/x".
    const ScopedEnv unset("ORRO_NOT_SET", std::nullopt);
    // This value and the next look like references themselves. They show that expansion is a
    // single pass: "$ORRO_TILDE/x" gives "~/t/x", not a path under the home folder.
    const ScopedEnv tilde("ORRO_TILDE", "~/t");
    const ScopedEnv dollar("ORRO_DOLLAR", "$HOME");
    const ScopedEnv empty("ORRO_EMPTY", "");
    const std::string root_home = passwd_home("root");
    ASSERT_FALSE(root_home.empty());
    struct Case {
        std::string in;
        std::string out;
    };
    // A bare name runs as far as it can, so "$HOME_x" asks for HOME_x, and braces are needed to
    // end it earlier. A tilde counts only as the first character. In "~/$HOME" both parts expand
    // and the double slash stays.
    const Case cases[] = {
        { "~", "/home/u" },
        { "~/Music", "/home/u/Music" },
        { "~/", "/home/u/" },
        { "~root", root_home },
        { "~root/x", root_home + "/x" },
        { "~orro_no_such_user/x", "~orro_no_such_user/x" },
        { "a/~/x", "a/~/x" },
        { " ~/x", " ~/x" },
        { "$HOME/Music", "/home/u/Music" },
        { "${HOME}/Music", "/home/u/Music" },
        { "x$HOME", "x/home/u" },
        { "$HOME-x", "/home/u-x" },
        { "$HOME_x", "$HOME_x" },
        { "${HOME}_x", "/home/u_x" },
        { "$ORRO_NOT_SET/x", "$ORRO_NOT_SET/x" },
        { "${ORRO_NOT_SET}/x", "${ORRO_NOT_SET}/x" },
        { "$ORRO_EMPTY/x", "/x" },
        { "$", "$" },
        { "a $ b", "a $ b" },
        { "$$HOME", "$/home/u" },
        { "${HOME", "${HOME" },
        { "${}", "${}" },
        { "${A=B}", "${A=B}" },
        { "$-x", "$-x" },
        { "$ORRO_TILDE/x", "~/t/x" },
        { "$ORRO_DOLLAR/x", "$HOME/x" },
        { "~/$HOME", "/home/u//home/u" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(expand_paths(ConfigValue(c.in)), ConfigValue(c.out));
    }
}

TEST(ConfigExpand, ExpandedTextsAreBoundedLikeAliases)
{
    // A short file that names a large variable many times would hold far more than any file may.
    const ScopedEnv big("ORRO_TEST_BIG", std::string(100 * 1024, 'h'));
    // 400 references of 14 bytes are only 5,600 bytes as written, but expand to 400 x 100 KiB,
    // about 39 MiB.
    std::string refs;
    for (int i = 0; i < 400; ++i)
        refs += "$ORRO_TEST_BIG";
    const ConfigValue one_text = ConfigMapping { { "a", refs } };
    EXPECT_NE(
        error_of([&] { (void)expand_paths(one_text); }).find("more than 32 MiB once ~ and its variables"),
        std::string::npos);
    // Spread over many texts, the sum counts.
    ConfigSequence many;
    // Each text expands to just 100 KiB, so this throws only if the total is carried across the
    // whole tree.
    for (int i = 0; i < 400; ++i)
        many.push_back("${ORRO_TEST_BIG}");
    EXPECT_THROW((void)expand_paths(ConfigValue(many)), ConfigError);
    // Within the bound nothing changes.
    many.resize(300);
    const ConfigValue expanded = expand_paths(ConfigValue(many));
    EXPECT_EQ(expanded.as_sequence().size(), 300u);
    EXPECT_EQ(expanded.as_sequence().back().as_text().size(), 100u * 1024);
}

TEST(ConfigExpand, HomeFolderSources)
{
    {
        // The slash ending HOME must not be doubled when "/Music" follows the tilde.
        const ScopedEnv home("HOME", "/home/u/");
        EXPECT_EQ(expand_paths(ConfigValue("~/Music")), ConfigValue("/home/u/Music"));
    }
    {
        // Without HOME the tilde falls back to the passwd entry, but "$HOME" names a variable that
        // doesn't exist and stays as text.
        const ScopedEnv home("HOME", std::nullopt);
        const std::string own = passwd_home(nullptr);
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(expand_paths(ConfigValue("~/x")), ConfigValue(own + "/x"));
        EXPECT_EQ(expand_paths(ConfigValue("$HOME/x")), ConfigValue("$HOME/x"));
    }
}

TEST(ConfigExpand, TreesKeepKeysAndOtherValues)
{
    const ScopedEnv home("HOME", "/home/u");
    // Keys that look like references sit at the top and inside a nested mapping, so expanding any
    // key would break the comparison.
    const ConfigValue in(ConfigMapping {
        { "$HOME", "$HOME" },
        { "~", "~" },
        { "list",
            ConfigSequence { "~/a", ConfigMapping { { "${HOME}", "${HOME}/b" } }, ConfigSequence { "~" } } },
        { "n", 12 },
        { "r", 1.5 },
        { "b", true },
        { "z", nullptr },
    });
    const ConfigValue expected(ConfigMapping {
        { "$HOME", "/home/u" },
        { "~", "/home/u" },
        { "list",
            ConfigSequence {
                "/home/u/a", ConfigMapping { { "${HOME}", "/home/u/b" } }, ConfigSequence { "/home/u" } } },
        { "n", 12 },
        { "r", 1.5 },
        { "b", true },
        { "z", nullptr },
    });
    EXPECT_EQ(expand_paths(in), expected);
}

} // namespace
} // namespace orro
