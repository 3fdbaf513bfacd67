// Tile rectangles within a tileset image.
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

#include <algorithm>
#include <cstdint>

#include "platform/CCCommon.h"
#include "support/Numbers.h"
#include "tilemap_parallax_nodes/CCTMXTileFlags.h"

namespace engine {

namespace {

// Whole tiles of size along an image side of length, with the margin on
// both sides and the spacing between them.
int64_t tilesAlong(float length, unsigned int margin, unsigned int spacing, float size) {
    const float gap = static_cast<float>(spacing);
    return ccSaturatingInt((length - static_cast<float>(2 * margin) + gap) / (size + gap));
}

} // namespace

unsigned int CCTMXTilesetInfo::tileCount() const {
    if (!(m_tImageSize.width > 0 && m_tImageSize.height > 0)) {
        return 0;
    }
    // Too narrow an image is read as one column.
    const int64_t columns =
        std::max<int64_t>(1, tilesAlong(m_tImageSize.width, m_uMargin, m_uSpacing, m_tTileSize.width));
    const int64_t rows =
        std::max<int64_t>(0, tilesAlong(m_tImageSize.height, m_uMargin, m_uSpacing, m_tTileSize.height));
    return static_cast<unsigned int>(std::min<int64_t>(columns * rows, UINT32_MAX));
}

bool CCTMXTilesetInfo::isPastLastTile(unsigned int gid) const {
    if (!(m_tImageSize.width > 0 && m_tImageSize.height > 0)) {
        return false;
    }
    return uint64_t{gid & TMXTileGIDMask} >= uint64_t{m_uFirstGid} + tileCount();
}

std::string CCTMXTilesetInfo::describeGids() const {
    const unsigned int count = tileCount();
    if (count == 0) {
        return "'" + m_sName + "' (no whole tile)";
    }
    return "'" + m_sName + "' (GIDs " + std::to_string(m_uFirstGid) + " to " +
           std::to_string(uint64_t{m_uFirstGid} + count - 1) + ")";
}

CCRect CCTMXTilesetInfo::rectForGID(unsigned int gid) {
    CCRect rect;
    rect.size = m_tTileSize;
    gid &= TMXTileGIDMask;
    unsigned int index = gid - m_uFirstGid;
    float spacing = static_cast<float>(m_uSpacing);
    float margin = static_cast<float>(m_uMargin);
    int64_t columns = tilesAlong(m_tImageSize.width, m_uMargin, m_uSpacing, m_tTileSize.width);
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
