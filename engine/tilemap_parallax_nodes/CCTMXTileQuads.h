// The quads of a TMX layer's tiles without a sprite per tile. A template is
// the quad of one GID (flags included) as the layer's reused sprite makes it,
// kept apart from the tile's position; TMXTileTemplates holds one per GID a
// layer meets; TMXTilePlacement places a tile by the layer's sizes,
// orientation, scale and vertex Z and writes its quad from its template, the
// very floats the sprite path gives. TMXTileQuads is the writer of the quads
// a layer's set-up left to their first use (the atlas calls it when a quad is
// first drawn or read).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "textures/CCTextureAtlas.h"

namespace engine {

struct _ccCArray;

// Texture coordinates and colours as they are, the corners in the sprite's
// frame, and how its position is formed: adding a tile's position gives the
// sprite's quad.
struct TMXTileTemplate {
    ccTex2F texCoords[4]; // bl, br, tl, tr
    ccColor4B colors[4];
    float cornerX[4], cornerY[4];
    float anchorX = 0, anchorY = 0; // the transform's share of the anchor point
    float shiftX = 0, shiftY = 0;   // the position's shift of a diagonal tile
    bool anchored = false;
    bool diagonal = false;

    bool translucent() const { return (colors[0].a & colors[1].a & colors[2].a & colors[3].a) != 0xFF; }
};

// The templates of the GIDs (with flags) a layer holds, by slot: found
// through a table over the GIDs' span when that is small against the
// layer, else a map.
class TMXTileTemplates {
public:
    TMXTileTemplates(unsigned int lowest, unsigned int highest, unsigned int tiles);
    // The slot of the GID's template, made by make() when it is new.
    template <typename Make> size_t slotFor(unsigned int gid, Make&& make) {
        int32_t& slot = m_flat ? m_slots[flatIndex(gid)] : m_map.try_emplace(gid, -1).first->second;
        if (slot < 0) {
            slot = static_cast<int32_t>(m_templates.size());
            m_templates.push_back(make());
        }
        return static_cast<size_t>(slot);
    }
    // The template of a GID met before.
    const TMXTileTemplate& of(unsigned int gid) const;
    const TMXTileTemplate& at(size_t slot) const { return m_templates[slot]; }

private:
    size_t flatIndex(unsigned int gid) const;

    unsigned int m_lowest;
    uint64_t m_span;
    bool m_flat = false;
    std::vector<int32_t> m_slots;
    std::unordered_map<unsigned int, int32_t> m_map;
    std::vector<TMXTileTemplate> m_templates;
};

// What places a tile: the layer's sizes, orientation, scale and vertex Z.
struct TMXTilePlacement {
    CCSize layerSize, mapTileSize;
    unsigned int orientation = 0;
    float scale = 1;
    bool automaticZ = false;
    int vertexZ = 0;

    CCPoint position(const CCPoint& pos) const;
    int vertexZFor(const CCPoint& pos) const;
    // The quad of a tile of the template at the cell: the floats the reused
    // sprite gives.
    void write(ccV3F_C4B_T2F_Quad& quad, const TMXTileTemplate& t, unsigned int x, unsigned int y) const;

    static CCPoint orthogonal(const CCSize& layer, const CCSize& tile, const CCPoint& pos);
    static CCPoint isometric(const CCSize& layer, const CCSize& tile, const CCPoint& pos);
    static CCPoint hexagonal(const CCSize& layer, const CCSize& tile, const CCPoint& pos);
};

// The writer of the quads set-up left to their first use. Quad i is the
// tile of atlas index entry i (the i-th non-empty cell while the array is
// owed: rowStarts[r] is the entry of row r's first non-empty cell): the
// layer writes every quad before it changes an entry or a GID, so that
// holds while any quad waits. It reads the layer's GID array, atlas index
// array and row starts where the layer keeps them. Sizes, scale and
// templates are those of set-up, whatever the layer's are later.
struct TMXTileQuads final : CCTextureAtlas::QuadWriter {
    TMXTileQuads(unsigned int* const& tileGids, _ccCArray* const& indexEntries, const std::vector<unsigned int>& rows,
                 unsigned int columnCount, unsigned int lowest, unsigned int highest, unsigned int tiles)
        : gids(tileGids), entries(indexEntries), rowStarts(rows), columns(columnCount),
          templates(lowest, highest, tiles) {}

    void writeQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int from, unsigned int to) override;

    unsigned int* const& gids;
    _ccCArray* const& entries;
    const std::vector<unsigned int>& rowStarts;
    unsigned int columns;
    TMXTileTemplates templates;
    TMXTilePlacement placement;
};

} // namespace engine
