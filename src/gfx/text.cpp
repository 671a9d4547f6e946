#include "gfx/text.hpp"

#include "base/regular_file.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <map>
#include <unistd.h>
#include <utility>

namespace orro {

namespace {
std::atomic<std::uint64_t> g_last_font_id { 0 };
}

struct Font::Impl {
    TTF_Font* font = nullptr;
    std::string source;
    std::uint64_t id = ++g_last_font_id;
    ~Impl()
    {
        // Fonts can outlive the font library only by a programming mistake; never close into a dead library.
        if (font && TTF_WasInit())
            TTF_CloseFont(font);
    }
};

namespace {

void ensure_ttf()
{
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw GfxError(std::string("cannot start the font library: ") + TTF_GetError());
}

struct FontFile {
    std::string path;
    int index = 0;
};

// The file that fontconfig matches for a family name; resolved once per family.
FontFile match_family(const std::string& family)
{
    static std::map<std::string, FontFile> cache;
    if (auto it = cache.find(family); it != cache.end())
        return it->second;
    if (!FcInit())
        throw GfxError("cannot start fontconfig");
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    FontFile found;
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            found.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            found.index = index;
        FcPatternDestroy(match);
    }
    if (found.path.empty())
        throw GfxError("no installed font matches the family \"" + family + "\"");
    cache.emplace(family, found);
    return found;
}

// A font file opened for the font library. Only a regular file is opened, and the open does not wait: a FIFO
// named as a font would otherwise block start-up for ever. Raises GfxError naming the file.
SDL_RWops* open_font_file(const std::string& path)
{
    // A message shows the path up to a NUL, which would end it.
    const std::string shown = path.substr(0, path.find('\0'));
    const auto fail = [&](const std::string& cause) -> SDL_RWops* {
        throw GfxError("cannot load font " + shown + ": " + cause);
    };
    if (shown.size() != path.size())
        return fail("the path holds a NUL character");
    OpenedFile opened = open_regular_file(path);
    switch (opened.failure) {
    case OpenedFile::Failure::None:
        break;
    case OpenedFile::Failure::Open:
        return fail(std::strerror(opened.error));
    case OpenedFile::Failure::Directory:
        return fail("a folder, not a file");
    case OpenedFile::Failure::Examine:
    case OpenedFile::Failure::NotRegular:
        return fail("not a regular file");
    }
    const int fd = opened.fd.release();
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return fail(std::strerror(errno));
    }
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
    if (rw == nullptr) {
        std::fclose(file);
        return fail(SDL_GetError());
    }
    return rw;
}

} // namespace

Font Font::from_file(const std::string& path, int size)
{
    ensure_ttf();
    // The font library closes the file, also when it fails.
    TTF_Font* f = TTF_OpenFontRW(open_font_file(path), 1, size);
    if (!f)
        throw GfxError("cannot load font " + path + ": " + TTF_GetError());
    Font font;
    font.impl_ = std::make_unique<Impl>();
    font.impl_->font = f;
    font.impl_->source = path;
    return font;
}

Font Font::from_family(const std::string& family, int size)
{
    ensure_ttf();
    const FontFile file = match_family(family);
    TTF_Font* f = TTF_OpenFontIndexRW(open_font_file(file.path), 1, size, file.index);
    if (!f)
        throw GfxError(
            "cannot load font " + file.path + " for the family \"" + family + "\": " + TTF_GetError());
    Font font;
    font.impl_ = std::make_unique<Impl>();
    font.impl_->font = f;
    font.impl_->source = file.path;
    return font;
}

Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

namespace {
std::uint64_t g_texts_rendered = 0;
}

std::uint64_t texts_rendered()
{
    return g_texts_rendered;
}

DrawSurface Font::render(const std::string& text, Color color) const
{
    if (!impl_)
        throw GfxError("no font");
    ++g_texts_rendered;
    if (text.empty())
        return DrawSurface(0, TTF_FontHeight(impl_->font));
    SDL_Surface* s
        = TTF_RenderUTF8_Blended(impl_->font, text.c_str(), SDL_Color { color.r, color.g, color.b, color.a });
    if (!s)
        throw GfxError(std::string("cannot render text: ") + TTF_GetError());
    return DrawSurface::adopt(s);
}

Point Font::size(const std::string& text) const
{
    if (!impl_)
        throw GfxError("no font");
    int w = 0, h = 0;
    if (TTF_SizeUTF8(impl_->font, text.c_str(), &w, &h) != 0)
        return { 0, TTF_FontHeight(impl_->font) };
    return { w, h };
}

int Font::height() const
{
    if (!impl_)
        throw GfxError("no font");
    return TTF_FontHeight(impl_->font);
}

const std::string& Font::source() const
{
    static const std::string none;
    return impl_ ? impl_->source : none;
}

std::uint64_t Font::id() const
{
    return impl_ ? impl_->id : 0;
}

DrawSurface render_or_blank(const Font& font, const std::string& text, Color color)
{
    try {
        return font.render(text, color);
    } catch (const GfxError&) {
        return DrawSurface(0, font.height());
    }
}

} // namespace orro
