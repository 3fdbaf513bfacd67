// Tile rectangles within a tileset image.
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

#include "platform/CCCommon.h"
#include "support/Numbers.h"
#include "tilemap_parallax_nodes/CCTMXTileFlags.h"

namespace engine {

CCRect CCTMXTilesetInfo::rectForGID(unsigned int gid) {
    CCRect rect;
    rect.size = m_tTileSize;
    gid &= TMXTileGIDMask;
    unsigned int index = gid - m_uFirstGid;
    float spacing = static_cast<float>(m_uSpacing);
    float margin = static_cast<float>(m_uMargin);
    int columns = ccSaturatingInt((m_tImageSize.width - static_cast<float>(2 * m_uMargin) + spacing) /
                                  (m_tTileSize.width + spacing));
    // Too narrow an image (or a zero tile width) would divide by zero below.
    if (columns <= 0) {
        if (!m_bReportedNoColumns) {
            m_bReportedNoColumns = true;
            CCLog("TMX: tileset '%s' has no whole column of tiles; reading it as one column", m_sName.c_str());
        }
        columns = 1;
    }
    unsigned int perRow = static_cast<unsigned int>(columns);
    rect.origin.x = static_cast<float>(index % perRow) * (m_tTileSize.width + spacing) + margin;
    rect.origin.y = static_cast<float>(index / perRow) * (m_tTileSize.height + spacing) + margin;
    return rect;
}

} // namespace engine
