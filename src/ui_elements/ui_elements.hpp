// The widget toolkit: every widget of `ui_elements` in one include.
#pragma once

#include "ui_elements/app_icon.hpp"
#include "ui_elements/button.hpp"
#include "ui_elements/message_box.hpp"
#include "ui_elements/scrollable_list.hpp"
#include "ui_elements/search_box.hpp"
#include "ui_elements/slider.hpp"
#include "ui_elements/tab.hpp"
#include "ui_elements/warning_message.hpp"
