// The codes of TMX tile maps: the flip flags carried in the top three bits of
// a layer's GIDs, the map orientations, the bits that tell how layer data is
// encoded and the element kinds a property attaches to while a document is
// read.
#pragma once

namespace engine {

// Unsigned underneath, so every 32-bit value a script passes is a value of
// the type and the horizontal flag fits.
enum ccTMXTileFlags_ : unsigned int {
    TMXTileFlipHorizontal = 0x80000000u,
    TMXTileFlipVertical = 0x40000000u,
    TMXTileFlipDiagonal = 0x20000000u,
    TMXTileFlipAll = TMXTileFlipHorizontal | TMXTileFlipVertical | TMXTileFlipDiagonal,
    TMXTileGIDMask = ~TMXTileFlipAll,
};

enum {
    TMXOrientationOrthogonal = 0,
    TMXOrientationHexagonal = 1,
    TMXOrientationIsometric = 2,
};

enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

enum {
    TMXParentNone = 0,
    TMXParentMap,
    TMXParentLayer,
    TMXParentObjectGroup,
    TMXParentObject,
    TMXParentTile,
};

} // namespace engine
