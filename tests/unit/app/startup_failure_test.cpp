// A start-up failure shown in the window: its text wrapped to the window's width, drawn top-left, and shown
// until a key, a press or a close, or for a fixed time.
#include "app/startup_failure.hpp"
#include "base/utf8.hpp"
#include "gfx/surface.hpp"
#include "support/test_support.hpp"

#include <cstdint>
#include <deque>
#include <gtest/gtest.h>

namespace orro {
namespace {

const Font& failure_font()
{
    test::ensure_platform();
    static const Font font = Font::from_file("assets/fonts/Inter/Inter_18pt-Regular.ttf", 18);
    return font;
}

std::string without_spaces(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

TEST(StartupFailureTest, LinesFitTheWidthAndKeepEveryCharacter)
{
    const Font& font = failure_font();
    const std::string path = "/home/somebody/a/rather/long/folder/name/without/any/space/in/it/Music/été";
    const std::string texts[] = {
        "Orro cannot read the music folder \"" + path + "\": No such file or directory.",
        "Create the folder and put your MP3 files in it, or set music_dir in \"/etc/orro.yaml\".",
        "short",
        "",
    };
    for (const int width : { 120, 300, 448 }) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(width) + ": " + text);
            const std::vector<std::string> lines = wrap_text(font, text, width);
            std::string joined;
            for (const std::string& line : lines) {
                EXPECT_LE(font.text_width(line), width) << line;
                EXPECT_FALSE(line.empty());
                joined += line;
            }
            EXPECT_EQ(without_spaces(joined), without_spaces(text));
        }
    }
    // A line is broken at a space where one fits.
    const std::vector<std::string> words = wrap_text(font, "one two three four five six seven eight", 120);
    ASSERT_GT(words.size(), 1U);
    for (const std::string& line : words)
        EXPECT_NE(line.back(), ' ');
    EXPECT_EQ(words.front().substr(0, 4), "one ");
}

TEST(StartupFailureTest, AWordIsBrokenAndShortenedBetweenGraphemesOnly)
{
    // Ten pixels a code point: a letter with its mark is 20 pixels, so a line of 25 holds one grapheme, and a
    // break between code points would leave a mark at a line's start.
    const MeasureText per_code_point
        = [](const std::string& t) { return 10 * static_cast<int>(utf8::decode(t).size()); };
    std::string word;
    for (int i = 0; i < 20; ++i)
        word += "e\xCC\x81";
    word += "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"; // a flag
    const std::vector<std::string> lines = wrap_text(per_code_point, word, 25);
    ASSERT_EQ(lines.size(), 21u);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(lines[i], "e\xCC\x81") << i;
    EXPECT_EQ(lines[20], "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5");
    EXPECT_EQ(shorten_middle("e\xCC\x81"
                             "a"
                             "b"
                             "e\xCC\x81",
                  2),
        "e\xCC\x81\xE2\x80\xA6"
        "e\xCC\x81");
}

TEST(StartupFailureTest, DrawsTheHeadingAndTheTextTopLeft)
{
    const Font& font = failure_font();
    DrawSurface s(480, 320);
    const Color background { 28, 32, 40 };
    const Color text { 210, 210, 210 };
    const Color heading { 100, 150, 255 };
    draw_failure(s, font, { "Orro cannot read the music folder \"/nowhere\".", "Create it." }, background,
        text, heading);
    // The heading, in its colour, at the top; the text below; nothing at the bottom right.
    bool heading_seen = false;
    for (int y = 16; y < 16 + font.height(); ++y)
        for (int x = 16; x < 240; ++x)
            heading_seen = heading_seen || s.get_pixel(x, y) == heading;
    EXPECT_TRUE(heading_seen);
    EXPECT_TRUE(test::has_marks(s, { 16, 16 + font.height() + 10, 300, font.height() }, background));
    EXPECT_FALSE(test::has_marks(s, { 0, 200, 480, 120 }, background));
    test::expect_pixels(s, { { 0, 0, background }, { 479, 319, background } }, "startup_failure");
}

// A host that hands out queued frames' events, then none.
class QueueHost final : public FrameHost {
public:
    explicit QueueHost(std::deque<std::vector<InputEvent>> frames)
        : frames_(std::move(frames))
    {
    }
    std::vector<InputEvent> events() override
    {
        if (frames_.empty())
            return {};
        auto next = std::move(frames_.front());
        frames_.pop_front();
        return next;
    }
    DrawSurface& surface() override { return surface_; }
    void present() override { }
    void wait(int) override { }

private:
    std::deque<std::vector<InputEvent>> frames_;
    DrawSurface surface_ { 480, 320 };
};

// A host whose frames each take `frame_ms` on the test clock.
class SlowHost final : public FrameHost {
public:
    explicit SlowHost(std::uint64_t frame_ms)
        : frame_ms_(frame_ms)
    {
    }
    std::vector<InputEvent> events() override { return {}; }
    DrawSurface& surface() override { return surface_; }
    void present() override { }
    void wait(int) override { clock().advance(frame_ms_); }

private:
    std::uint64_t frame_ms_;
    DrawSurface surface_ { 480, 320 };
};

TEST(StartupFailureTest, ShownUntilAKeyAPressOrACloseOrForItsTime)
{
    const Font& font = failure_font();
    const StartupFailure failure { "What went wrong.", "What to do." };
    const Color c { 0, 0, 0 };
    const int fps = 20;
    const struct {
        const char* name;
        InputEvent ending;
    } cases[] = {
        { "a key", test::key(Key::Space) },
        { "a press", test::press_at(200, 100) },
        { "a close", InputEvent::quit() },
    };
    for (const auto& e : cases) {
        SCOPED_TRACE(e.name);
        // Motions and releases do not end it; the ending event in the third frame does.
        QueueHost host({ { test::motion(5, 5) }, { test::release_at(5, 5) }, { e.ending } });
        EXPECT_EQ(show_failure(host, font, failure, c, c, c, fps), 2);
    }
    // Ten seconds by the clock, whatever the frames cost: 200 frames of 50 ms, or 20 of 500 ms.
    struct Manual {
        Manual() { clock().set_ticks(5000); }
        ~Manual() { clock().use_real_time(); }
    } manual;
    for (const std::uint64_t frame_ms : { 50U, 500U }) {
        SCOPED_TRACE(frame_ms);
        SlowHost slow(frame_ms);
        const std::uint64_t start = clock().ticks();
        const long frames = show_failure(slow, font, failure, c, c, c, fps);
        EXPECT_EQ(frames, static_cast<long>(FAILURE_SHOW_SECONDS * 1000 / frame_ms));
        EXPECT_EQ(clock().ticks() - start, static_cast<std::uint64_t>(FAILURE_SHOW_SECONDS) * 1000);
    }
}

// A music folder of 10,000 characters with no space: the cause and the advice stay on screen, the path in
// them cut in the middle; the layout measures a few windows' worth of text, once, and frames after the
// first measure nothing.
TEST(StartupFailureTest, ALongPathIsShortenedAndTheTextLaidOutOnce)
{
    const Font& font = failure_font();
    std::string path = "/srv/";
    while (path.size() < 10000)
        path += "abcdefghij";
    path += "/END";
    const StartupFailure failure { "Orro cannot read the music folder \"" + path
            + "\": No such file or directory.",
        "Create the folder \"" + path
            + "\" and put your MP3 files in it, or set music_dir in \"/etc/orro.yaml\".",
        { path } };
    long measured = 0;
    std::size_t measured_chars = 0;
    const MeasureText counting = [&](const std::string& t) {
        ++measured;
        measured_chars += t.size();
        return font.text_width(t);
    };
    FailureView view(font, failure, { 0, 0, 0 }, { 255, 255, 255 }, { 0, 0, 255 }, counting);
    DrawSurface s(480, 320);
    view.draw(s);
    const long first = measured;
    EXPECT_LT(measured_chars, 400'000u) << "a few windows of text, not every prefix of the path";
    for (int frame = 0; frame < 20; ++frame)
        view.draw(s);
    EXPECT_EQ(measured, first) << "laid out once";

    const std::vector<FailureLine>& lines = view.lines();
    std::string all;
    for (const FailureLine& line : lines) {
        EXPECT_LE(line.y + font.height(), 320) << line.text;
        EXPECT_LE(font.text_width(line.text), 480 - 32) << line.text;
        all += line.text;
    }
    const auto has = [&](const std::string& text) { return all.find(text) != std::string::npos; };
    EXPECT_TRUE(has("No such file or directory.")) << all;
    EXPECT_TRUE(has("music_dir")) << "the advice's end" << all;
    EXPECT_TRUE(has("/srv/abc")) << "the path's start";
    EXPECT_TRUE(has("/END")) << "and its end";
    EXPECT_TRUE(has("\xE2\x80\xA6")) << "an ellipsis between";
    EXPECT_GT(all.size(), 200u) << "as much of the path as fits";
    EXPECT_EQ(shorten_middle("abcdef", 4),
        "ab\xE2\x80\xA6"
        "ef");
    EXPECT_EQ(shorten_middle("été", 3), "été");
}

} // namespace
} // namespace orro
