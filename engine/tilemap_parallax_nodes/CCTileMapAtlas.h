// CCTileMapAtlas: a tile map stored as a TGA image, drawn as an atlas node.
// Every pixel is one map cell; its red component picks the tile (0 is an
// empty cell) out of a tile image cut into equal tiles, counted row by row
// from the image's top left. One quad per non-empty cell, numbered column by
// column from the bottom cell of column 0. The map stays in memory, so cells
// can be read and changed (only non-empty ones, which have a quad) until
// releaseMap; the quads keep drawing after it.
//
// The map must be a 24- or 32-bit true-colour TGA (red is a pixel's first
// byte); other depths, and a tile image narrower than one tile, fail init.
#pragma once

#include "base_nodes/CCAtlasNode.h"
#include "platform/image_support/TGAlib.h"

namespace engine {

class CCDictionary;

class CCTileMapAtlas : public CCAtlasNode {
public:
    CCTileMapAtlas();
    ~CCTileMapAtlas() override;

    // Tile size in points; null when the map or the tile image cannot be used.
    static CCTileMapAtlas* create(const char* tile, const char* mapFile, int tileWidth, int tileHeight);
    bool initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight);

    // Replaces a non-empty cell's value and its quad; an empty cell only logs.
    void setTile(const ccColor3B& tile, const CCPoint& position);
    ccColor3B tileAt(const CCPoint& position);
    // Frees the map and the cell-to-quad index; the quads stay.
    void releaseMap();

    void updateAtlasValues() override;

    virtual sImageTGA* getTGAInfo() { return m_pTGAInfo; }
    // Stores the pointer only.
    virtual void setTGAInfo(sImageTGA* info) { m_pTGAInfo = info; }

    // "x,y" of every non-empty cell to the CCInteger index of its quad.
    CCDictionary* getPositionToAtlasIndex() { return m_pPosToAtlasIndex; }
    int getItemsToRender() const { return m_nItemsToRender; }

protected:
    bool loadTGAfile(const char* file);
    void calculateItemsToRender();
    void updateAtlasValueAt(const CCPoint& pos, const ccColor3B& value, unsigned int index);

    sImageTGA* m_pTGAInfo = nullptr;
    CCDictionary* m_pPosToAtlasIndex = nullptr;
    int m_nItemsToRender = 0;

private:
    // The cell's first byte in the pixel data.
    unsigned char* cellAt(int x, int y);
};

} // namespace engine
