/*
 * Builds one textured quad and keeps it current, for a sprite that draws itself or one whose quad
 * lies in a batch node's atlas. The creators and initialisers lead to the initWithTexture that
 * takes a rotated flag, which sets defaults, then the texture, then the rect. Changes of frame,
 * rect or flip pass through setTextureRect, which derives positions and texture coordinates from
 * the same rect. An unbatched sprite gets node-space corners at once and draw sends them to GL. A
 * batched one is only marked dirty, and updateTransform later places its corners in batch space
 * and writes the quad to the atlas.
 */
#include "sprite_nodes/CCSprite.h"

#include <cstddef>

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "platform/CCImage.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "textures/TextureScale.h"

namespace engine {

namespace {

// The first sprite that needs the white texture stores it under this key, and later ones find it
// there instead of building another.
constexpr const char* kWhiteTextureKey = "cc_2x2_white_image";

// Points to pixels: at a content scale factor of 2, the rect (10, 5, 20, 30) becomes (20, 10, 40,
// 60).
CCRect rectInPixels(const CCRect& r) {
    float f = ccContentScaleFactor();
    return CCRect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f);
}

// Textures are compared by GL name rather than by pointer, with 0 standing for no texture, so two
// missing textures count as equal.
GLuint nameOf(CCTexture2D* texture) { return texture ? texture->getName() : 0; }

// The cache's frame of that name; a name the cache does not hold fails the
// check with the name, whichever create or init was given it.
CCSpriteFrame* namedFrame(const char* spriteFrameName) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    if (!frame) {
        // The message is built only on failure, and a null name is replaced first because passing
        // null for %s is undefined behaviour.
        CCString* message =
            CCString::createWithFormat("Invalid spriteFrameName: %s", spriteFrameName ? spriteFrameName : "");
        CCAssert(frame, message->getCString());
    }
    return frame;
}

} // namespace

CCSprite::CCSprite() = default;

// Pairs with the retain in setTexture. The batch node and the atlas are stored without a retain,
// so they are not released here.
CCSprite::~CCSprite() { CC_SAFE_RELEASE(m_pobTexture); }

CCSprite* CCSprite::create() {
    return createInitialised<CCSprite>([](CCSprite* s) { return s->init(); });
}

CCSprite* CCSprite::create(const char* fileName) {
    return createInitialised<CCSprite>([&](CCSprite* s) { return s->initWithFile(fileName); });
}

CCSprite* CCSprite::create(const char* fileName, const CCRect& rect) {
    return createInitialised<CCSprite>([&](CCSprite* s) { return s->initWithFile(fileName, rect); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture) {
    return createInitialised<CCSprite>([&](CCSprite* s) { return s->initWithTexture(texture); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return createInitialised<CCSprite>([&](CCSprite* s) { return s->initWithTexture(texture, rect); });
}

// Null is turned away before any sprite is made, since initWithSpriteFrame treats a null frame as
// a failed check.
CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        return nullptr;
    }
    return createInitialised<CCSprite>([&](CCSprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* spriteFrameName) {
    return createWithSpriteFrame(namedFrame(spriteFrameName));
}

// The null texture becomes the white one in setTexture, but the empty rect gives a quad without
// area, so nothing shows until a texture rect or frame is set.
bool CCSprite::init() { return initWithTexture(nullptr, CCRectZero); }

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    if (!CCNodeRGBA::init()) {
        return false;
    }
    // Cleared before anything else because setTexture and setTextureRect both branch on the batch
    // node: with an old one still set, setTexture would return without taking the new texture.
    m_pobBatchNode = nullptr;
    m_bBatched = false;
    m_bRecursiveDirty = false;
    setDirty(false);
    m_bOpacityModifyRGB = true;
    // This is only a starting value: when setTexture below changes the texture, updateBlendFunc
    // replaces it to suit that texture's alpha. It stays when the texture is the one already held.
    m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_bFlipX = m_bFlipY = false;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_obOffsetPosition = CCPointZero;
    m_bHasChildren = false;
    m_sQuad = {};
    ccColor4B white = ccc4(255, 255, 255, 255);
    m_sQuad.bl.colors = m_sQuad.br.colors = m_sQuad.tl.colors = m_sQuad.tr.colors = white;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    // The texture must come before the rect, because setTextureCoords divides by the texture's
    // pixel size.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    // Besides the batch pointer this resets the atlas index and atlas pointer, then rebuilds the
    // corners from the offset that setTextureRect has just computed.
    setBatchNode(nullptr);
    return true;
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return initWithTexture(texture, rect, false);
}

bool CCSprite::initWithTexture(CCTexture2D* texture) {
    CCAssert(texture != nullptr, "Invalid texture for sprite");
    CCSize size = texture->getContentSize();
    return initWithTexture(texture, CCRect(0, 0, size.width, size.height));
}

bool CCSprite::initWithFile(const char* fileName) {
    CCAssert(fileName != nullptr, "Invalid filename for sprite");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    // Returning here leaves the sprite uninitialised: no shader program or quad has been set up
    // yet.
    if (!texture) {
        return false;
    }
    CCSize size = texture->getContentSize();
    return initWithTexture(texture, CCRect(0, 0, size.width, size.height));
}

bool CCSprite::initWithFile(const char* fileName, const CCRect& rect) {
    CCAssert(fileName != nullptr, "");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    if (!texture) {
        return false;
    }
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    CCAssert(spriteFrame != nullptr, "");
    // This first pass treats the rect as unrotated and untrimmed. setDisplayFrame then supplies
    // the frame's rotation, offset and original size, and redoes the quad with them.
    bool ok = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setDisplayFrame(spriteFrame);
    return ok;
}

bool CCSprite::initWithSpriteFrameName(const char* spriteFrameName) {
    CCAssert(spriteFrameName != nullptr, "");
    // Checked here, not only by initWithSpriteFrame: its check cannot say
    // which name found nothing (the physics sprite's create comes this way).
    return initWithSpriteFrame(namedFrame(spriteFrameName));
}

void CCSprite::setTexture(CCTexture2D* texture) {
    if (m_pobBatchNode) {
        // A batched sprite draws from the batch node's texture whatever it
        // is given, so null keeps that one rather than asking for the white one.
        if (texture) {
            CCAssert(texture->getName() == nameOf(m_pobBatchNode->getTexture()),
                     "CCSprite: Batched sprites should use the same texture as the batchnode");
        }
        return;
    }
    if (!texture) {
        CCTextureCache* cache = CCTextureCache::sharedTextureCache();
        texture = cache->textureForKey(kWhiteTextureKey);
        if (!texture) {
            // Four pixels of four bytes each, all 255, make opaque white, so the quad shows the
            // sprite's plain colour.
            unsigned char pixels[16];
            for (unsigned char& p : pixels) {
                p = 255;
            }
            // An image.max_dimension of 1 refuses even these 2x2 pixels: the
            // sprite then draws with no texture rather than stop the game.
            auto* image = new CCImage();
            if (image->initWithImageData(pixels, sizeof pixels, CCImage::kFmtRawData, 2, 2, 8)) {
                texture = cache->addUIImage(image, kWhiteTextureKey);
            }
            // Gives up the reference that new created, whether or not the image could be used.
            image->release();
        }
    }
    // Setting the texture already held does nothing, so a blend function chosen through
    // setBlendFunc survives. A different texture overwrites it in updateBlendFunc, which reads
    // m_pobTexture and so must run after the assignment.
    if (m_pobTexture != texture) {
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(m_pobTexture);
        m_pobTexture = texture;
        updateBlendFunc();
    }
}

// This short form also clears any rotation and makes the rect's size the content size, dropping an
// earlier untrimmed size.
void CCSprite::setTextureRect(const CCRect& rect) { setTextureRect(rect, false, rect.size); }

// Places the trimmed rect inside the untrimmed content. With content 100 x 80, a rect of 60 x 40
// and a frame offset of (5, -3), the quad starts at x = 5 + (100 - 60) / 2 = 25 and y = -3 + (80 -
// 40) / 2 = 17. With flipX the offset turns to -5 and x becomes 15.
void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) {
    // Stored before setTextureCoords runs, which reads it to choose the corner layout.
    m_bRectRotated = rotated;
    // Compared before setContentSize, which would otherwise make the two sizes equal.
    bool resized = !untrimmedSize.equals(getContentSize());
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    CCPoint relative = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX) {
        relative.x = -relative.x;
    }
    if (m_bFlipY) {
        relative.y = -relative.y;
    }
    const CCSize& content = getContentSize();
    m_obOffsetPosition.x = relative.x + (content.width - m_obRect.size.width) / 2;
    m_obOffsetPosition.y = relative.y + (content.height - m_obRect.size.height) / 2;

    if (m_pobBatchNode) {
        // A new size moves the anchor, and with it every batched child.
        if (resized) {
            applyDirtyRule();
        }
        // Needed even when the size is unchanged, as the corners or texture coordinates may
        // differ. In that case the children keep their places, so only this sprite is marked.
        setDirty(true);
    } else {
        setNodeSpaceVertices();
    }
}

// The corners are relative to the node's own origin, so moving or turning an unbatched sprite
// needs no rebuild; only a new offset or rect does.
void CCSprite::setNodeSpaceVertices() {
    float x1 = m_obOffsetPosition.x;
    float y1 = m_obOffsetPosition.y;
    float x2 = x1 + m_obRect.size.width;
    float y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = {x1, y1, 0};
    m_sQuad.br.vertices = {x2, y1, 0};
    m_sQuad.tl.vertices = {x1, y2, 0};
    m_sQuad.tr.vertices = {x2, y2, 0};
}

// Turns the rect into fractions of the texture. At scale factor 1, the rect (10, 20, 30, 40) on a
// 100 x 200 texture gives left 0.1, right 0.4, top 0.1 and bottom 0.3. With no texture the old
// coordinates stay, which also avoids dividing by its size.
void CCSprite::setTextureCoords(const CCRect& pointRect) {
    CCRect rect = rectInPixels(pointRect);
    // setBatchNode sets the batch node and the atlas together, so a batched sprite is expected to
    // have an atlas here.
    CCTexture2D* texture = m_pobBatchNode ? m_pobTextureAtlas->getTexture() : m_pobTexture;
    if (!texture) {
        return;
    }
    float width = static_cast<float>(texture->getPixelsWide());
    float height = static_cast<float>(texture->getPixelsHigh());
    float left, right, top, bottom;
    if (m_bRectRotated) {
        // A turned image takes up the rect's height across the texture and its width down it. The
        // rect (10, 20, 30, 40) on a 100 x 200 texture then spans 0.1 to 0.5 across and 0.1 to
        // 0.25 down.
        left = rect.origin.x / width;
        right = (rect.origin.x + rect.size.height) / width;
        top = rect.origin.y / height;
        bottom = (rect.origin.y + rect.size.width) / height;
        // The sprite's horizontal axis runs down the texture here, so flipX swaps top and bottom
        // and flipY swaps left and right, the reverse of the upright case.
        if (m_bFlipX) {
            std::swap(top, bottom);
        }
        if (m_bFlipY) {
            std::swap(left, right);
        }
        // Going right along the sprite's lower edge moves down the texture, and going up its side
        // moves right, which stands the stored image upright again.
        m_sQuad.bl.texCoords = {left, top};
        m_sQuad.br.texCoords = {left, bottom};
        m_sQuad.tl.texCoords = {right, top};
        m_sQuad.tr.texCoords = {right, bottom};
    } else {
        left = rect.origin.x / width;
        right = (rect.origin.x + rect.size.width) / width;
        top = rect.origin.y / height;
        bottom = (rect.origin.y + rect.size.height) / height;
        if (m_bFlipX) {
            std::swap(left, right);
        }
        if (m_bFlipY) {
            std::swap(top, bottom);
        }
        // The image's top row has the smaller coordinate while the node's y grows upwards, so the
        // lower corners take the larger value, bottom.
        m_sQuad.bl.texCoords = {left, bottom};
        m_sQuad.br.texCoords = {right, bottom};
        m_sQuad.tl.texCoords = {left, top};
        m_sQuad.tr.texCoords = {right, top};
    }
}

void CCSprite::setDisplayFrame(CCSpriteFrame* frame) {
    // Stored first because setTextureRect derives the quad's offset from it.
    m_obUnflippedOffsetPositionFromCenter = frame->getOffset();
    CCTexture2D* texture = frame->getTexture();
    if (texture != m_pobTexture) {
        // On a batched sprite this only checks that the frame's texture matches the batch's, and
        // changes nothing.
        setTexture(texture);
    }
    m_bRectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), m_bRectRotated, frame->getOriginalSize());
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* frame) {
    CCTexture2D* texture = frame->getTexture();
    // A frame without a texture shows nothing, so it is not what is shown.
    if (!texture || !m_pobTexture) {
        return false;
    }
    // The unflipped offset is compared, so a flipped sprite still matches its frame. Rotation and
    // original size take no part.
    return frame->getRect().equals(m_obRect) && texture->getName() == m_pobTexture->getName() &&
           frame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

CCSpriteFrame* CCSprite::displayFrame() {
    float f = ccContentScaleFactor();
    // Flips are left out: the offset passed on is the unflipped one, so showing this frame again
    // on a sprite with the same flips gives the same picture.
    return CCSpriteFrame::createWithTexture(
        m_pobTexture, rectInPixels(m_obRect), m_bRectRotated,
        CCPoint(m_obUnflippedOffsetPositionFromCenter.x * f, m_obUnflippedOffsetPositionFromCenter.y * f),
        CCSize(getContentSize().width * f, getContentSize().height * f));
}

void CCSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex) {
    CCAssert(animationName, "CCSprite#setDisplayFrameWithAnimationName. animationName must not be NULL");
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    CCAssert(animation, "CCSprite#setDisplayFrameWithAnimationName: Frame not found");
    CCArray* frames = animation->getFrames();
    // An index outside the frames is the same failure as a missing frame.
    CCAnimationFrame* frame = nullptr;
    // A missing list, a negative index and an index equal to the count all leave the frame null
    // for the check below. With three frames, 0 to 2 are accepted.
    if (frames && frameIndex >= 0 && static_cast<unsigned int>(frameIndex) < frames->count()) {
        frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(static_cast<unsigned int>(frameIndex)));
    }
    // A frame that shows no sprite frame is no frame to display either.
    CCAssert(frame && frame->getSpriteFrame(), "CCSprite#setDisplayFrame. Invalid frame");
    setDisplayFrame(frame->getSpriteFrame());
}

// Writes the displayed colour and opacity to all four corners. When opacity modifies RGB, the
// channels are scaled and truncated: colour (200, 100, 50) at opacity 128 becomes (100, 50, 25)
// with alpha 128.
void CCSprite::updateColor() {
    ccColor4B color = ccc4(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (m_bOpacityModifyRGB) {
        float scale = _displayedOpacity / 255.0f;
        color.r = static_cast<GLubyte>(color.r * scale);
        color.g = static_cast<GLubyte>(color.g * scale);
        color.b = static_cast<GLubyte>(color.b * scale);
    }
    m_sQuad.bl.colors = m_sQuad.br.colors = m_sQuad.tl.colors = m_sQuad.tr.colors = color;
    if (m_pobBatchNode) {
        if (m_uAtlasIndex != CCSpriteIndexNotInitialized) {
            // The whole quad is written, with the corner positions last computed, so a colour
            // change reaches the atlas without waiting for updateTransform.
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        } else {
            // Without an atlas index there is no quad to write yet, so the colour waits for
            // updateTransform.
            setDirty(true);
        }
    }
}

// The node's step comes first here and in the three methods below, since updateColor reads the
// displayed colour and opacity kept by the node.
void CCSprite::setOpacity(unsigned char opacity) {
    CCNodeRGBA::setOpacity(opacity);
    updateColor();
}

void CCSprite::updateDisplayedOpacity(unsigned char parentOpacity) {
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void CCSprite::setColor(const ccColor3B& color) {
    CCNodeRGBA::setColor(color);
    updateColor();
}

void CCSprite::updateDisplayedColor(const ccColor3B& parentColor) {
    CCNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void CCSprite::setOpacityModifyRGB(bool modify) {
    if (m_bOpacityModifyRGB != modify) {
        m_bOpacityModifyRGB = modify;
        updateColor();
    }
}

// Premultiplied texels already contain their alpha, so the source factor is one; multiplying again
// would darken soft edges. Fading must then scale the vertex RGB too, which is why the opacity
// flag changes along with the blend function. A missing texture counts as not premultiplied.
void CCSprite::updateBlendFunc() {
    CCAssert(!m_pobBatchNode,
             "CCSprite: updateBlendFunc doesn't work when the sprite is rendered using a CCSpriteBatchNode");
    if (!m_pobTexture || !m_pobTexture->hasPremultipliedAlpha()) {
        m_sBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    } else {
        m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    }
}

void CCSprite::setFlipX(bool flipX) {
    if (m_bFlipX != flipX) {
        m_bFlipX = flipX;
        // Feeding the current rect back mirrors both the offset and the texture coordinates. The
        // content size stays the same, so children are neither moved nor mirrored.
        setTextureRect(m_obRect, m_bRectRotated, getContentSize());
    }
}

void CCSprite::setFlipY(bool flipY) {
    if (m_bFlipY != flipY) {
        m_bFlipY = flipY;
        setTextureRect(m_obRect, m_bRectRotated, getContentSize());
    }
}

void CCSprite::addChild(CCNode* child, int zOrder, int tag) {
    CCAssert(child != nullptr, "Argument must be non-NULL");
    if (m_pobBatchNode) {
        auto* childSprite = dynamic_cast<CCSprite*>(child);
        CCAssert(childSprite, "CCSprite only supports CCSprites as children when using CCSpriteBatchNode");
        // A batch's quads are drawn with one texture, so a child with another texture could not
        // show its own image.
        CCAssert(nameOf(childSprite->getTexture()) == nameOf(m_pobTextureAtlas->getTexture()), "");
        // Checked before the batch takes the sprite, so a refused add leaves
        // no quad behind.
        CCAssert(child->getParent() == nullptr, "child already added. It can't be added again");
        m_pobBatchNode->appendChild(childSprite);
        if (!m_bReorderChildDirty) {
            setReorderChildDirtyRecursively();
        }
    }
    CCNode::addChild(child, zOrder, tag);
    // applyDirtyRule and setDirtyRecursively look for children only when this is set.
    m_bHasChildren = true;
}

void CCSprite::reorderChild(CCNode* child, int zOrder) {
    CCAssert(child != nullptr, "");
    CCAssert(m_pChildren && m_pChildren->containsObject(child), "");
    if (zOrder == child->getZOrder()) {
        return;
    }
    if (m_pobBatchNode && !m_bReorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_pobBatchNode->reorderBatch(true);
    }
    CCNode::reorderChild(child, zOrder);
}

void CCSprite::removeChild(CCNode* child, bool cleanup) {
    // Only a child takes its quads out of the atlas: any other node's atlas
    // index would name some other sprite's quad.
    if (m_pobBatchNode && child && m_pChildren && m_pChildren->containsObject(child)) {
        // Done before the node lets go of the child, which may drop the last reference to it.
        m_pobBatchNode->removeSpriteFromAtlas(static_cast<CCSprite*>(child));
    }
    CCNode::removeChild(child, cleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_pobBatchNode && m_pChildren) {
        // The quads must leave the atlas while the child list still exists, since the node call
        // below empties it.
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (auto* child = dynamic_cast<CCSprite*>(m_pChildren->objectAtIndex(i))) {
                m_pobBatchNode->removeSpriteFromAtlas(child);
            }
        }
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_bHasChildren = false;
}

void CCSprite::sortAllChildren() {
    if (!m_bReorderChildDirty) {
        return;
    }
    CCNode::sortAllChildren();
    if (m_pobBatchNode && m_pChildren) {
        // A batched subtree is sorted from here all the way down. Child sprites that are not
        // marked return at once, so the descent follows the branches marked by
        // setReorderChildDirtyRecursively.
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->sortAllChildren();
        }
    }
    m_bReorderChildDirty = false;
}

// --- Batch membership ------------------------------------------------------------------

void CCSprite::setBatchNode(CCSpriteBatchNode* batchNode) {
    // Joining a batch neither marks the sprite dirty nor gives it an atlas index; the caller has
    // to see to both before updateTransform can write the quad.
    m_pobBatchNode = batchNode;
    m_bBatched = batchNode != nullptr;
    if (batchNode) {
        m_transformToBatch = CCAffineTransformMakeIdentity();
        m_pobTextureAtlas = batchNode->getTextureAtlas();
    } else {
        m_uAtlasIndex = CCSpriteIndexNotInitialized;
        m_pobTextureAtlas = nullptr;
        m_bRecursiveDirty = false;
        setDirty(false);
        // While batched, the corners had the node's transform worked into them. They go back to
        // node space here, or draw would apply that transform a second time.
        setNodeSpaceVertices();
    }
}

void CCSprite::setDirtyRecursively(bool value) {
    m_bRecursiveDirty = value;
    setDirty(value);
    if (m_bHasChildren && m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (auto* child = dynamic_cast<CCSprite*>(m_pChildren->objectAtIndex(i))) {
                child->setDirtyRecursively(true);
            }
        }
    }
}

void CCSprite::setReorderChildDirtyRecursively() {
    if (m_bReorderChildDirty) {
        return;
    }
    m_bReorderChildDirty = true;
    // Each ancestor's own call climbs further, so later turns usually find the rest marked and
    // return at once. The loop still matters when a marked ancestor lies below an unmarked one, as
    // it goes on past the first. It ends at the batch node or at a parent that is not a sprite.
    for (CCNode* node = m_pParent; node && node != m_pobBatchNode; node = node->getParent()) {
        auto* ancestor = dynamic_cast<CCSprite*>(node);
        if (!ancestor) {
            break;
        }
        ancestor->setReorderChildDirtyRecursively();
    }
}

// Marks the sprite and its subtree, because each child's batch position builds on its parent's
// transform. The recursive flag stays set until updateTransform has written the quad, so several
// setter calls in between cost one walk. Unbatched sprites are left alone.
void CCSprite::applyDirtyRule() {
    if (m_bBatched && !m_bRecursiveDirty) {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren) {
            setDirtyRecursively(true);
        }
    }
}

// Parents must be updated before their children, because a child reads its parent's
// m_transformToBatch and m_bShouldBeHidden. The call to the node's updateTransform therefore comes
// last.
void CCSprite::updateTransform() {
    CCAssert(m_pobBatchNode,
             "updateTransform is only valid when CCSprite is being rendered using an CCSpriteBatchNode");
    if (isDirty()) {
        // Null for a direct child of the batch node, whose own transform already leads to batch
        // space.
        auto* parentSprite = (m_pParent && m_pParent != m_pobBatchNode) ? dynamic_cast<CCSprite*>(m_pParent) : nullptr;
        if (m_pParent && m_pParent != m_pobBatchNode) {
            CCAssert(parentSprite, "Logic error in CCSprite. Parent must be a CCSprite");
        }
        if (!m_bVisible || (parentSprite && parentSprite->m_bShouldBeHidden)) {
            // Four equal corners cover no pixels, so a hidden sprite keeps its place in the atlas
            // without showing. m_bShouldBeHidden carries the state down to sprites below, even
            // those that are visible themselves.
            m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = m_sQuad.bl.vertices = {0, 0, 0};
            m_bShouldBeHidden = true;
        } else {
            m_bShouldBeHidden = false;
            if (parentSprite) {
                // The sprite's own transform applies first, then its parent's: plain translations
                // of (10, 0) and (100, 50) combine to (110, 50).
                m_transformToBatch = CCAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
            } else {
                m_transformToBatch = nodeToParentTransform();
            }
            const CCAffineTransform& t = m_transformToBatch;
            float x1 = m_obOffsetPosition.x;
            float y1 = m_obOffsetPosition.y;
            float x2 = x1 + m_obRect.size.width;
            float y2 = y1 + m_obRect.size.height;
            // Applies the affine transform to x and y only. Depth is the sprite's own m_fVertexZ,
            // with nothing added from the parent.
            auto place = [&](float x, float y) {
                return ccVertex3F{t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty, m_fVertexZ};
            };
            m_sQuad.bl.vertices = place(x1, y1);
            m_sQuad.br.vertices = place(x2, y1);
            m_sQuad.tl.vertices = place(x1, y2);
            m_sQuad.tr.vertices = place(x2, y2);
        }
        if (m_pobTextureAtlas) {
            // Needs a valid atlas index, which has to be set before a dirty sprite gets here.
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        }
        m_bRecursiveDirty = false;
        setDirty(false);
    }
    // Runs even when this sprite is clean, since a child may have been marked on its own.
    CCNode::updateTransform();
}

// --- Transform setters ------------------------------------------------------------------

void CCSprite::setZOrder(int zOrder) {
    if (m_pobBatchNode && m_pParent && zOrder != m_nZOrder) {
        m_pParent->reorderChild(this, zOrder);
        return;
    }
    CCNodeRGBA::setZOrder(zOrder);
}

// Here and in the setters below, the node stores the value first and applyDirtyRule then marks a
// batched sprite. An unbatched sprite needs no marking, as its quad does not contain the
// transform.
void CCSprite::setPosition(const CCPoint& position) {
    CCNodeRGBA::setPosition(position);
    applyDirtyRule();
}

void CCSprite::setRotation(float rotation) {
    CCNodeRGBA::setRotation(rotation);
    applyDirtyRule();
}

void CCSprite::setRotationX(float rotationX) {
    CCNodeRGBA::setRotationX(rotationX);
    applyDirtyRule();
}

void CCSprite::setRotationY(float rotationY) {
    CCNodeRGBA::setRotationY(rotationY);
    applyDirtyRule();
}

void CCSprite::setSkewX(float skewX) {
    CCNodeRGBA::setSkewX(skewX);
    applyDirtyRule();
}

void CCSprite::setSkewY(float skewY) {
    CCNodeRGBA::setSkewY(skewY);
    applyDirtyRule();
}

void CCSprite::setScaleX(float scaleX) {
    CCNodeRGBA::setScaleX(scaleX);
    applyDirtyRule();
}

void CCSprite::setScaleY(float scaleY) {
    CCNodeRGBA::setScaleY(scaleY);
    applyDirtyRule();
}

void CCSprite::setScale(float scale) {
    CCNodeRGBA::setScale(scale);
    applyDirtyRule();
}

// The node's two-axis form sets the fields itself, so without this a batched
// sprite scaled through it would keep its old quad.
void CCSprite::setScale(float scaleX, float scaleY) {
    CCNodeRGBA::setScale(scaleX, scaleY);
    applyDirtyRule();
}

// A batched quad has this depth written into its corners, so a change needs the quad rebuilt.
void CCSprite::setVertexZ(float vertexZ) {
    CCNodeRGBA::setVertexZ(vertexZ);
    applyDirtyRule();
}

void CCSprite::setAnchorPoint(const CCPoint& anchor) {
    CCNodeRGBA::setAnchorPoint(anchor);
    applyDirtyRule();
}

// Marking the whole subtree matters here: updateTransform passes the hidden state from parent to
// child only through sprites that are dirty.
void CCSprite::setVisible(bool visible) {
    CCNodeRGBA::setVisible(visible);
    applyDirtyRule();
}

void CCSprite::ignoreAnchorPointForPosition(bool value) {
    CCAssert(!m_pobBatchNode, "ignoreAnchorPointForPosition is invalid in CCSprite");
    CCNodeRGBA::ignoreAnchorPointForPosition(value);
}

void CCSprite::draw() {
    CCAssert(!m_pobBatchNode, "If CCSprite is being rendered by CCSpriteBatchNode, CCSprite#draw SHOULD NOT be called");
    // A sprite made without init (a script's new cc.Sprite()) has no
    // program yet and shows nothing.
    if (getShaderProgram() == nullptr) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    // The program must be current before its uniforms are set, because GL uniform calls act on the
    // program in use.
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    ccGLBindTexture2D(m_pobTexture ? m_pobTexture->getName() : 0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    // The attribute pointers address the member quad in client memory, which GL accepts only while
    // no array buffer is bound; with one bound, they would be taken as offsets into it.
    auto base = reinterpret_cast<const char*>(&m_sQuad);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    // The strip takes the four corners in the order they lie in memory, so it depends on the
    // member order of the quad type.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // GL keeps an error until it is asked for, so the one logged here may come from a call made
    // before this draw.
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        CCLog("OpenGL error 0x%04X in %s %s %d\n", error, "CCSprite.cpp", "draw", __LINE__);
    }
    g_uNumberOfDraws++;
}

} // namespace engine
