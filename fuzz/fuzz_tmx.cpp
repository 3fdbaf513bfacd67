// Fuzz target: the TMX reader over any document, as a downloaded update could
// deliver it, and everything the map node reads of the result: every GID of
// every layer, the tileset choice and the tile rectangles.
#include "FuzzSupport.h"

#include <string>

#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/Settings.h"
#include "tilemap_parallax_nodes/CCTMXLayerInfo.h"
#include "tilemap_parallax_nodes/CCTMXMapInfo.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXTileFlags.h"
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

using namespace engine;

// Each run builds one map from the input, walks its layers and then its object groups, and frees
// everything before returning, so no map carries over to the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    Settings::shared().set("tmx.max_layer_cells", "65536");
    // The parser gets a pointer without a length, so the copy supplies the terminating zero; a
    // zero byte inside the input ends the document there.
    std::string text(reinterpret_cast<const char*>(data), size);
    auto* info = new CCTMXMapInfo();
    if (info->initWithXML(text.c_str(), "fuzz")) {
        unsigned long sum = 0;
        CCArray* tilesets = info->getTilesets();
        for (unsigned int i = 0; i < info->getLayers()->count(); ++i) {
            auto* layer = static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(i));
            // A layer without tiles counts as zero cells, which keeps the loop below off a null
            // array.
            uint64_t cells = layer->m_pTiles ? CCTMXLayerInfo::cellCount(layer->m_tLayerSize) : 0;
            for (uint64_t c = 0; c < cells; ++c) {
                unsigned int gid = layer->m_pTiles[c];
                sum += gid;
                // GID 0 is an empty cell and skips the tilesets; any other is tried on all of
                // them, even those it does not belong to.
                for (unsigned int t = 0; gid && t < tilesets->count(); ++t) {
                    auto* tileset = static_cast<CCTMXTilesetInfo*>(tilesets->objectAtIndex(t));
                    tileset->m_tImageSize = CCSize(64, 64);
                    CCRect rect = tileset->rectForGID(gid);
                    // Adding the comparison, 0 or 1, avoids converting a negative float to
                    // unsigned, which is undefined.
                    sum += static_cast<unsigned long>(rect.origin.x >= 0);
                }
            }
        }
        for (unsigned int i = 0; i < info->getObjectGroups()->count(); ++i) {
            auto* group = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(i));
            sum += group->objectNamed("a") != nullptr;
        }
        (void)sum;
    }
    // Runs after a failed parse too, since new already took a reference.
    info->release();
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
