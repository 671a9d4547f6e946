// ui_elements/: the widget toolkit, one file per widget, with what the widgets share (widget_support.hpp),
// the one icon loader (icon.hpp) and the cache of rendered texts that the lists and the player keep
// (text_cache.hpp; one text alone is made by gfx's render_or_blank). Each widget is given its look, a style
// value, by its owner; only the style builders (widget_styles.hpp) read config/. It includes gfx/, config/
// and base/, never a screen or the library.
//
// Every widget of the toolkit in one include.
#pragma once

#include "ui_elements/app_icon.hpp"
#include "ui_elements/button.hpp"
#include "ui_elements/message_box.hpp"
#include "ui_elements/scrollable_list.hpp"
#include "ui_elements/search_box.hpp"
#include "ui_elements/slider.hpp"
#include "ui_elements/tab.hpp"
#include "ui_elements/warning_message.hpp"
