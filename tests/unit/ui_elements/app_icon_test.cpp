// Launcher tiles (ui_elements/app_icon.hpp: icon, placeholder, hover outline and caption, the lines they
// write), command discovery through ".PATH" on temporary folders, and the commands' sort key.
#include "base/utf8.hpp"
#include "support/test_support.hpp"
#include "support/widget_config.hpp"
#include "ui_elements/app_icon.hpp"
#include "ui_elements/widget_styles.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orro {
namespace {

namespace fs = std::filesystem;

constexpr Color BG { 7, 8, 9, 255 };
constexpr Color CELL { 230, 231, 232, 255 };
constexpr Color CELL_ACTIVE { 240, 241, 242, 255 };
constexpr Color ACCENT_TOP { 1, 2, 3, 255 }; // accent_color
constexpr Color RED { 255, 0, 0, 255 };
constexpr Color CAPTION { 220, 221, 222, 255 };
constexpr Color BORDER { 10, 20, 30, 255 }; // colors.accent

// Square corners; the caption at 20 + 12.
const AppIconStyle STYLE { .fill = CELL,
    .hover_fill = CELL_ACTIVE,
    .border = BORDER,
    .outline = ACCENT_TOP,
    .text = CAPTION,
    .radius = 0,
    .caption = { "Arial", 32 } };

// Each tile loads its picture while being constructed, which is why the tests capture standard
// output around the constructor. No test writes none.png into dir_, so that path gives the
// placeholder.
class AppIconTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }
    test::TempDir dir_;
};

// A failed load still leaves a usable tile: the icon becomes a red square as large as the picture
// would have been, the tile's size less 25 on each axis (100 - 25 = 75).
TEST_F(AppIconTest, MissingPictureGivesRedPlaceholderAndThreeLines)
{
    const std::string path = (dir_ / "none.png").string();
    ::testing::internal::CaptureStdout();
    AppIcon tile("ls", path, { 10, 10, 100, 100 }, STYLE, {});
    const std::string out = ::testing::internal::GetCapturedStdout();
    // With a start position of 0, rfind can match only at the very beginning, so this pins the
    // opening of the output and leaves the reason after "Error: " free. The newline count below
    // keeps that reason to one line.
    EXPECT_EQ(out.rfind("AppIcon: Attempting to load '" + path
                      + "' for 'ls'\n"
                        "AppIcon WARNING: File does not exist: "
                      + path + "\nAppIcon: Failed to load icon '" + path + "' for 'ls'. Error: ",
                  0),
        0u)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);

    EXPECT_EQ(tile.icon.size(), (Point { 75, 75 }));
    // The 25 spare pixels cannot be halved evenly: 13 go to the left (10 + 13 = 23) and 12 above
    // (10 + 12 = 22). The icon covers x 23 to 97 and y 22 to 96, and the probes below sit on those
    // limits and one pixel beyond.
    EXPECT_EQ(tile.icon_position(), (Point { 23, 22 }));
    DrawSurface s(480, 320);
    fill(s, BG);
    tile.draw(s);
    test::expect_pixels(s,
        { { 10, 10, CELL }, { 109, 109, CELL }, { 23, 22, RED }, { 97, 96, RED }, { 22, 22, CELL },
            { 98, 22, CELL }, { 23, 21, CELL }, { 23, 97, CELL }, { 9, 50, BG } },
        "tile_idle");
    EXPECT_FALSE(test::has_marks(s, { 0, 200, 480, 120 }, BG)) << "no caption without hover";
}

TEST_F(AppIconTest, HoverAddsOutlineAndCaptionAtTheBottomOfTheSurface)
{
    ::testing::internal::CaptureStdout();
    AppIcon tile("Terminal", (dir_ / "none.png").string(), { 10, 10, 100, 100 }, STYLE, {});
    ::testing::internal::GetCapturedStdout();
    // Three pixels more than the tile on every side: 10 - 3 = 7 and 100 + 2 * 3 = 106. On the left
    // the outline fills 7 to 9, so the hover fill still shows from 10 on, and 6 and 113 stay
    // background.
    EXPECT_EQ(tile.outline_rect(), (Rect { 7, 7, 106, 106 }));
    tile.handle_event(test::motion(50, 50));
    ASSERT_TRUE(tile.hovered);
    DrawSurface s(480, 320);
    fill(s, BG);
    tile.draw(s);
    test::expect_pixels(s,
        { { 7, 50, ACCENT_TOP }, { 9, 50, ACCENT_TOP }, { 10, 50, CELL_ACTIVE }, { 112, 50, ACCENT_TOP },
            { 113, 50, BG }, { 6, 50, BG }, { 50, 7, ACCENT_TOP }, { 50, 6, BG } },
        "tile_hover");

    // The caption: font size 20 + 12, centred at (240, 320 - h // 2 - 15).
    const Font big = Font::from_family("Arial", 32);
    // Measured from a real rendering, since the height depends on the font in use. Were it 36, the
    // centre would lie at y 320 - 18 - 15 = 287.
    const Point size = big.render("Terminal", CAPTION).size();
    const Rect caption = Rect { 0, 0, size.x, size.y }.centered_on({ 240, 320 - size.y / 2 - 15 });
    EXPECT_TRUE(test::has_marks(s, caption, BG));
    EXPECT_FALSE(test::has_marks(s, { 0, 120, 480, caption.y - 120 }, BG));
    EXPECT_FALSE(test::has_marks(s, { 0, caption.bottom(), 480, 320 - caption.bottom() }, BG));
    bool caption_colour = false;
    for (int y = caption.y; y < caption.bottom(); ++y)
        for (int x = caption.x; x < caption.right(); ++x)
            caption_colour = caption_colour || s.get_pixel(x, y) == CAPTION;
    EXPECT_TRUE(caption_colour);

    // A press inside calls back, as for any button.
    int calls = 0;
    // The tile was built with an empty callback, and one assigned later takes effect on the next
    // press. Pixel 109 is the last inside (10 + 100 = 110 is already out), so two presses give one
    // call.
    tile.callback = [&] { ++calls; };
    tile.handle_event(test::press_at(109, 109));
    tile.handle_event(test::press_at(110, 109));
    EXPECT_EQ(calls, 1);
}

// border_color and the outline look up the same two keys in opposite order: with both set, the
// border takes colors.accent (10, 20, 30) and the outline accent_color (1, 2, 3). With one key
// left both use it, and with neither both are white.
TEST_F(AppIconTest, OutlineColourFollowsAccentColourThenColorsAccentThenWhite)
{
    struct Case {
        const char* name;
        ConfigDict config;
        Color border_color;
        Color outline;
    } cases[] = {
        { "both set", test::parse_test_config(), { 10, 20, 30, 255 }, ACCENT_TOP },
        { "only colors.accent", test::without_key(test::parse_test_config(), "accent_color"),
            { 10, 20, 30, 255 }, { 10, 20, 30, 255 } },
        { "only accent_color", test::without_key(test::parse_test_config(), "colors.accent"), ACCENT_TOP,
            ACCENT_TOP },
        { "neither",
            test::without_key(test::without_key(test::parse_test_config(), "colors.accent"), "accent_color"),
            { 255, 255, 255, 255 }, { 255, 255, 255, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        AppIcon tile("x", (dir_ / "none.png").string(), { 10, 10, 100, 100 }, app_icon_style(c.config), {});
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(tile.border_color, c.border_color);
        // Set directly, as only the drawing matters here. The probe at x 8 hits the middle of the
        // outline band, 7 to 9.
        tile.hovered = true;
        DrawSurface s(200, 200);
        tile.draw(s);
        test::expect_pixels(s, { { 8, 50, c.outline } }, std::string("tile_outline_") + c.name);
    }
}

// The picture is stretched to the tile's size less 25 on each axis, without keeping its
// proportions: a 10 x 10 square becomes 40 x 20 in a 65 x 45 tile.
TEST_F(AppIconTest, PictureIsScaledOnceIntoTheIconSize)
{
    // A 10 x 10 blue picture, written as PNG.
    DrawSurface pic(10, 10);
    fill(pic, { 0, 0, 255, 255 });
    const std::string path = (dir_ / "blue.png").string();
    pic.save_png(path);
    ::testing::internal::CaptureStdout();
    AppIcon tile("blue", path, { 0, 0, 65, 45 }, STYLE, {});
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "AppIcon: Attempting to load '" + path + "' for 'blue'\n");
    EXPECT_EQ(tile.icon.size(), (Point { 40, 20 }));
    EXPECT_EQ(tile.icon_position(), (Point { 12, 12 }));
    EXPECT_EQ(tile.icon.get_pixel(20, 10), (Color { 0, 0, 255, 255 }));
}

TEST_F(AppIconTest, FolderOrBrokenPictureGivesThePlaceholder)
{
    test::write_file(dir_ / "broken.png", "not a picture");
    // A folder gets as many lines as an absent file, whereas a file that exists but cannot be
    // decoded gets one fewer.
    struct Case {
        std::string path;
        int lines;
    } cases[] = { { dir_.path().string(), 3 }, { (dir_ / "broken.png").string(), 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ::testing::internal::CaptureStdout();
        AppIcon tile("x", c.path, { 0, 0, 50, 50 }, STYLE, {});
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.lines) << out;
        EXPECT_NE(
            out.find("AppIcon: Failed to load icon '" + c.path + "' for 'x'. Error: "), std::string::npos);
        EXPECT_EQ(tile.icon.get_pixel(0, 0), RED);
        EXPECT_EQ(tile.icon.size(), (Point { 25, 25 }));
    }
}

// Taking 25 from such sides gives zero or less, and the icon's size must not go negative:
// unclamped, 20 x 80 would give -5 * 55 = -275 and 0 x 0 would give -25 * -25 = 625, and both
// would fail the product check.
TEST_F(AppIconTest, TilesOfTwentyFivePixelsOrLessHaveNoIcon)
{
    for (const Rect r :
        { Rect { 5, 5, 25, 25 }, Rect { 5, 5, 20, 80 }, Rect { 5, 5, 80, 0 }, Rect { 5, 5, 0, 0 } }) {
        SCOPED_TRACE(::testing::Message() << r);
        ::testing::internal::CaptureStdout();
        AppIcon tile("tiny", (dir_ / "none.png").string(), r, STYLE, {});
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(tile.icon.width() * tile.icon.height(), 0);
        tile.hovered = true;
        DrawSurface s(120, 120);
        fill(s, BG);
        tile.draw(s);
        int red = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                red += s.get_pixel(x, y) == RED;
        EXPECT_EQ(red, 0);
    }
}

// Command discovery.

void make_exec(const fs::path& p)
{
    test::write_file(p, "#!/bin/sh\n");
    fs::permissions(p, fs::perms::owner_all);
}

// Keeps the order of the commands, so comparing the result checks the sorting as well as the
// contents.
std::vector<std::string> names_of(const std::vector<ShellCommand>& cmds)
{
    std::vector<std::string> out;
    for (const ShellCommand& c : cmds)
        out.push_back(c.name);
    return out;
}

// Runs the test body from another working folder.
class ScopedCwd {
public:
    // The current folder is read in the initialiser, before the body changes it; read afterwards,
    // it would already be the new one.
    explicit ScopedCwd(const fs::path& p)
        : old_(fs::current_path())
    {
        fs::current_path(p);
    }
    // Runs when the test body ends, before the fixture's root_ is destroyed, so the process has
    // left the temporary folder by then.
    ~ScopedCwd() { fs::current_path(old_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    fs::path old_;
};

class ShellCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* d : { "a", "b", "cwd" })
            fs::create_directory(root_ / d);
    }
    test::TempDir root_;
};

TEST_F(ShellCommandsTest, FoldersInOrderWithTheEmptyEntryAsTheWorkingFolder)
{
    // Make in /a, make in the working folder, MAKE in /b: equal in lower case, they keep the order of the
    // folders of ".PATH", whatever order the letters would give.
    make_exec(root_ / "a" / "make");
    make_exec(root_ / "cwd" / "Make");
    make_exec(root_ / "b" / "MAKE");
    make_exec(root_ / "b" / "zsh");
    make_exec(root_ / "a" / "Awk");
    ScopedCwd cwd(root_ / "cwd");
    {
        // The "::" leaves an empty entry between the two folders, which stands for the working
        // folder: the search order a, cwd, b yields make, Make, MAKE.
        test::ScopedEnv path(".PATH", (root_ / "a").string() + "::" + (root_ / "b").string());
        EXPECT_EQ(names_of(AppIcon::get_shell_commands("icon.png")),
            (std::vector<std::string> { "Awk", "make", "Make", "MAKE", "zsh" }));
    }
    {
        // Here the trailing colon makes the empty entry, now the last one: b, a, cwd yields MAKE,
        // make, Make.
        test::ScopedEnv path(".PATH", (root_ / "b").string() + ":" + (root_ / "a").string() + ":");
        EXPECT_EQ(names_of(AppIcon::get_shell_commands("icon.png")),
            (std::vector<std::string> { "Awk", "MAKE", "make", "Make", "zsh" }));
    }
}

TEST_F(ShellCommandsTest, EachNameOnceAndOnlyExecutableFiles)
{
    const fs::path a = root_ / "a";
    make_exec(a / "run");
    make_exec(a / ".hidden");
    test::write_file(a / "readme", "text");
    fs::permissions(a / "readme", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(a / "bin-folder");
    fs::permissions(a / "bin-folder", fs::perms::owner_all);
    // Links are judged by their target but listed under their own name: link-to-run appears beside
    // run, while the broken link and the link to a folder are left out.
    fs::create_symlink(a / "run", a / "link-to-run");
    fs::create_symlink(a / "missing", a / "broken-link");
    fs::create_symlink(a / "bin-folder", a / "link-to-folder");
    make_exec(root_ / "b" / "run"); // the same name in a later folder
    test::write_file(root_ / "plain-file", "");

    // Folder a twice, then b with a second "run", then an absent path and a plain file. Repeats
    // collapse to one name, and the entries that are not folders are passed over without an error.
    test::ScopedEnv path(".PATH",
        a.string() + ":" + a.string() + ":" + (root_ / "b").string() + ":" + (root_ / "nowhere").string()
            + ":" + (root_ / "plain-file").string());
    const auto cmds = AppIcon::get_shell_commands("fallback.png");
    EXPECT_EQ(names_of(cmds), (std::vector<std::string> { "link-to-run", "run" }));
    for (const ShellCommand& c : cmds) {
        EXPECT_EQ(c.label, c.name);
        EXPECT_EQ(c.icon_path, "fallback.png");
    }
}

TEST_F(ShellCommandsTest, UnsetOrEmptyMeansTheWorkingFolderAndPathIsNeverRead)
{
    make_exec(root_ / "a" / "from-path");
    make_exec(root_ / "cwd" / "here");
    ScopedCwd cwd(root_ / "cwd");
    // PATH points at a folder that does hold a command, so "from-path" turning up in the loop
    // would mean that PATH had been read.
    test::ScopedEnv plain_path("PATH", (root_ / "a").string());
    for (const std::optional<std::string>& value :
        { std::optional<std::string> {}, std::optional<std::string> { "" } }) {
        SCOPED_TRACE(value ? "empty" : "unset");
        test::ScopedEnv path(".PATH", value);
        EXPECT_EQ(names_of(AppIcon::get_shell_commands("i")), (std::vector<std::string> { "here" }));
    }
    // A relative entry is taken from the working folder.
    test::ScopedEnv path(".PATH", "../a");
    EXPECT_EQ(names_of(AppIcon::get_shell_commands("i")), (std::vector<std::string> { "from-path" }));
}

TEST_F(ShellCommandsTest, SortedByUnicodeLowerCaseThenCodePoint)
{
    // The first letter of "Éclair" is a literal of its own because a hex escape takes every hex
    // digit after it, and the c of "clair" is one. The z of "zmir" is not, so that name needs no
    // split.
    for (const char* n : { "zebra",
             "\xC3\x89"
             "clair",
             "Beta", "alpha", "\xC4\xB0zmir", "ix", "i~" })
        make_exec(root_ / "a" / n);
    test::ScopedEnv path(".PATH", (root_ / "a").string());
    // "Éclair" lower-cases to "éclair", after every ASCII letter; "İzmir" to "i" + U+0307 + "zmir" (the full
    // mapping), so after "i~" too, where the simple mapping "izmir" would come before it.
    EXPECT_EQ(names_of(AppIcon::get_shell_commands("i")),
        (std::vector<std::string> { "alpha", "Beta", "ix", "i~", "\xC4\xB0zmir", "zebra",
            "\xC3\x89"
            "clair" }));
    EXPECT_EQ(command_sort_key("AbC"), U"abc");
    EXPECT_EQ(command_sort_key("\xC4\xB0"), U"i\u0307");
    // A byte that is not valid UTF-8 still gets a key: here it becomes 0xDC00 plus its value,
    // 0xDC00 + 0xFF = 0xDCFF.
    EXPECT_EQ(command_sort_key("\xFF"), std::u32string(1, char32_t { 0xDCFF }));
}

TEST_F(ShellCommandsTest, NamesEqualInLowerCaseKeepTheOrderOfTheirFolders)
{
    // 24 spellings of "makes", one per folder, named in ".PATH" in a scrambled order: the stable sort keeps
    // exactly that order (enough equal keys that an unstable sort would reorder them).
    std::vector<std::string> spellings;
    // Bit i of the counter capitalises letter i, so 5 (binary 101) gives "MaKes". Five letters
    // allow 32 spellings, and the loop stops after 24.
    for (unsigned bits = 0; bits < 32 && spellings.size() < 24; ++bits) {
        std::string name = "makes";
        for (unsigned i = 0; i < 5; ++i)
            if ((bits >> i) & 1u)
                name[i] = static_cast<char>(name[i] - 'a' + 'A');
        spellings.push_back(name);
    }
    std::vector<std::string> order;
    std::string path_var;
    for (std::size_t k = 0; k < spellings.size(); ++k) {
        // 7 and 24 share no factor, so stepping by 7 visits each spelling exactly once: 0, 7, 14,
        // 21, 4 and so on.
        const std::string& name = spellings[(k * 7) % spellings.size()];
        // Appended, not "d" + std::to_string(k): GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
        std::string folder_name = "d";
        folder_name += std::to_string(k);
        const fs::path folder = root_ / folder_name;
        fs::create_directory(folder);
        make_exec(folder / name);
        order.push_back(name);
        if (k)
            path_var += ':';
        path_var += folder.string();
    }
    // Folder a comes first in the path, yet "zz" must end up last, which shows that names are
    // sorted across folders and not just listed folder by folder.
    make_exec(root_ / "a" / "zz");
    make_exec(root_ / "a" / "aa");
    test::ScopedEnv path(".PATH", (root_ / "a").string() + ":" + path_var);
    order.insert(order.begin(), "aa");
    order.push_back("zz");
    EXPECT_EQ(names_of(AppIcon::get_shell_commands("i")), order);
}

TEST(CommandSorting, FullLowerCaseMappingWithTheFinalSigma)
{
    struct Case {
        const char* name;
        std::u32string key;
    };
    // A capital sigma becomes the final form U+03C2 when a cased letter comes before it and none
    // after, looking past case-ignorable characters both ways; otherwise it becomes U+03C3. In
    // "xΣ'y" the apostrophe is skipped and y is found, so the sigma is not final.
    const Case cases[] = {
        { "x\u03A3", U"x\u03C2" }, // a capital sigma that ends a word is the final sigma
        { "\u03A3", U"\u03C3" }, // alone it follows no letter
        { "\u039F\u0394\u039F\u03A3", U"\u03BF\u03B4\u03BF\u03C2" },
        { "\u03A3\u0391\u03A3", U"\u03C3\u03B1\u03C2" }, { "x\u03A3y", U"x\u03C3y" }, // inside a word
        { "x\u03A3.", U"x\u03C2." }, { "x.\u03A3", U"x.\u03C2" }, // a full stop between is case-ignorable
        { "x\u03A3'y", U"x\u03C3'y" }, // so is an apostrophe: a letter still follows
        { "x\u03A3-y", U"x\u03C2-y" }, // a hyphen ends the word
        { "x\u0301\u03A3", U"x\u0301\u03C2" }, // a combining mark is case-ignorable
        { "1\u03A3", U"1\u03C3" }, // a digit is not cased
        { "\u00AA\u03A3", U"\u00AA\u03C2" }, // the ordinal indicator is cased (Other_Lowercase)
        { "\u2160\u03A3", U"\u2170\u03C2" }, // Roman numeral one is cased (Other_Uppercase)
        { "\u03A3\u2160", U"\u03C3\u2170" }, { "\u0130", U"i\u0307" }, { "AbC", U"abc" },
        { "\xFF\xCE\xA3", U"\xDCFF\u03C3" }, // an escaped byte is not a letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(command_sort_key(c.name), c.key);
    }
    // So "xΣ" sorts before "xσ" rather than tying with it.
    EXPECT_LT(command_sort_key("x\u03A3"), command_sort_key("x\u03C3"));
    // The properties behind the sigma rule. U+01C5 counts as cased though it is neither upper nor
    // lower case, whereas the Hebrew letter U+05D0 has no case at all.
    EXPECT_TRUE(utf8::is_cased(U'\u01C5')); // a title-case letter
    EXPECT_FALSE(utf8::is_cased(U'\u05D0'));
    // The soft hyphen is looked past, while the ordinary hyphen ends a word, as in the row "xΣ-y"
    // above.
    EXPECT_TRUE(utf8::is_case_ignorable(U'\u00AD'));
    EXPECT_FALSE(utf8::is_case_ignorable(U'-'));
}

} // namespace
} // namespace orro
