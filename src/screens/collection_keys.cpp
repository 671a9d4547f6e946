#include "screens/collection_keys.hpp"

namespace orro {

CollectionSettings collection_settings(const ConfigDict& dict, Reader reader)
{
    const Settings cfg(dict, reader);
    CollectionSettings out;
    out.scan.recursive = cfg.boolean("library.recursive");
    out.scan.id3v1 = cfg.boolean("library.id3v1");
    out.rules.tag_order = cfg.text("library.order") == "tags";
    out.rules.by_album_artist = cfg.text("library.grouping") == "album_artist";
    // The numbers and album artists are read only when a rule uses them: a scan without them stops reading a
    // tag once it has its title, album and artist.
    out.scan.collection = out.rules.tag_order || out.rules.by_album_artist;
    out.folder_cover = cfg.boolean("library.folder_cover");
    return out;
}

} // namespace orro
