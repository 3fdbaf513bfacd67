// The GID templates, the placement of a tile and the deferred quad writer
// of a TMX layer.
#include "tilemap_parallax_nodes/CCTMXTileQuads.h"

#include <algorithm>

#include "support/Checks.h"
#include "support/Numbers.h"
#include "support/data_support/ccCArray.h"
#include "tilemap_parallax_nodes/CCTMXTileFlags.h"

namespace engine {

// Produces the quads of a TMX layer's tiles on demand from shared per-GID templates. For a range
// of quad indices, writeQuads finds each quad's cell number z and GID, looks up the template, and
// lets the placement add position and depth. Cell numbers run row by row, so the column is z %
// columns and the row z / columns.
TMXTileTemplates::TMXTileTemplates(unsigned int lowest, unsigned int highest, unsigned int tiles)
    : m_lowest(lowest), m_span((static_cast<uint64_t>(highest) - lowest + 1) * 8) {
    // The flat table is used up to 4096 slots or two per tile, whichever is larger; otherwise the
    // map serves. GIDs 1 to 512 take 512 * 8 = 4096 slots and stay flat for any layer, while 1 to
    // 513 take 4104 and need 2052 tiles.
    m_flat = m_span <= std::max<uint64_t>(4096, static_cast<uint64_t>(tiles) * 2);
    m_slots.assign(m_flat ? static_cast<size_t>(m_span) : 0, -1);
}

const TMXTileTemplate& TMXTileTemplates::of(unsigned int gid) const {
    int32_t slot = -1;
    if (m_flat) {
        size_t index = flatIndex(gid);
        slot = index < m_slots.size() ? m_slots[index] : -1;
    } else {
        auto found = m_map.find(gid);
        slot = found == m_map.end() ? -1 : found->second;
    }
    CCAssertFatal(slot >= 0, "TMX layer: a deferred tile's GID has no template");
    return m_templates[static_cast<size_t>(slot)];
}

size_t TMXTileTemplates::flatIndex(unsigned int gid) const {
    // Each GID has eight neighbouring slots, one per flip combination. With lowest 1, GID
    // 0x80000003 gives (3 - 1) * 8 + 4 = 20.
    return static_cast<size_t>((gid & TMXTileGIDMask) - m_lowest) * 8 + (gid >> 29);
}

CCPoint TMXTilePlacement::position(const CCPoint& pos) const {
    CCPoint ret = CCPointZero;
    switch (orientation) {
    case TMXOrientationOrthogonal: ret = orthogonal(layerSize, mapTileSize, pos); break;
    case TMXOrientationIsometric: ret = isometric(layerSize, mapTileSize, pos); break;
    case TMXOrientationHexagonal: ret = hexagonal(layerSize, mapTileSize, pos); break;
    default: break;
    }
    return CCPoint(ret.x / scale, ret.y / scale);
}

int TMXTilePlacement::vertexZFor(const CCPoint& pos) const {
    if (!automaticZ) {
        return vertexZ;
    }
    switch (orientation) {
    case TMXOrientationIsometric: {
        // Depth rises towards the bottom of the map: in a 10 x 10 layer cell (0, 0) gets -20 and
        // cell (9, 9) gets -2.
        unsigned int maxVal = static_cast<unsigned int>(layerSize.width + layerSize.height);
        return ccSaturatingInt(-(static_cast<float>(maxVal) - (pos.x + pos.y)));
    }
    case TMXOrientationOrthogonal: return ccSaturatingInt(-(layerSize.height - pos.y));
    default:
        // Reported once when the property was read.
        return 0;
    }
}

void TMXTilePlacement::write(ccV3F_C4B_T2F_Quad& quad, const TMXTileTemplate& t, unsigned int x, unsigned int y) const {
    CCPoint cell(static_cast<float>(x), static_cast<float>(y));
    CCPoint at = position(cell);
    float z = static_cast<float>(vertexZFor(cell));
    float px = t.diagonal ? at.x + t.shiftX : at.x;
    float py = t.diagonal ? at.y + t.shiftY : at.y;
    float tx = t.anchored ? px + t.anchorX : px;
    float ty = t.anchored ? py + t.anchorY : py;
    ccV3F_C4B_T2F* corners[4] = {&quad.bl, &quad.br, &quad.tl, &quad.tr};
    for (int i = 0; i < 4; ++i) {
        corners[i]->vertices = {t.cornerX[i] + tx, t.cornerY[i] + ty, z};
        corners[i]->colors = t.colors[i];
        corners[i]->texCoords = t.texCoords[i];
    }
}

CCPoint TMXTilePlacement::orthogonal(const CCSize& layer, const CCSize& tile, const CCPoint& pos) {
    // Rows count from the top while y grows upwards: with 10 rows of height 32, row 0 lands at 288
    // and row 9 at 0.
    return CCPoint(pos.x * tile.width, (layer.height - pos.y - 1) * tile.height);
}

CCPoint TMXTilePlacement::isometric(const CCSize& layer, const CCSize& tile, const CCPoint& pos) {
    return CCPoint(tile.width / 2 * (layer.width + pos.x - pos.y - 1),
                   tile.height / 2 * ((layer.height * 2 - pos.x - pos.y) - 2));
}

CCPoint TMXTilePlacement::hexagonal(const CCSize& layer, const CCSize& tile, const CCPoint& pos) {
    float diffY = 0;
    // Odd columns sit half a tile lower, and columns are three quarters of a tile width apart.
    if (ccSaturatingInt(pos.x) % 2 == 1) {
        diffY = -tile.height / 2;
    }
    return CCPoint(pos.x * tile.width * 3 / 4, (layer.height - pos.y - 1) * tile.height + diffY);
}

void TMXTileQuads::writeQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int from, unsigned int to) {
    if (entries) {
        for (unsigned int i = from; i < to; ++i) {
            // The item is the cell number itself stored in a pointer-sized slot, so it must not be
            // dereferenced.
            const auto z = static_cast<unsigned int>(reinterpret_cast<intptr_t>(entries->items[i]));
            placement.write(quads[i], templates.of(gids[z]), z % columns, z / columns);
        }
        return;
    }
    // The row holding quad from, then its cells and those after, in order.
    const std::vector<unsigned int>& starts = rowStarts;
    // Taking the last row that starts at or before from skips empty rows: with starts 0, 3, 3, 5
    // and from 3, the result is row 2.
    const auto row = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin() - 1);
    unsigned int index = starts[row];
    // Only index ends the loop, so to must not exceed the number of non-empty cells.
    for (unsigned int z = static_cast<unsigned int>(row) * columns; index < to; ++z) {
        const unsigned int gid = gids[z];
        if (gid == 0) {
            continue;
        }
        // Earlier tiles of the row are counted to keep index right, but not written.
        if (index >= from) {
            placement.write(quads[index], templates.of(gid), z % columns, z / columns);
        }
        ++index;
    }
}

} // namespace engine
