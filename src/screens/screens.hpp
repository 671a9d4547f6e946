// screens/: the screen protocol (screen.hpp: Screen, ScreenResult, FontSet, Palette) and the music screens:
// the main menu, the song list, the album and artist lists, the search (over song_search.hpp) (over what they
// share: list_screen.hpp and group_selector.hpp), the player with its cover (cover.hpp) and the start-up
// progress. Screens draw through the toolkit (ui_elements/) and the drawing layer (gfx/), play through audio/
// and read the tracks of library/. Nothing here includes app/, nor a screen another screen's header, beyond
// the shared list and group headers.
//
// Every screen in one include, for the frame loop's factory.
#pragma once

#include "screens/album_selector.hpp"
#include "screens/artist_selector.hpp"
#include "screens/menu.hpp"
#include "screens/player.hpp"
#include "screens/playlist_selector.hpp"
#include "screens/search_screen.hpp"
#include "screens/song_selector.hpp"
