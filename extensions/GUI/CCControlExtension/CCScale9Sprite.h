// CCScale9Sprite: one region of a texture drawn at any size without
// distorting its borders. Cap insets cut the region into nine parts, each an
// ordinary sprite in one batch node (the sprite's only child): the corners
// keep their size, the edges stretch along one axis, the centre along both.
// Parts are laid out lazily, at the next visit after a size change or a
// rebuild. Without a batch node (create() or a missing image) the sprite is
// empty: it draws nothing and ignores colour, opacity and inset changes.
#pragma once

#include "base_nodes/CCNodeRGBA.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

namespace engine {
class CCSprite;
class CCSpriteBatchNode;
class CCSpriteFrame;
} // namespace engine

namespace engine::extension {

class CCScale9Sprite : public CCNodeRGBA {
public:
    CCScale9Sprite();
    ~CCScale9Sprite() override;

    static CCScale9Sprite* create();
    static CCScale9Sprite* create(const char* file, CCRect rect, CCRect capInsets);
    static CCScale9Sprite* create(const char* file, CCRect rect);
    static CCScale9Sprite* create(CCRect capInsets, const char* file);
    static CCScale9Sprite* create(const char* file);
    static CCScale9Sprite* createWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets);
    static CCScale9Sprite* createWithSpriteFrame(CCSpriteFrame* spriteFrame);
    // Null when the cache has no frame of that name; the one-argument form
    // also logs "Could not allocate CCScale9Sprite()".
    static CCScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets);
    static CCScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName);

    virtual CCSize getOriginalSize() { return m_originalSize; }
    virtual CCSize getPreferredSize() { return m_preferredSize; }
    // Sets the content size, then remembers the size as the preferred one.
    virtual void setPreferredSize(CCSize size);
    // The insets as last given (the zero rect means the default thirds).
    virtual CCRect getCapInsets() { return m_capInsets; }
    // Rebuilds with the new insets and keeps the content size.
    virtual void setCapInsets(CCRect capInsets);
    virtual float getInsetLeft() { return m_insetLeft; }
    virtual void setInsetLeft(float value);
    virtual float getInsetTop() { return m_insetTop; }
    virtual void setInsetTop(float value);
    virtual float getInsetRight() { return m_insetRight; }
    virtual void setInsetRight(float value);
    virtual float getInsetBottom() { return m_insetBottom; }
    virtual void setInsetBottom(float value);

    // A null batch node gives an empty sprite; true in every case.
    virtual bool initWithBatchNode(CCSpriteBatchNode* batchNode, CCRect rect, bool rotated, CCRect capInsets);
    virtual bool initWithBatchNode(CCSpriteBatchNode* batchNode, CCRect rect, CCRect capInsets);
    virtual bool initWithFile(const char* file, CCRect rect, CCRect capInsets);
    virtual bool initWithFile(const char* file, CCRect rect);
    virtual bool initWithFile(CCRect capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets);
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame);
    // False when the shared frame cache has no frame of that name.
    virtual bool initWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    // Rebuilds the nine parts from scratch over batchNode; keeps the colour
    // and opacity set before. A zero rect takes the whole texture, zero
    // insets the default thirds.
    virtual bool updateWithBatchNode(CCSpriteBatchNode* batchNode, CCRect rect, bool rotated, CCRect capInsets);
    // A new batch node over the frame's texture, the frame's rect and turn,
    // the default insets; the per-side insets read 0 afterwards. A null frame
    // changes nothing.
    virtual void setSpriteFrame(CCSpriteFrame* spriteFrame);

    // A new autoreleased sprite over the same texture and region with other
    // insets, on a batch node of its own: this sprite's parts stay as they are.
    CCScale9Sprite* resizableSpriteWithCapInsets(CCRect capInsets);

    bool init() override;
    void setContentSize(const CCSize& size) override;
    void visit() override;

    unsigned char getOpacity() override { return m_opacity; }
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    const ccColor3B& getColor() override { return m_color; }
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return m_opacityModifyRGB; }

    // The parts, for layout checks: null until built.
    CCSpriteBatchNode* getBatchNode() const { return m_batchNode; }
    CCSprite* getTopLeft() const { return m_topLeft; }
    CCSprite* getTop() const { return m_top; }
    CCSprite* getTopRight() const { return m_topRight; }
    CCSprite* getLeft() const { return m_left; }
    CCSprite* getCentre() const { return m_centre; }
    CCSprite* getRight() const { return m_right; }
    CCSprite* getBottomLeft() const { return m_bottomLeft; }
    CCSprite* getBottom() const { return m_bottom; }
    CCSprite* getBottomRight() const { return m_bottomRight; }

protected:
    void updatePositions();
    void updateCapInset();
    void releaseParts();

    CCSize m_originalSize;
    CCSize m_preferredSize;
    CCRect m_capInsets;
    float m_insetLeft = 0;
    float m_insetTop = 0;
    float m_insetRight = 0;
    float m_insetBottom = 0;
    bool m_spritesGenerated = false;
    CCRect m_spriteRect;
    bool m_spriteFrameRotated = false;
    CCRect m_capInsetsInternal;
    bool m_positionsAreDirty = false;
    CCSpriteBatchNode* m_batchNode = nullptr;
    CCSprite* m_topLeft = nullptr;
    CCSprite* m_top = nullptr;
    CCSprite* m_topRight = nullptr;
    CCSprite* m_left = nullptr;
    CCSprite* m_centre = nullptr;
    CCSprite* m_right = nullptr;
    CCSprite* m_bottomLeft = nullptr;
    CCSprite* m_bottom = nullptr;
    CCSprite* m_bottomRight = nullptr;
    bool m_opacityModifyRGB = false;
    unsigned char m_opacity = 255;
    ccColor3B m_color = ccWHITE;
};

} // namespace engine::extension
