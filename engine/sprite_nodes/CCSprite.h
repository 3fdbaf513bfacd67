// CCSprite: the textured quad node. It shows a rectangle of a texture (which
// may be stored turned a quarter turn), flipped, tinted by its colour and
// opacity, with a blend function. Drawn by itself it keeps its quad in node
// space and draws it with one GL call; below a CCSpriteBatchNode it shares the
// batch node's texture, keeps its quad in the batch node's atlas at its atlas
// index and recomputes it in the batch node's space when marked dirty. Sprites
// are made from image files, textures, rectangles and sprite frames, and show
// the frames of cached animations.
#pragma once

#include "CCProtocols.h"
#include "base_nodes/CCNodeRGBA.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

namespace engine {

class CCSpriteBatchNode;
class CCSpriteFrame;
class CCTexture2D;
class CCTextureAtlas;

// The atlas index of a sprite that has no quad in an atlas.
constexpr unsigned int CCSpriteIndexNotInitialized = 0xFFFFFFFFu;

class CCSprite : public CCNodeRGBA, public CCTextureProtocol {
public:
    CCSprite();
    ~CCSprite() override;

    static CCSprite* create();
    static CCSprite* create(const char* fileName);
    static CCSprite* create(const char* fileName, const CCRect& rect);
    static CCSprite* createWithTexture(CCTexture2D* texture);
    static CCSprite* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    // Null for a null frame.
    static CCSprite* createWithSpriteFrame(CCSpriteFrame* spriteFrame);
    static CCSprite* createWithSpriteFrameName(const char* spriteFrameName);

    bool init() override;
    virtual bool initWithTexture(CCTexture2D* texture);
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    // The designated initialiser; rect in points.
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated);
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    // False when the image cannot be loaded.
    virtual bool initWithFile(const char* fileName);
    virtual bool initWithFile(const char* fileName, const CCRect& rect);

    // Null stands for the shared 2 x 2 white texture; a batched sprite keeps
    // the batch node's texture.
    void setTexture(CCTexture2D* texture) override;
    CCTexture2D* getTexture() override { return m_pobTexture; }
    void setBlendFunc(ccBlendFunc blendFunc) override { m_sBlendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_sBlendFunc; }

    virtual void setTextureRect(const CCRect& rect);
    // rect in points, as the upright image; untrimmedSize becomes the content size.
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    virtual void setVertexRect(const CCRect& rect) { m_obRect = rect; }
    virtual void setDisplayFrame(CCSpriteFrame* newFrame);
    // False for a frame without a texture.
    virtual bool isFrameDisplayed(CCSpriteFrame* frame);
    // A new autoreleased frame of what the sprite shows now (pixels).
    virtual CCSpriteFrame* displayFrame();
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);
    virtual void setTextureCoords(const CCRect& rect);
    virtual void updateBlendFunc();

    // Batch membership. The batch node sets these; null unbatches the sprite,
    // which then rebuilds its quad in node space.
    virtual CCSpriteBatchNode* getBatchNode() { return m_pobBatchNode; }
    virtual void setBatchNode(CCSpriteBatchNode* batchNode);
    virtual bool isDirty() { return m_bDirty; }
    virtual void setDirty(bool dirty) { m_bDirty = dirty; }
    // Marks the sprite and every sprite below it.
    virtual void setDirtyRecursively(bool value);
    // Marks the sprite and its sprite ancestors below the batch node for
    // sorting, stopping at the first one already marked.
    virtual void setReorderChildDirtyRecursively();
    // Recomputes a dirty batched quad in the batch node's space and writes it
    // to the atlas, then updates the children.
    void updateTransform() override;

    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* textureAtlas) { m_pobTextureAtlas = textureAtlas; }
    unsigned int getAtlasIndex() { return m_uAtlasIndex; }
    void setAtlasIndex(unsigned int atlasIndex) { m_uAtlasIndex = atlasIndex; }

    // A batched sprite's new z reaches its parent before it is stored, since
    // the batch's reorder ignores a child whose z is already the new one.
    void setZOrder(int zOrder) override;

    // Transform setters: the node's, then a batched sprite is marked dirty.
    using CCNode::setPosition;
    void setPosition(const CCPoint& position) override;
    void setRotation(float rotation) override;
    void setRotationX(float rotationX) override;
    void setRotationY(float rotationY) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setVertexZ(float vertexZ) override;
    void setAnchorPoint(const CCPoint& anchor) override;
    void setVisible(bool visible) override;
    void ignoreAnchorPointForPosition(bool value) override;

    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }

    void addChild(CCNode* child) override { CCNode::addChild(child); }
    void addChild(CCNode* child, int zOrder) override { CCNode::addChild(child, zOrder); }
    void addChild(CCNode* child, int zOrder, int tag) override;
    void reorderChild(CCNode* child, int zOrder) override;
    using CCNode::removeChild;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void draw() override;

    const CCRect& getTextureRect() const { return m_obRect; }
    bool isTextureRectRotated() const { return m_bRectRotated; }
    const CCPoint& getOffsetPosition() const { return m_obOffsetPosition; }
    ccV3F_C4B_T2F_Quad getQuad() const { return m_sQuad; }
    bool isFlipX() const { return m_bFlipX; }
    void setFlipX(bool flipX);
    bool isFlipY() const { return m_bFlipY; }
    void setFlipY(bool flipY);

protected:
    void updateColor();
    // The node-space quad positions from the offset position and the rect.
    void setNodeSpaceVertices();
    void applyDirtyRule();

    // What a batched sprite's update reads and writes each frame, together
    // (three cache lines, where it was spread over four); its dirty flags are
    // the node's.
    CCTextureAtlas* m_pobTextureAtlas = nullptr;
    unsigned int m_uAtlasIndex = CCSpriteIndexNotInitialized;
    CCSpriteBatchNode* m_pobBatchNode = nullptr;
    CCAffineTransform m_transformToBatch{};
    CCPoint m_obOffsetPosition;
    CCRect m_obRect;
    ccV3F_C4B_T2F_Quad m_sQuad{};

    ccBlendFunc m_sBlendFunc{};
    CCTexture2D* m_pobTexture = nullptr;
    bool m_bRectRotated = false;
    CCPoint m_obUnflippedOffsetPositionFromCenter;
    bool m_bOpacityModifyRGB = false;
    bool m_bFlipX = false;
    bool m_bFlipY = false;
};

} // namespace engine
