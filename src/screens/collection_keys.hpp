// The collection's keys (`library.*`) as the player and orro-scan read them: what the scan reads, how the
// album and artist screens group and order, and whether a track without a picture takes its folder's cover.
#pragma once

#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "library/collection.hpp"
#include "library/music_scan.hpp"

namespace orro {

struct CollectionSettings {
    ScanOptions scan;
    CollectionRules rules;
    bool folder_cover = false; // `library.folder_cover`
};

// Reads the keys as `reader` does (the music screens or orro-scan). Raises ConfigError for a wrong value.
CollectionSettings collection_settings(const ConfigDict& cfg, Reader reader);

} // namespace orro
