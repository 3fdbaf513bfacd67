// TMXLayerCull: which of a TMX layer's quads a frame draws. It keeps what
// the quads were made with (sizes, orientation, scale, the vertex Z range)
// and whether the atlas still holds them in cell order; from the whole
// transform of the frame it finds the cells that may meet the view and
// gives the runs of atlas indices that draw them, merged with the quads the
// tile sprites own. Where that cannot be told it says so, and the layer draws
// every quad. The switch is the layer's own: off, the layer draws all its
// quads, as if nothing were culled (the pixels are the same; tests compare
// the two).
#pragma once

#include <functional>
#include <vector>

#include "cocoa/CCGeometry.h"

namespace engine {

class CCArray;

class TMXLayerCull {
public:
    // What the quads were made with: the cull finds a cell's tile by it.
    struct Geometry {
        CCSize layerSize, mapTileSize, tileSize;
        unsigned int orientation = 0;
        float scale = 1;
        double zLow = 0, zHigh = 0;
        bool valid = false;
    };
    // The first atlas index whose cell is not before the given cell index.
    using FirstIndexFrom = std::function<unsigned int(unsigned int)>;

    void setEnabled(bool enabled) { m_bEnabled = enabled; }
    bool isEnabled() const { return m_bEnabled; }

    void record(const Geometry& geometry) { m_tGeometry = geometry; }
    const Geometry& geometry() const { return m_tGeometry; }
    // A quad about to be made with the given geometry: other than the rest,
    // it no longer sits where the cull would look for it.
    void note(const CCSize& layerSize, const CCSize& mapTileSize, unsigned int orientation, float scale,
              const CCSize* tileSize);
    // Quads no longer in cell order (a reorder of the tile sprites): from now
    // on every quad is drawn.
    void lostCellOrder() { m_bQuadsInCellOrder = false; }
    // Enabled, the quads in cell order and their geometry known.
    bool mayCull() const { return m_bEnabled && m_bQuadsInCellOrder && m_tGeometry.valid; }

    // The runs for the frame's transform, of an atlas of total quads whose
    // tile sprites are the descendants: false when everything must be drawn.
    bool findRuns(const FirstIndexFrom& firstIndexFrom, CCArray* descendants, unsigned int total);
    // Start and count pairs, in atlas order, of the last runs found.
    const std::vector<unsigned int>& runs() const { return m_vRuns; }
    // The quads the last runs found draw.
    unsigned int quadsInRuns() const { return m_uQuadsInRuns; }

    // The bounding box, in layer space, of what clip space shows of the
    // planes of the two vertex Z values; false where it cannot be told.
    static bool visibleRect(double zLow, double zHigh, double* rect);

private:
    bool m_bEnabled = true;
    Geometry m_tGeometry;
    // Quad i is the tile of atlas index entry i, or a tile sprite's.
    bool m_bQuadsInCellOrder = true;
    std::vector<unsigned int> m_vRuns;
    std::vector<unsigned int> m_vSpriteQuads;
    unsigned int m_uQuadsInRuns = 0;
};

} // namespace engine
