// The TMX layer record: its properties and the GID array it may own.
#include "tilemap_parallax_nodes/CCTMXLayerInfo.h"

#include <cmath>
#include <cstdlib>

#include "ccMacros.h"
#include "cocoa/CCDictionary.h"

namespace engine {

CCTMXLayerInfo::CCTMXLayerInfo() : m_pProperties(new CCDictionary()) {}

CCTMXLayerInfo::~CCTMXLayerInfo() {
    CC_SAFE_RELEASE(m_pProperties);
    // With m_bOwnTiles false the array belongs to another holder and must be left alone.
    if (m_bOwnTiles && m_pTiles) {
        std::free(m_pTiles);
        m_pTiles = nullptr;
    }
}

void CCTMXLayerInfo::setProperties(CCDictionary* properties) {
    // Retained first, so that setting the dictionary already held cannot free it.
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

uint64_t CCTMXLayerInfo::cellCount(const CCSize& layerSize) {
    double cells = static_cast<double>(layerSize.width) * static_cast<double>(layerSize.height);
    // The negated test also catches NaN. The bound rounds to 2^64 as a double, so whatever passes
    // fits in uint64_t.
    if (!(layerSize.width >= 0 && layerSize.height >= 0) || !std::isfinite(cells) || cells >= 18446744073709551615.0) {
        return 0;
    }
    return static_cast<uint64_t>(cells);
}

} // namespace engine
