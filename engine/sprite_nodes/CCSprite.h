// CCSprite: the textured quad node. It shows a rectangle of a texture (which
// may be stored turned a quarter turn), flipped, tinted by its colour and
// opacity, with a blend function, and draws itself with one GL call. Sprites
// are made from image files, textures, rectangles and sprite frames, and show
// the frames of cached animations.
#pragma once

#include "CCProtocols.h"
#include "base_nodes/CCNodeRGBA.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

namespace engine {

class CCSpriteFrame;
class CCTexture2D;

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

    // Null stands for the shared 2 x 2 white texture.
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

    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }

    void addChild(CCNode* child) override { CCNode::addChild(child); }
    void addChild(CCNode* child, int zOrder) override { CCNode::addChild(child, zOrder); }
    void addChild(CCNode* child, int zOrder, int tag) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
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

    bool m_bHasChildren = false;
    ccBlendFunc m_sBlendFunc{};
    CCTexture2D* m_pobTexture = nullptr;
    CCRect m_obRect;
    bool m_bRectRotated = false;
    CCPoint m_obOffsetPosition;
    CCPoint m_obUnflippedOffsetPositionFromCenter;
    ccV3F_C4B_T2F_Quad m_sQuad{};
    bool m_bOpacityModifyRGB = false;
    bool m_bFlipX = false;
    bool m_bFlipY = false;
};

} // namespace engine
