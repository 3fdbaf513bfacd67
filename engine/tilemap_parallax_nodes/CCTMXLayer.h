// CCTMXLayer: the node that draws one tile layer of a TMX map. It is a sprite
// batch node on the image of the layer's one tileset: every non-empty cell is
// one quad of the batch's atlas, so a layer costs no node per tile. Set-up
// grows the atlas once and hands it the quads unwritten, to be written when
// first drawn or read from their GIDs' templates (CCTMXTileQuads.h: the
// floats the one reused sprite gives, without a sprite per tile). Every quad
// is written before any edit; edits go through the reused sprite. A tile
// becomes a real sprite child (tag: its cell index) only when asked for with
// tileAt; that sprite then owns the cell's quad, and keeps it: reordering
// tile sprites changes the order of the children, not of the quads, so it
// draws in its cell's place.
//
// Drawing sends only the runs of quads the cull (CCTMXLayerCull.h) finds may
// meet the view, and every quad a tile sprite owns; where that cannot be
// told (a grid, a game's own program, tile sprites reordered, the map
// released) it draws every quad, as a batch node does. The layer keeps the
// GID array with its flip flags, lets the game read, change and remove
// tiles, and places tiles for orthogonal, isometric and hexagonal maps, with
// a fixed or automatic vertex Z.
//
// The atlas index array holds, for quad i, the cell index of its tile; its
// entries increase strictly, so the atlas is in cell order. It is made when
// first needed (an edit, or a caller asking for it): until then the cull and
// tileAt count the non-empty cells of a row instead. A layer without
// a tileset (or whose image did not load) shows nothing and makes no quads.
// Tile coordinates outside the layer, or any tile call after releaseMap, fail
// their precondition.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sprite_nodes/CCSpriteBatchNode.h"
#include "tilemap_parallax_nodes/CCTMXLayerCull.h"
#include "tilemap_parallax_nodes/CCTMXTileFlags.h"

namespace engine {

class CCDictionary;
class CCSprite;
class CCString;
class CCTMXLayerInfo;
class CCTMXMapInfo;
class CCTMXTilesetInfo;
class CCTextureAtlas;
struct _ccCArray;
struct TMXTilePlacement;
struct TMXTileQuads;
struct TMXTileTemplate;

class CCTMXLayer : public CCSpriteBatchNode {
public:
    CCTMXLayer();
    ~CCTMXLayer() override;

    // The tileset may be null. The layer takes the record's GID array over.
    static CCTMXLayer* create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    bool initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    // Makes the quads of every non-empty cell; once (a second call logs).
    void setupTiles();
    // Frees the GID array and the atlas index array; the quads stay drawn.
    void releaseMap();

    // The tile's sprite, made on first request; null for an empty cell.
    CCSprite* tileAt(const CCPoint& tileCoordinate);
    // The GID without flags; the flags go through the pointer when given.
    unsigned int tileGIDAt(const CCPoint& tileCoordinate, ccTMXTileFlags_* flags = nullptr);
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate);
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate, ccTMXTileFlags_ flags);
    void removeTileAt(const CCPoint& tileCoordinate);
    // The point, in the layer, at which the tile's image has its lower left corner.
    CCPoint positionAt(const CCPoint& tileCoordinate);
    CCString* propertyNamed(const char* propertyName);

    // Refused: tiles enter only through setTileGID and tileAt.
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCSpriteBatchNode::addChild;
    // Removes a tile sprite and empties its cell.
    void removeChild(CCNode* child, bool cleanup) override;
    using CCSpriteBatchNode::removeChild;

    virtual const CCSize& getLayerSize() { return m_tLayerSize; }
    virtual void setLayerSize(const CCSize& size) { m_tLayerSize = size; }
    virtual const CCSize& getMapTileSize() { return m_tMapTileSize; }
    virtual void setMapTileSize(const CCSize& size) { m_tMapTileSize = size; }
    // The caller may write through the pointer: every quad is written first.
    virtual unsigned int* getTiles();
    // Stores the pointer only.
    virtual void setTiles(unsigned int* tiles);
    // How many cells the array taken over holds: what a reader of getTiles()
    // may read, whatever the layer size has become since (0 once released).
    unsigned int getTileCount() const { return m_pTiles ? m_uTileCount : 0; }
    virtual CCTMXTilesetInfo* getTileSet() { return m_pTileSet; }
    virtual void setTileSet(CCTMXTilesetInfo* tileset);
    virtual unsigned int getLayerOrientation() { return m_uLayerOrientation; }
    virtual void setLayerOrientation(unsigned int orientation) { m_uLayerOrientation = orientation; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    const char* getLayerName() { return m_sLayerName.c_str(); }
    void setLayerName(const char* layerName) { m_sLayerName = layerName ? layerName : ""; }

    // Entry i: the cell index of the tile drawn by quad i (null once
    // released). The caller may change it: every quad is written first.
    _ccCArray* getAtlasIndexArray();

    // Off, this layer draws all its quads every frame, as if nothing were
    // culled (the pixels are the same; tests compare the two).
    void setCullingEnabled(bool enabled);
    bool isCullingEnabled() const;
    // Quads the layer's last draw sent.
    unsigned int getQuadsDrawn() const { return m_uQuadsDrawn; }
    void sortAllChildren() override;

protected:
    CCPoint calculateLayerOffset(const CCPoint& offset);
    void parseInternalProperties();
    CCSprite* appendTileForGID(unsigned int gid, const CCPoint& pos);
    CCSprite* insertTileForGID(unsigned int gid, const CCPoint& pos);
    CCSprite* updateTileForGID(unsigned int gid, const CCPoint& pos);
    CCSprite* reusedTileWithRect(const CCRect& rect);
    void setupTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid);
    int vertexZForPos(const CCPoint& pos);
    unsigned int atlasIndexForExistantZ(unsigned int z);
    unsigned int atlasIndexForNewZ(int z);
    CCPoint positionForOrthoAt(const CCPoint& pos);
    CCPoint positionForIsoAt(const CCPoint& pos);
    CCPoint positionForHexAt(const CCPoint& pos);
    // Only the runs of quads whose tiles may meet the view, and those of the
    // tile sprites; everything where that cannot be told.
    void drawAtlasQuads(bool frontToBack) override;

    CCSize m_tLayerSize;
    CCSize m_tMapTileSize;
    unsigned int* m_pTiles = nullptr;
    CCTMXTilesetInfo* m_pTileSet = nullptr;
    unsigned int m_uLayerOrientation = 0;
    CCDictionary* m_pProperties = nullptr;
    std::string m_sLayerName;
    unsigned char m_cOpacity = 255;
    unsigned int m_uMinGID = 0;
    unsigned int m_uMaxGID = 0;
    int m_nVertexZvalue = 0;
    bool m_bUseAutomaticVertexZ = false;
    CCSprite* m_pReusedTile = nullptr;
    _ccCArray* m_pAtlasIndexArray = nullptr;
    float m_fContentScaleFactor = 1.0f;

private:
    template <typename Visit> void eachTile(Visit&& visit);
    // Set-up into an empty atlas: grown once, each quad written from its
    // GID's template and its cell when first needed. Both give the highest
    // GID met, flags left out (0 for none).
    unsigned int appendAllTiles();
    // The same, every quad written at once (sizes the cell index cannot be
    // turned back into a cell for).
    unsigned int appendAllTilesNow();
    // One line naming the first cell whose GID lies past the tileset's last
    // tile, when the highest GID does; such GIDs are kept.
    void reportTilesPastTileset(unsigned int highest);
    void logAtlasGrowth(unsigned int count);
    TMXTileTemplate makeTemplate(unsigned int gid);
    TMXTilePlacement currentPlacement();
    void writeDeferredQuads();
    // Before anything changes a GID or an atlas index entry: every quad
    // written, the atlas index array made.
    void settleTiles();
    void releaseDeferredAtlas();
    // The atlas index array, made when it is owed.
    _ccCArray* indexArray();
    bool indexArrayReleased() const;
    unsigned int indexEntryCount() const;
    // The first atlas index whose cell is not before z.
    unsigned int firstIndexFrom(unsigned int z) const;
    // Tells the cull what the quads were made with.
    void recordQuadGeometry();
    // Called before the reused sprite makes a quad: one made with other
    // geometry than the rest ends the cull.
    void noteQuadGeometry();
    // The cull's runs found; false when everything must be drawn.
    bool cullRuns();

    // The cell index of a tile coordinate, after the precondition checks.
    unsigned int checkedCell(const CCPoint& pos);
    // Whether quads can be made: a tileset whose image loaded.
    bool drawsTiles();
    CCRect scaledRectForGID(unsigned int gid);

    // GIDs the array holds, fixed when the array was taken over: cell
    // indices at or beyond it are never read, whatever the layer size says.
    unsigned int m_uTileCount = 0;
    bool m_bTilesSetUp = false;
    TMXLayerCull m_tCull;
    // The atlas index array is made when first needed. Until then, after
    // set-up, its entries are the non-empty cells in cell order: entry
    // m_vRowStarts[r] is the first of row r (of m_uRowColumns cells; the
    // rows hold m_uRowCells cells), the last element their count.
    bool m_bIndexArrayOwed = false;
    unsigned int m_uRowColumns = 0;
    unsigned int m_uRowCells = 0;
    std::vector<unsigned int> m_vRowStarts;
    std::unique_ptr<TMXTileQuads> m_pTileQuads;
    // The atlas whose quads m_pTileQuads writes, retained.
    CCTextureAtlas* m_pDeferredAtlas = nullptr;
    unsigned int m_uQuadsDrawn = 0;
    // The map the layer was made for, as log lines name it.
    std::string m_sMapLabel;
};

} // namespace engine
