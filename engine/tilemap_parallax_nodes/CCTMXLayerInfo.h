// CCTMXLayerInfo: one tile layer of a TMX map as the reader found it: name,
// size in tiles, the GID array (one 32-bit little-endian GID per cell, row by
// row from the top, flags included), visibility, opacity, offset in tiles and
// properties. The record frees the GID array while it owns it; the layer node
// that draws the layer takes the array over.
#pragma once

#include <cstdint>
#include <string>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCDictionary;

class CCTMXLayerInfo : public CCObject {
public:
    CCTMXLayerInfo();
    ~CCTMXLayerInfo() override;

    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    // The cells of a layer of the given size: width x height, 0 for sizes
    // that are negative or not numbers.
    static uint64_t cellCount(const CCSize& layerSize);

    std::string m_sName;
    CCSize m_tLayerSize;
    // From malloc; at least cellCount(m_tLayerSize) GIDs when not null.
    unsigned int* m_pTiles = nullptr;
    bool m_bVisible = true;
    unsigned char m_cOpacity = 255;
    bool m_bOwnTiles = true;
    unsigned int m_uMinGID = 100000;
    unsigned int m_uMaxGID = 0;
    CCPoint m_tOffset;

private:
    CCDictionary* m_pProperties = nullptr;
};

} // namespace engine
