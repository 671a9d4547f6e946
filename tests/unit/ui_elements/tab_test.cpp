// Tabs and the tab manager (ui_elements/tab.hpp): the tabs' rectangles, also far down the list, the window of
// visible tabs with the wheel and presses, where the page-indicator dots stand, and the keys a tab requires.
#include "support/test_support.hpp"
#include "support/widget_config.hpp"
#include "ui_elements/tab.hpp"
#include "ui_elements/widget_styles.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orro {
namespace {

constexpr Color BG { 7, 8, 9, 255 };
constexpr Color TAB_ACTIVE { 100, 150, 255, 255 };
constexpr Color TAB_BG { 50, 51, 52, 255 };
constexpr Color DOT { 180, 181, 182, 255 };
constexpr Color DOT_ACTIVE { 255, 254, 253, 255 };

std::vector<std::string> names(int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("Tab " + std::to_string(i));
    return out;
}

constexpr Color LABEL { 220, 221, 222, 255 };

// Tabs 120 x 40 with margins of 5 and square corners, on a screen of 480 x 320.
const TabStyle STYLE { .font = {},
    .margin = 5,
    .height = 40,
    .width = 120,
    .fill = TAB_BG,
    .active_fill = TAB_ACTIVE,
    .text = LABEL,
    .radius = 0 };
const TabPagesStyle PAGES { .tab_height = 40,
    .tab_margin = 5,
    .screen_width = 480,
    .screen_height = 320,
    .dot_radius = 4,
    .dot_spacing = 10,
    .dot = DOT,
    .dot_active = DOT_ACTIVE };

// A manager with the styles that the configuration gives.
TabManager manager_of(const std::vector<std::string>& tab_names, const ConfigDict& cfg)
{
    return TabManager(tab_names, tab_style(cfg), tab_pages_style(cfg));
}

class TabTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }
};

TEST_F(TabTest, TabsStandOneBelowTheOther)
{
    const Tab t0("A", 0, STYLE);
    const Tab t3("D", 3, STYLE);
    EXPECT_EQ(t0.base_y, 5);
    EXPECT_EQ(t0.rect, (Rect { 5, 5, 120, 40 }));
    EXPECT_EQ(t3.base_y, 5 + 3 * 45);
    EXPECT_EQ(t3.rect, (Rect { 5, 140, 120, 40 }));
}

TEST_F(TabTest, VisibleCount)
{
    struct Case {
        const char* path;
        int value;
        int expected;
    } cases[] = {
        { "tab.height", 40, 7 }, // 320 // 45
        { "screen.height", 44, 1 }, // lower than one tab and its margin
        { "screen.height", 0, 7 }, // empty falls back to 320
        { "tab.height", 0, 7 }, // empty falls back to 40 for the window
        { "tab.height", 75, 4 }, // 320 // 80
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " = " << c.value);
        const TabManager m
            = manager_of(names(3), test::with_value(test::parse_test_config(), c.path, c.value));
        EXPECT_EQ(m.visible_count, c.expected);
    }
    // A negative height is out of range (heights run from 0 to 8192), also for the window.
    EXPECT_THROW(
        (void)tab_pages_style(test::with_value(test::parse_test_config(), "tab.height", -5)), ConfigError);
    // With tab.height 0 the tabs themselves are 0 high and cannot be hit.
    TabManager m = manager_of(names(3), test::with_value(test::parse_test_config(), "tab.height", 0));
    EXPECT_EQ(m.tabs[1].rect, (Rect { 5, 10, 120, 0 }));
    m.handle_event(test::press_at(6, 10));
    EXPECT_EQ(m.active, 0);
}

TEST_F(TabTest, WheelMovesTheWindowUntilTheNextDraw)
{
    TabManager m(names(10), STYLE, PAGES);
    ASSERT_EQ(m.visible_count, 7);
    DrawSurface s(480, 320);

    m.handle_event(test::wheel(1)); // up at the top: nothing
    EXPECT_EQ(m.first_visible, 0);
    m.handle_event(test::wheel(-1));
    EXPECT_EQ(m.first_visible, 1);
    m.draw(s);
    EXPECT_EQ(m.first_visible, 0) << "the window follows the active tab at the next draw";

    // Buttons 4 and 5 act as the wheel does; the window stops where it ends at the last tab.
    for (int i = 0; i < 5; ++i)
        m.handle_event(test::press_at(0, 0, 5));
    EXPECT_EQ(m.first_visible, 3);
    m.handle_event(test::press_at(0, 0, 4));
    EXPECT_EQ(m.first_visible, 2);
    m.handle_event(test::wheel(-3));
    EXPECT_EQ(m.first_visible, 3);
    m.handle_event(test::wheel(2));
    EXPECT_EQ(m.first_visible, 1);
    m.handle_event(test::wheel(std::numeric_limits<int>::min()));
    EXPECT_EQ(m.first_visible, 3);
    m.handle_event(test::wheel(std::numeric_limits<int>::max()));
    EXPECT_EQ(m.first_visible, 0);
    m.handle_event(test::wheel(-3));

    // A press on place 6 of the window (tab 9) makes it active; wheel up to 0, and the draw brings it to 3.
    const Rect slot6 = m.tab_screen_rect(9);
    EXPECT_EQ(slot6, (Rect { 5, 5 + 6 * 45, 120, 40 }));
    m.handle_event(test::press_at(slot6.x, slot6.y));
    EXPECT_EQ(m.get_active_index(), 9);
    m.handle_event(test::wheel(3));
    EXPECT_EQ(m.first_visible, 0);
    m.draw(s);
    EXPECT_EQ(m.first_visible, 3);
}

TEST_F(TabTest, PressesHitTheTabsWhereTheyAreDrawn)
{
    TabManager m(names(10), STYLE, PAGES);
    m.handle_event(test::wheel(-2)); // window 2..8
    struct Case {
        int x, y;
        int active;
    } cases[] = {
        { 5, 5, 2 }, // place 0 of the window: tab 2, where tab 0 stands unscrolled
        { 124, 44, 2 }, // its last pixel
        { 125, 5, 2 }, // right of every tab: no change
        { 50, 47, 2 }, // the margin between places 0 and 1
        { 50, 50, 3 }, // place 1
        { 50, 5 + 6 * 45, 8 }, // place 6, the last of the window
        { 50, 5 + 7 * 45, 8 }, // below the window (where tab 9 would stand): no tab of the window
        { 4, 100, 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "press at (" << c.x << ", " << c.y << ")");
        m.handle_event(test::press_at(c.x, c.y));
        EXPECT_EQ(m.active, c.active);
    }
    // Other buttons and releases do not choose a tab.
    m.handle_event(test::press_at(50, 50, 3));
    m.handle_event(test::release_at(50, 50));
    EXPECT_EQ(m.active, 8);
}

TEST_F(TabTest, EmptyManagerIgnoresEverything)
{
    TabManager m({}, STYLE, PAGES);
    for (const InputEvent& e :
        { test::press_at(10, 10), test::wheel(1), test::wheel(-1), test::press_at(0, 0, 5) })
        m.handle_event(e);
    EXPECT_EQ(m.get_active_index(), 0);
    EXPECT_EQ(m.first_visible, 0);
    DrawSurface s(480, 320);
    fill(s, BG);
    m.draw(s);
    EXPECT_FALSE(test::has_marks(s, s.bounds(), BG));
}

TEST_F(TabTest, DotCentres)
{
    {
        TabManager m(names(3), STYLE, PAGES);
        EXPECT_EQ(m.dot_centers(), (std::vector<Point> { { 466, 138 }, { 466, 156 }, { 466, 174 } }));
    }
    {
        TabManager m(names(7), STYLE, PAGES);
        std::vector<Point> expected;
        for (int y : { 102, 120, 138, 156, 174, 192, 210 })
            expected.push_back({ 466, y });
        EXPECT_EQ(m.dot_centers(), expected);
    }
    {
        // 19 dots on a screen 321 high start at 165.5 - 171 = -5.5: truncated toward zero to -5, then 12.
        TabPagesStyle tall = PAGES;
        tall.screen_height = 321;
        TabManager m(names(19), STYLE, tall);
        const auto c = m.dot_centers();
        ASSERT_EQ(c.size(), 19u);
        EXPECT_EQ(c[0], (Point { 466, -5 }));
        EXPECT_EQ(c[1], (Point { 466, 12 }));
    }
}

TEST_F(TabTest, DrawsTheDotsWithTheActiveOneBright)
{
    TabManager m(names(3), STYLE, PAGES);
    m.handle_event(test::press_at(10, 55));
    ASSERT_EQ(m.active, 1);
    DrawSurface s(480, 320);
    fill(s, BG);
    m.draw(s);
    test::expect_pixels(s,
        { { 466, 138, DOT }, { 462, 138, DOT }, { 470, 138, DOT }, { 466, 134, DOT }, { 471, 138, BG },
            { 466, 156, DOT_ACTIVE }, { 466, 152, DOT_ACTIVE }, { 466, 174, DOT }, { 466, 179, BG } },
        "dots");
    // Only the dots: the tabs are the owner's to draw.
    EXPECT_FALSE(test::has_marks(s, { 0, 0, 450, 320 }, BG));
}

TEST_F(TabTest, TabDrawsAtTheGivenY)
{
    Tab t("Songs", 2, STYLE);
    DrawSurface s(200, 200);
    fill(s, BG);
    t.draw(s, 20);
    test::expect_pixels(s,
        { { 5, 20, TAB_BG }, { 124, 59, TAB_BG }, { 5, 19, BG }, { 5, 60, BG }, { 125, 20, BG } },
        "tab_idle");
    EXPECT_FALSE(test::has_marks(s, { 0, t.base_y + 40, 200, 10 }, BG)) << "drawn at y_offset, not at base_y";
    const Point size = t.font.size(t.name);
    const Rect label = Rect { 0, 0, size.x, size.y }.centered_on({ 65, 40 });
    EXPECT_TRUE(test::has_marks(s, label, TAB_BG));
    t.draw(s, 20, true);
    test::expect_pixels(s, { { 5, 20, TAB_ACTIVE }, { 124, 59, TAB_ACTIVE } }, "tab_active");
}

TEST_F(TabTest, AbsentRequiredKeysAreNamedWhenTheStyleIsBuilt)
{
    for (const char* key : { "tab.margin", "tab.height", "tab.width", "colors.tab_active", "colors.tab_bg",
             "radius.tab", "colors.text" }) {
        SCOPED_TRACE(key);
        const ConfigDict partial = test::without_key(test::parse_test_config(), key);
        try {
            (void)tab_style(partial);
            ADD_FAILURE() << "no error when the style is built";
        } catch (const ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
        // The manager's own keys all have defaults.
        EXPECT_NO_THROW((void)tab_pages_style(partial));
    }
}

TEST(LayoutLimits, TabsFarDownTheListStayBelowTheScreen)
{
    test::ensure_platform();
    const ConfigDict cfg = test::with_value(
        test::with_value(test::parse_test_config(), "tab.height", 8192), "tab.margin", 8192);
    const TabStyle style = tab_style(cfg);
    const Tab far("far", 2'000'000'000, style);
    EXPECT_GT(far.base_y, 100000);
    EXPECT_GT(far.rect.bottom(), far.rect.y);
    // The manager places the window's tabs by the same arithmetic.
    TabManager tabs({ "a", "b", "c" }, style, tab_pages_style(cfg));
    EXPECT_EQ(tabs.tab_screen_y(2), 8192 + 2 * (8192 + 8192));
}

} // namespace
} // namespace orro
