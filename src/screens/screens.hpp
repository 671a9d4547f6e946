// screens/: the music screens: the main menu, the song list, the album and artist lists (over what they
// share: list_screen.hpp and group_selector.hpp) and the player. Each follows the protocol of app/screen.hpp
// and draws through the toolkit (ui_elements/) and the drawing layer (gfx/); the lists and the player read
// the tracks of library/. A screen never includes the start-up unit (app/main.hpp) or another screen's
// header, beyond the shared list and group headers.
//
// Every screen in one include, for the frame loop's factory.
#pragma once

#include "screens/album_selector.hpp"
#include "screens/artist_selector.hpp"
#include "screens/menu.hpp"
#include "screens/player.hpp"
#include "screens/song_selector.hpp"
