// CCSpriteBatchNode: draws every sprite of its subtree from one texture atlas
// with one draw call. It keeps one quad per sprite and the list of those
// sprites (its descendants) in atlas order, which is the subtree's drawing
// order: a sprite's children with negative z first, then the sprite, then its
// other children. Additions append and the order is repaired lazily before
// the next draw by swapping quads; removals shift the indices at once. The
// bitmap-font label and the tile-map layer derive from it.
#pragma once

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "ccTypes.h"

namespace engine {

class CCArray;
class CCSprite;
class CCTexture2D;
class CCTextureAtlas;

// Quads an atlas holds when no capacity is given.
constexpr unsigned int kDefaultSpriteBatchCapacity = 29;

class CCSpriteBatchNode : public CCNode, public CCTextureProtocol {
public:
    CCSpriteBatchNode();
    ~CCSpriteBatchNode() override;

    static CCSpriteBatchNode* createWithTexture(CCTexture2D* texture,
                                                unsigned int capacity = kDefaultSpriteBatchCapacity);
    // Null when the image cannot be loaded.
    static CCSpriteBatchNode* create(const char* fileName, unsigned int capacity = kDefaultSpriteBatchCapacity);

    // A null texture gives a batch node that shows nothing (no quads can be
    // drawn without one) with the straight-alpha blend function.
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);
    // False when the image cannot be loaded.
    bool initWithFile(const char* fileName, unsigned int capacity);
    bool init() override;

    CCTexture2D* getTexture() override;
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override { m_blendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_blendFunc; }

    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* textureAtlas);
    // Entry i is the sprite whose atlas index is i.
    CCArray* getDescendants() { return m_pobDescendants; }

    void addChild(CCNode* child) override { CCNode::addChild(child); }
    void addChild(CCNode* child, int zOrder) override { CCNode::addChild(child, zOrder); }
    // Only sprites on this node's texture.
    void addChild(CCNode* child, int zOrder, int tag) override;
    void reorderChild(CCNode* child, int zOrder) override;
    using CCNode::removeChild;
    // A null child is ignored.
    void removeChild(CCNode* child, bool cleanup) override;
    void removeChildAtIndex(unsigned int index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void visit() override;
    void draw() override;

    // Appends the sprite and its subtree at the end of the atlas; the order
    // is repaired at the next visit.
    void appendChild(CCSprite* sprite);
    // Inserts the sprite's quad at index and its children where their z
    // places them.
    void insertChild(CCSprite* sprite, unsigned int index);
    // Removes the quads of the sprite and its subtree and unbatches them.
    void removeSpriteFromAtlas(CCSprite* sprite);
    void reorderBatch(bool reorder) { m_bReorderChildDirty = reorder; }

    // Renumbers the subtree of parent in drawing order from index; returns
    // the next free index. No quad moves.
    unsigned int rebuildIndexInOrder(CCNode* parent, unsigned int index);
    unsigned int highestAtlasIndexInChild(CCSprite* sprite);
    unsigned int lowestAtlasIndexInChild(CCSprite* sprite);
    // Where a sprite already in its parent's children belongs in the atlas.
    unsigned int atlasIndexForChild(CCSprite* sprite, int z);
    void increaseAtlasCapacity();

    // For subclasses that manage their own quads: the sprite's quad goes in
    // at index (inserted) or over the one there (updated), and the sprite is
    // neither a child nor a descendant.
    void insertQuadFromSprite(CCSprite* sprite, unsigned int index);
    void updateQuadFromSprite(CCSprite* sprite, unsigned int index);
    // A child and a descendant at atlas index z, without a quad.
    CCSpriteBatchNode* addSpriteWithoutQuad(CCSprite* child, unsigned int z, int tag);

protected:
    void updateBlendFunc();
    // Whether drawing without blending shows the same pixels: an alpha blend,
    // the standard program, an opaque texture and no translucent vertex colour.
    bool drawsOpaque();
    // Whether the node draws with the engine's texture-times-colour program.
    bool usesStandardProgram();
    // The atlas's quads, in atlas order, or the last first when the caller
    // has set up the depth test for front-to-back drawing. Subclasses may
    // leave out quads that cannot show.
    virtual void drawAtlasQuads(bool frontToBack);

    CCTextureAtlas* m_pobTextureAtlas = nullptr;
    ccBlendFunc m_blendFunc{};
    CCArray* m_pobDescendants = nullptr;

private:
    void updateAtlasIndex(CCSprite* sprite, int* curIndex);
    void swap(int oldIndex, int newIndex);
    // True when a sprite may join this batch: its texture is the atlas's.
    bool sameTexture(CCSprite* sprite);
    void growUntil(unsigned int index);
};

} // namespace engine
