// The key table's ranges as the toolkit and the music screens read them: a value out of range is raised when
// the widget's style is built, and the screens' keys all at start-up.
#include "config/config_keys.hpp"
#include "support/test_support.hpp"
#include "support/widget_config.hpp"
#include "ui_elements/widget_styles.hpp"

#include <gtest/gtest.h>
#include <string>

namespace orro {
namespace {

using test::error_of;
using test::parse_test_config;
using test::with_value;

TEST(KeyTable, OutOfRangeValuesAreRaisedWhenTheKeyIsRead)
{
    test::ensure_platform();
    // The toolkit: when the widget's style is built.
    {
        const ConfigDict cfg
            = with_value(parse_test_config(), "indicator.radius", std::int64_t { 2147483647 });
        EXPECT_NE(
            error_of([&] { (void)tab_pages_style(cfg); }).find("'indicator.radius'"), std::string::npos);
    }
    {
        const ConfigDict cfg = with_value(parse_test_config(), "tab.height", std::int64_t { 2147483647 });
        EXPECT_NE(
            error_of([&] { (void)tab_style(cfg); }).find("'tab.height' must be an integer from 0 to 8192"),
            std::string::npos);
    }
    {
        const ConfigDict cfg = with_value(parse_test_config(), "font.size", 2000);
        EXPECT_NE(error_of([&] { (void)button_style(cfg); }).find("'font.size'"), std::string::npos);
    }
    // The music screens: all their keys at start-up, also the ones read later (the player's screen height).
    const ConfigDict too_high = with_value({}, "screen.height", 20000);
    EXPECT_NE(error_of([&] { Settings(too_high, Reader::MusicScreens).check_all(); }).find("'screen.height'"),
        std::string::npos);
    const ConfigDict shipped = load_config("orro.yaml");
    EXPECT_NO_THROW(Settings(shipped, Reader::MusicScreens).check_all());
}

} // namespace
} // namespace orro
