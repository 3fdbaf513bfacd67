// CCScale9Sprite: the rebuild (nine regions in the region's own y-down frame,
// mapped into the texture, straight or turned), the lazy layout and the
// colour and opacity that the parts share.
#include "GUI/CCControlExtension/CCScale9Sprite.h"

#include "cocoa/CCArray.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace engine::extension {

namespace {

// The parts' tags inside the batch node, which also fix their creation.
enum PartTag { kCentre = 0, kTop, kLeft, kRight, kBottom, kTopRight, kTopLeft, kBottomRight, kBottomLeft };

// The batch capacity: one quad per part.
constexpr unsigned int kPartCount = 9;

// Draws an image at any size with its corners undistorted, by cutting it into nine sprites that
// share one batch node. Each init that has a batch node goes through updateWithBatchNode, which
// cuts the parts and adds the batch as a child; a new frame or new insets run it again. A size
// change only marks the layout dirty, and visit then scales and places the parts before drawing.
// Colour and opacity are pushed to the existing parts at once. Without a batch node there are no
// parts, and the tint setters leave everything as it is.
bool isZeroRect(const CCRect& r) { return r.equals(CCRectZero); }

// The callback is a plain function pointer, so its lambdas cannot capture and the value travels as
// an untyped pointer. Each callback must cast it back to the exact type its caller passed.
// Children without the colour protocol are skipped.
void forEachRGBAChild(CCNode* node, void (*apply)(CCRGBAProtocol*, const void*), const void* value) {
    if (node == nullptr || node->getChildren() == nullptr) {
        return;
    }
    CCObject* child = nullptr;
    CCARRAY_FOREACH(node->getChildren(), child) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) {
            apply(rgba, value);
        }
    }
}

} // namespace

CCScale9Sprite::CCScale9Sprite() = default;

// Drops the references this object holds itself, one per part and one on the batch node. The
// references held through the child lists are separate.
CCScale9Sprite::~CCScale9Sprite() {
    releaseParts();
    if (m_batchNode != nullptr) {
        m_batchNode->release();
    }
}

// Clears each slot after releasing it, so a second call does nothing and updatePositions sees that
// the parts are gone. Removing the parts from the batch node is left to the caller.
void CCScale9Sprite::releaseParts() {
    for (CCSprite** part :
         {&m_topLeft, &m_top, &m_topRight, &m_left, &m_centre, &m_right, &m_bottomLeft, &m_bottom, &m_bottomRight}) {
        if (*part != nullptr) {
            (*part)->release();
            *part = nullptr;
        }
    }
}

CCScale9Sprite* CCScale9Sprite::create() {
    return createInitialised<CCScale9Sprite>([](CCScale9Sprite* s) { return s->init(); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, CCRect rect, CCRect capInsets) {
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, CCRect rect) {
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithFile(file, rect); });
}

// The swapped argument order is what tells this overload from the one taking a file and a texture
// rectangle, as both rectangles have the same type.
CCScale9Sprite* CCScale9Sprite::create(CCRect capInsets, const char* file) {
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file) {
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithFile(file); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets) {
    return createInitialised<CCScale9Sprite>(
        [&](CCScale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets) {
    return createInitialised<CCScale9Sprite>(
        [&](CCScale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName) {
    CCScale9Sprite* sprite = createInitialised<CCScale9Sprite>(
        [&](CCScale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
    if (sprite == nullptr) {
        CCLog("Could not allocate CCScale9Sprite()");
    }
    return sprite;
}

// Succeeds with no batch node, which gives an empty sprite; setSpriteFrame can fill it later.
bool CCScale9Sprite::init() { return initWithBatchNode(nullptr, CCRectZero, CCRectZero); }

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchNode, CCRect rect, CCRect capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchNode, CCRect rect, bool rotated, CCRect capInsets) {
    if (batchNode != nullptr) {
        // The result can be ignored because the rebuild returns true on each of its paths.
        updateWithBatchNode(batchNode, rect, rotated, capInsets);
        setAnchorPoint(CCPoint(0.5f, 0.5f));
    }
    m_positionsAreDirty = true;
    return true;
}

bool CCScale9Sprite::initWithFile(const char* file, CCRect rect, CCRect capInsets) {
    CCSpriteBatchNode* batch = file != nullptr ? CCSpriteBatchNode::create(file, kPartCount) : nullptr;
    if (batch == nullptr) {
        // The image cannot be loaded (the texture cache has said why): the
        // init fails and the sprite stays as it was, as a sprite's does, so
        // a create gives none rather than an empty sprite.
        return false;
    }
    return initWithBatchNode(batch, rect, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file, CCRect rect) { return initWithFile(file, rect, CCRectZero); }

bool CCScale9Sprite::initWithFile(CCRect capInsets, const char* file) {
    return initWithFile(file, CCRectZero, capInsets);
}

// The zero rectangle stands for the whole texture and is resolved during the rebuild; zero insets
// likewise ask for equal thirds.
bool CCScale9Sprite::initWithFile(const char* file) { return initWithFile(file, CCRectZero); }

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets) {
    // A null frame still succeeds here and leaves an empty sprite, whereas the variants taking a
    // frame name fail when they find no frame.
    if (spriteFrame == nullptr) {
        return initWithBatchNode(nullptr, CCRectZero, capInsets);
    }
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kPartCount);
    return initWithBatchNode(batch, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, CCRectZero);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets) {
    if (spriteFrameName == nullptr) {
        return false; // a null name names no frame
    }
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        return false; // no frame of that name: init fails
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, CCRectZero);
}

// Replaces all nine parts, and is used both for the first build and for later changes. It resets
// the content size and the preferred size to the size of the region, so a caller that wants to
// keep a stretched size must save and restore it, as setCapInsets does. A null batch node leaves
// the sprite empty and keeps the old rectangle and insets.
bool CCScale9Sprite::updateWithBatchNode(CCSpriteBatchNode* batchNode, CCRect rect, bool rotated, CCRect capInsets) {
    m_spriteFrameRotated = rotated;
    // Read before the rebuild, because the new part sprites start with their own default look and
    // get these values at the end.
    unsigned char opacity = getOpacity();
    ccColor3B color = getColor();

    // This detaches the batch node and also any other child added to this sprite. When the same
    // batch node is being reused, the reference in m_batchNode keeps it alive until it is added
    // again below.
    removeAllChildrenWithCleanup(true);
    releaseParts();

    // When setCapInsets passes the current batch node back in, the pointers match and its
    // reference count stays as it is. A different one is retained here and the old one released.
    if (m_batchNode != batchNode) {
        if (batchNode != nullptr) {
            batchNode->retain();
        }
        if (m_batchNode != nullptr) {
            m_batchNode->release();
        }
        m_batchNode = batchNode;
    }
    if (m_batchNode == nullptr) {
        return true;
    }
    // A reused batch node still holds the previous nine parts; without this they would be drawn
    // along with the new ones.
    m_batchNode->removeAllChildrenWithCleanup(true);

    m_capInsets = capInsets;
    CCTexture2D* texture = m_batchNode->getTextureAtlas()->getTexture();
    // The resolved rectangle is what gets stored in m_spriteRect, so later inset changes and
    // copies start from real dimensions rather than from the zero placeholder.
    if (isZeroRect(rect) && texture != nullptr) {
        CCSize whole = texture->getContentSize();
        rect = CCRect(0, 0, whole.width, whole.height);
    }
    m_spriteRect = rect;
    m_originalSize = rect.size;
    m_preferredSize = m_originalSize;
    m_capInsetsInternal = capInsets;
    if (isZeroRect(m_capInsetsInternal)) {
        // A multiplication by the single-precision third, not a division.
        const float third = 0.33333334f;
        // A region of 90 by 30 gets the centre (30, 10, 30, 10), which leaves borders of 30 at the
        // sides and 10 at the top and bottom.
        float w = rect.size.width, h = rect.size.height;
        m_capInsetsInternal = CCRect(w * third, h * third, w * third, h * third);
    }

    // The cap insets describe the centre rectangle, not four margins: the origin gives the left
    // and top borders, and the size gives the stretchable middle.
    const float l = m_capInsetsInternal.origin.x, t = m_capInsetsInternal.origin.y;
    const float w = m_capInsetsInternal.size.width, h = m_capInsetsInternal.size.height;
    // The right and bottom borders are whatever remains. With a region of 90 by 30 and insets (20,
    // 10, 40, 10), rw is 90 - 60 = 30 and bh is 30 - 20 = 10.
    const float rw = rect.size.width - (l + w), bh = rect.size.height - (t + h);

    struct Part {
        CCSprite** slot;
        CCRect region;
        int z;
        int tag;
    };
    // In creation order; regions in the region's own frame (y down).
    Part parts[kPartCount] = {
        {&m_centre, CCRect(l, t, w, h), 0, kCentre},
        {&m_top, CCRect(l, 0, w, t), 1, kTop},
        {&m_bottom, CCRect(l, t + h, w, bh), 1, kBottom},
        {&m_left, CCRect(0, t, l, h), 1, kLeft},
        {&m_right, CCRect(l + w, t, rw, h), 1, kRight},
        {&m_topLeft, CCRect(0, 0, l, t), 2, kTopLeft},
        {&m_topRight, CCRect(l + w, 0, rw, t), 2, kTopRight},
        {&m_bottomLeft, CCRect(0, t + h, l, bh), 2, kBottomLeft},
        {&m_bottomRight, CCRect(l + w, t + h, rw, bh), 2, kBottomRight},
    };
    for (Part& part : parts) {
        CCRect region = part.region;
        // Only the origin is turned; the size stays in the upright frame and the sprite is told
        // about the rotation. For a frame at (100, 50) of upright size 60 by 30, a top-left part
        // of 20 by 10 starts at (100 + 30 - 0 - 10, 50 + 0) = (120, 50).
        if (rotated) {
            // A turned frame lies a quarter turn clockwise in the texture:
            // the region's top-left corner lands at the top-right.
            region.origin = CCPoint(rect.origin.x + rect.size.height - part.region.origin.y - part.region.size.height,
                                    rect.origin.y + part.region.origin.x);
        } else {
            region.origin = CCPoint(rect.origin.x + region.origin.x, rect.origin.y + region.origin.y);
        }
        auto* sprite = new CCSprite();
        if (rotated) {
            sprite->initWithTexture(texture, region, true);
        } else {
            sprite->initWithTexture(texture, region);
        }
        *part.slot = sprite; // the construction reference is the part's
        // The batch node takes its own reference, so each part has two until it is removed here
        // and released through its slot.
        m_batchNode->addChild(sprite, part.z, part.tag);
    }

    // Goes through the override, which marks the layout dirty, so the fresh parts are placed at
    // the next visit.
    setContentSize(rect.size);
    addChild(m_batchNode);

    // On the first build there is no earlier look to carry over, so the parts keep their defaults.
    // On later builds this must follow the loop above, since both setters work by walking the
    // children of the batch node.
    if (m_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    m_spritesGenerated = true;
    return true;
}

void CCScale9Sprite::setSpriteFrame(CCSpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        return; // nothing to show instead; the builder reader may pass one
    }
    // The new frame may lie in another texture, so it gets a batch node of its own. Unlike
    // setCapInsets, this does not restore the content size: the sprite takes the size of the new
    // frame.
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kPartCount);
    updateWithBatchNode(batch, spriteFrame->getRect(), spriteFrame->isRotated(), CCRectZero);
    // Cleared directly rather than through the setters, each of which would trigger another full
    // rebuild. The zero values match the zero insets just passed.
    m_insetLeft = m_insetTop = m_insetRight = m_insetBottom = 0;
}

void CCScale9Sprite::setCapInsets(CCRect capInsets) {
    if (m_batchNode == nullptr) {
        return; // an uninitialised sprite has no parts to cut
    }
    // Saved because the rebuild sets the size back to that of the region. A 90 by 30 image
    // stretched to 200 by 50 therefore stays at 200 by 50.
    CCSize contentSize = getContentSize();
    updateWithBatchNode(m_batchNode, m_spriteRect, m_spriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

// Each of the four inset setters rebuilds all the parts, so setting all four costs four rebuilds;
// setCapInsets does it in one.
void CCScale9Sprite::setInsetLeft(float value) {
    m_insetLeft = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetTop(float value) {
    m_insetTop = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetRight(float value) {
    m_insetRight = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetBottom(float value) {
    m_insetBottom = value;
    updateCapInset();
}

void CCScale9Sprite::updateCapInset() {
    CCRect insets;
    if (m_insetLeft == 0 && m_insetTop == 0 && m_insetRight == 0 && m_insetBottom == 0) {
        insets = CCRectZero;
    } else if (m_spriteFrameRotated) {
        insets = CCRect(m_insetBottom, m_insetLeft, m_spriteRect.size.width - m_insetRight - m_insetLeft,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    } else {
        // Turns four margins into a centre rectangle. Margins of 20 left, 10 top, 30 right and 10
        // bottom on a 90 by 30 region give (20, 10, 40, 10).
        insets = CCRect(m_insetLeft, m_insetTop, m_spriteRect.size.width - m_insetLeft - m_insetRight,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

void CCScale9Sprite::setPreferredSize(CCSize size) {
    setContentSize(size);
    m_preferredSize = size;
}

// Moves nothing yet: several size changes before a visit cost one layout, and until then the parts
// keep their old scale and place.
void CCScale9Sprite::setContentSize(const CCSize& size) {
    CCNode::setContentSize(size);
    m_positionsAreDirty = true;
}

void CCScale9Sprite::visit() {
    if (m_positionsAreDirty) {
        updatePositions();
        m_positionsAreDirty = false;
    }
    CCNodeRGBA::visit();
}

// Stretches the centre both ways and each edge along its own length, while the corners keep scale
// 1. With a 90 by 30 image in equal thirds and a content size of 200 by 50, the middle must fill
// 140 by 30, so the scales are 140 / 30 and 30 / 10 = 3.
void CCScale9Sprite::updatePositions() {
    if (m_topLeft == nullptr || m_topRight == nullptr || m_bottomRight == nullptr || m_bottomLeft == nullptr ||
        m_centre == nullptr) {
        return; // an uninitialised sprite has no parts to place
    }
    CCSize size = getContentSize();
    float sizableWidth = size.width - m_topLeft->getContentSize().width - m_topRight->getContentSize().width;
    float sizableHeight = size.height - m_topLeft->getContentSize().height - m_bottomRight->getContentSize().height;
    float horizontalScale = sizableWidth / m_centre->getContentSize().width;
    float verticalScale = sizableHeight / m_centre->getContentSize().height;

    m_centre->setScaleX(horizontalScale);
    m_centre->setScaleY(verticalScale);
    m_left->setScaleY(verticalScale);
    m_right->setScaleY(verticalScale);
    m_top->setScaleX(horizontalScale);
    m_bottom->setScaleX(horizontalScale);

    float lw = m_bottomLeft->getContentSize().width;
    float bh = m_bottomLeft->getContentSize().height;
    // The centre's size after scaling, which is the distance between opposite borders. In the same
    // example the top-right corner lands at (30 + 140, 10 + 30) = (170, 40).
    float rw = m_centre->getContentSize().width * horizontalScale;
    float rh = m_centre->getContentSize().height * verticalScale;

    // With the anchor at the lower left, a scaled part grows right and up from its position, so
    // each position below is simply the sum of the parts before it.
    for (CCSprite* part :
         {m_bottomLeft, m_bottomRight, m_topLeft, m_topRight, m_left, m_right, m_bottom, m_top, m_centre}) {
        part->setAnchorPoint(CCPoint(0, 0));
    }
    // Node space has y pointing up, unlike the regions used for cutting, so the bottom row sits at
    // 0 and the top row at bh + rh.
    m_bottomLeft->setPosition(CCPoint(0, 0));
    m_bottomRight->setPosition(CCPoint(lw + rw, 0));
    m_topLeft->setPosition(CCPoint(0, bh + rh));
    m_topRight->setPosition(CCPoint(lw + rw, bh + rh));
    m_left->setPosition(CCPoint(0, bh));
    m_right->setPosition(CCPoint(lw + rw, bh));
    m_bottom->setPosition(CCPoint(lw, 0));
    m_top->setPosition(CCPoint(lw, bh + rh));
    m_centre->setPosition(CCPoint(lw, bh));
}

// Makes a separate sprite of the same region with other insets. It needs its own batch node
// because a node can have only one parent. The copy starts at the region's size, without this
// sprite's stretched size, colour or opacity.
CCScale9Sprite* CCScale9Sprite::resizableSpriteWithCapInsets(CCRect capInsets) {
    CCSpriteBatchNode* batch = nullptr;
    if (m_batchNode != nullptr) {
        batch = CCSpriteBatchNode::createWithTexture(m_batchNode->getTextureAtlas()->getTexture(), kPartCount);
    }
    return createInitialised<CCScale9Sprite>(
        [&](CCScale9Sprite* s) { return s->initWithBatchNode(batch, m_spriteRect, m_spriteFrameRotated, capInsets); });
}

void CCScale9Sprite::setOpacity(unsigned char opacity) {
    if (m_batchNode == nullptr) {
        return; // an uninitialised sprite has no parts to tint
    }
    m_opacity = opacity;
    forEachRGBAChild(
        m_batchNode,
        [](CCRGBAProtocol* part, const void* v) { part->setOpacity(*static_cast<const unsigned char*>(v)); }, &opacity);
}

// Passing the parent's value to setOpacity is what reaches the nine parts, and it also overwrites
// m_opacity. updateDisplayedColor does the same with m_color.
void CCScale9Sprite::updateDisplayedOpacity(unsigned char parentOpacity) {
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    setOpacity(parentOpacity);
}

void CCScale9Sprite::setColor(const ccColor3B& color) {
    if (m_batchNode == nullptr) {
        return; // an uninitialised sprite has no parts to tint
    }
    m_color = color;
    forEachRGBAChild(
        m_batchNode, [](CCRGBAProtocol* part, const void* v) { part->setColor(*static_cast<const ccColor3B*>(v)); },
        &color);
}

void CCScale9Sprite::updateDisplayedColor(const ccColor3B& parentColor) {
    CCNodeRGBA::updateDisplayedColor(parentColor);
    setColor(parentColor);
}

// The flag reaches only the parts that exist now; the rebuild hands on colour and opacity but not
// this flag.
void CCScale9Sprite::setOpacityModifyRGB(bool value) {
    if (m_batchNode == nullptr) {
        return; // an uninitialised sprite has no parts to tint
    }
    m_opacityModifyRGB = value;
    forEachRGBAChild(
        m_batchNode,
        [](CCRGBAProtocol* part, const void* v) { part->setOpacityModifyRGB(*static_cast<const bool*>(v)); }, &value);
}

} // namespace engine::extension
