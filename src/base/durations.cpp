#include "base/durations.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orro {

std::string format_duration(double seconds)
{
    // A length from outside data may be anything; past a billion minutes it is nonsense anyway.
    long long whole = 0;
    if (std::isfinite(seconds) && seconds > 0)
        whole = static_cast<long long>(std::min(seconds, 6e10));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string format_play_time(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0.0;
    // Minutes round toward minus infinity, seconds are the remainder in [0, 60), cut to whole seconds.
    const double minutes = std::floor(seconds / 60.0);
    const double rest = seconds - minutes * 60.0;
    const int whole = std::min(static_cast<int>(std::max(rest, 0.0)), 59);
    char text[400]; // room for the minutes of any finite double
    std::snprintf(text, sizeof text, "%.0f:%02d", minutes + 0.0, whole); // + 0.0: no "-0"
    return text;
}

} // namespace orro
