// Laying out and drawing arbitrary bytes as a title, as the lists and the player do: cut to the tag reader's
// 1,024 characters, rendered by the song list's font with its fallback chain (bidi order, fallback fonts,
// shaping, emoji), measured, and a caret placed at a few positions. The image is as wide as the text
// measures, the runs follow each other, and a caret stays within the text.
#include "base/utf8.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

// The fallback fonts' lookup reaches fontconfig, which keeps allocations for the life of the process by
// design, as tests/lsan.supp says for the unit tests.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const orro::Font font = orro::Font::from_file("assets/fonts/Inter/Inter_24pt-Regular.ttf", 22);
    std::string text(reinterpret_cast<const char*>(data), size);
    orro::utf8::cut(text, 1024);
    try {
        const orro::DrawSurface image = font.render(text, { 255, 255, 255 });
        const int width = font.size(text).x;
        if (image.width() != width || image.height() < font.height() || image.height() > 3 * font.height())
            __builtin_trap();
        int x = 0;
        for (const orro::TextRun& run : font.layout(text)) {
            if (run.x != x || run.width < 0)
                __builtin_trap(); // the runs follow each other
            x += run.width;
        }
        const std::size_t chars = orro::utf8::decode(text).size();
        for (const std::size_t at : { std::size_t { 0 }, chars / 2, chars }) {
            const int caret = font.caret_x(text, at);
            if (caret < 0 || caret > width)
                __builtin_trap();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
