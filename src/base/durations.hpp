// Playing times as text: the song list's durations ("03:07") and the player's time line ("3:07").
#pragma once

#include <string>

namespace orro {

// The two differ on purpose: a list of durations lines up with minutes of at least two digits, while the time
// line under the cover reads like a clock.

// The song list's duration: minutes and seconds, each at least two digits: 187.4 s is "03:07", 6000 s is
// "100:00". Fractions are cut off; a negative or non-finite time shows as "00:00".
std::string format_duration(double seconds);

// The player's position and length: "m:ss", minutes without a leading zero, seconds cut, not rounded
// (187.9 s is "3:07"). Minutes round toward minus infinity and the seconds are what remains, so -1 s is
// "-1:59"; a non-finite time shows as "0:00".
std::string format_play_time(double seconds);

} // namespace orro
