// CCTMXTilesetInfo: one tileset of a TMX map as the reader found it: its
// name, the GID of its first tile, the tile size, the spacing and margin of
// the tile image and the image's path. The image size is not in the document;
// the layer that draws the tileset fills it in from its texture.
#pragma once

#include <string>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCTMXTilesetInfo : public CCObject {
public:
    CCTMXTilesetInfo() = default;
    ~CCTMXTilesetInfo() override = default;

    // The rectangle of the tile in the image, in pixels from the image's top
    // left corner; flip flags in the GID are ignored. An image too narrow for
    // one tile and its spacing counts as one column (logged once).
    CCRect rectForGID(unsigned int gid);
    // The tiles the image holds as rectForGID cuts it (columns by whole
    // rows); 0 while the image size is not known.
    unsigned int tileCount() const;
    // Whether a GID (flags ignored) lies past the last tile; none does while
    // the image size is not known.
    bool isPastLastTile(unsigned int gid) const;
    // The tileset's GIDs for a log line: "'name' (GIDs 1 to 8)".
    std::string describeGids() const;

    std::string m_sName;
    unsigned int m_uFirstGid = 0;
    CCSize m_tTileSize;
    unsigned int m_uSpacing = 0;
    unsigned int m_uMargin = 0;
    std::string m_sSourceImage;
    CCSize m_tImageSize;

private:
    bool m_bReportedNoColumns = false;
};

} // namespace engine
