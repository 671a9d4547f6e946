#include "ui_elements/message_box.hpp"

#include "ui_elements/widget_support.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orro {

namespace {

constexpr int BUTTON_W = 80;
constexpr int BUTTON_H = 40;

} // namespace

// Where everything stands, worked out from the style before any member is built.
struct MessageBox::Layout {
    DrawParams params;
    double width = 0.0;
    double height = 0.0;
    Rect yes;
    Rect no;

    static Layout of(const MessageBoxStyle& style)
    {
        Layout l;
        l.params.screen_width = style.screen_width;
        l.params.screen_height = style.screen_height;
        l.params.box_color = style.box;
        l.params.box_radius = style.box_radius;
        l.params.text_color = style.text;
        l.width = l.params.screen_width * 0.6;
        l.height = l.params.screen_height * 0.4;
        // `//` rounds down, also on the real number (screen height + height) / 2.
        const int x0 = floor_div(l.params.screen_width - 2 * BUTTON_W - style.margin, 2);
        const int y0
            = static_cast<int>(std::floor((l.params.screen_height + l.height) / 2.0)) - BUTTON_H - 20;
        l.yes = { x0, y0, BUTTON_W, BUTTON_H };
        l.no = { x0 + BUTTON_W + style.margin, y0, BUTTON_W, BUTTON_H };
        return l;
    }
};

MessageBox::MessageBox(std::string text_, const MessageBoxStyle& style, const ButtonStyle& buttons,
    Callback yes_callback_, Callback no_callback_)
    : MessageBox(std::move(text_), style, buttons, std::move(yes_callback_), std::move(no_callback_),
        Layout::of(style))
{
}

MessageBox::MessageBox(std::string text_, const MessageBoxStyle& style, const ButtonStyle& buttons,
    Callback yes_callback_, Callback no_callback_, const Layout& l)
    : text(std::move(text_))
    , yes_callback(std::move(yes_callback_))
    , no_callback(std::move(no_callback_))
    , font(ui::open_font(style.font))
    , width(l.width)
    , height(l.height)
    , btn_yes("Yes", l.yes, buttons, [this] { _on_yes(); })
    , btn_no("No", l.no, buttons, [this] { _on_no(); })
    , _draw_params(l.params)
{
}

void MessageBox::_on_yes()
{
    visible = false;
    if (yes_callback)
        yes_callback();
}

void MessageBox::_on_no()
{
    visible = false;
    if (no_callback)
        no_callback();
}

void MessageBox::handle_event(const InputEvent& event)
{
    if (!visible)
        return;
    // Both buttons see the event, also when "Yes" has just hidden the box.
    btn_yes.handle_event(event);
    btn_no.handle_event(event);
}

Rect MessageBox::box_rect() const
{
    const auto sw = static_cast<double>(_draw_params.screen_width);
    const auto sh = static_cast<double>(_draw_params.screen_height);
    return { static_cast<int>(std::floor((sw - width) / 2.0)),
        static_cast<int>(std::floor((sh - height) / 2.0)), static_cast<int>(width),
        static_cast<int>(height) };
}

void MessageBox::draw(DrawSurface& surface) const
{
    if (!visible)
        return;
    const DrawParams& p = _draw_params;
    // Half-transparent black over everything drawn before, at the configured screen size (blended in place:
    // the same pixels as blitting an image of that size, without making one each frame).
    fill_blended(surface, { 0, 0, 0, 128 }, { 0, 0, p.screen_width, p.screen_height });

    const Rect box = box_rect();
    draw_rect(surface, p.box_color, box, 0, p.box_radius);
    ui::blit_centered(
        surface, render_or_blank(font, text, p.text_color), { floor_div(p.screen_width, 2), box.y + 30 });
    btn_yes.draw(surface);
    btn_no.draw(surface);
}

} // namespace orro
