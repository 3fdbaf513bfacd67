/*
 * Describes one image inside a texture by its rectangle, offset and untrimmed size, each held in
 * points and in pixels. The factory methods lead to the five-argument initWithTexture, which takes
 * pixels and derives the points; the short forms take points and convert them first. The setters
 * for rectangle and offset store the given unit and recompute the other, so the pair stays
 * matched. The texture is either held directly or named by a file that getTexture asks the texture
 * cache for when needed.
 */
#include "sprite_nodes/CCSpriteFrame.h"

#include "ccMacros.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/TextureScale.h"

namespace engine {

namespace {

// Points to pixels: with a factor of 2, a rectangle at (10, 20) of size 30 x 40 becomes (20, 40)
// and 60 x 80. rectDivided is the inverse and needs a factor other than zero.
CCRect rectScaled(const CCRect& r, float f) {
    return CCRect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f);
}
CCRect rectDivided(const CCRect& r, float f) {
    return CCRect(r.origin.x / f, r.origin.y / f, r.size.width / f, r.size.height / f);
}

} // namespace

CCSpriteFrame::CCSpriteFrame() = default;

CCSpriteFrame::~CCSpriteFrame() { CC_SAFE_RELEASE(m_pobTexture); }

CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect) {
    return createInitialised<CCSpriteFrame>(
        [&](CCSpriteFrame* frame) { frame->initWithTextureFilename(filename, rect); });
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return createInitialised<CCSpriteFrame>([&](CCSpriteFrame* frame) { frame->initWithTexture(texture, rect); });
}

// Here rect, offset and originalSize are in pixels, while the overload with only a rect takes
// points.
CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                     const CCSize& originalSize) {
    return createInitialised<CCSpriteFrame>(
        [&](CCSpriteFrame* frame) { frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize); });
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated,
                                                const CCPoint& offset, const CCSize& originalSize) {
    return createInitialised<CCSpriteFrame>(
        [&](CCSpriteFrame* frame) { frame->initWithTexture(texture, rect, rotated, offset, originalSize); });
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    // The long form expects pixels. The image counts as untrimmed, with no offset and an original
    // size equal to the rectangle: at factor 2, 50 x 30 points are stored as 100 x 60 pixels.
    CCRect pixels = rectScaled(rect, ccContentScaleFactor());
    return initWithTexture(texture, pixels, false, CCPointZero, pixels.size);
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect) {
    CCRect pixels = rectScaled(rect, ccContentScaleFactor());
    return initWithTextureFilename(filename, pixels, false, CCPointZero, pixels.size);
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                                    const CCSize& originalSize) {
    // Retaining before releasing keeps the texture alive when the frame is initialised again with
    // the one it already holds.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
    // The factor is read once, so the point values do not follow a later change of the content
    // scale.
    float factor = ccContentScaleFactor();
    m_obRectInPixels = rect;
    m_obRect = rectDivided(rect, factor);
    m_obOffsetInPixels = offset;
    m_obOffset = CCPoint(offset.x / factor, offset.y / factor);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = CCSize(originalSize.width / factor, originalSize.height / factor);
    m_bRotated = rotated;
    return true;
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize) {
    // Passing null drops any texture held so far. Nothing is loaded here; the name is only stored,
    // and a null name becomes an empty one.
    initWithTexture(nullptr, rect, rotated, offset, originalSize);
    m_strTextureFilename = filename ? filename : "";
    return true;
}

// A texture set directly wins over the file name. One found by name is not stored in the frame, so
// each call asks the cache again and the frame holds no reference to it. The result is null when
// there is neither a texture nor a name.
CCTexture2D* CCSpriteFrame::getTexture() {
    if (m_pobTexture) {
        return m_pobTexture;
    }
    if (!m_strTextureFilename.empty()) {
        return CCTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    }
    return nullptr;
}

void CCSpriteFrame::setTexture(CCTexture2D* texture) {
    // This test is what allows the release to come before the retain: releasing the same texture
    // first could destroy it.
    if (m_pobTexture == texture) {
        return;
    }
    CC_SAFE_RELEASE(m_pobTexture);
    CC_SAFE_RETAIN(texture);
    m_pobTexture = texture;
}

// Offset and original size are separate values and stay as they were.
void CCSpriteFrame::setRect(const CCRect& rect) {
    m_obRect = rect;
    m_obRectInPixels = rectScaled(rect, ccContentScaleFactor());
}

void CCSpriteFrame::setRectInPixels(const CCRect& rectInPixels) {
    m_obRectInPixels = rectInPixels;
    m_obRect = rectDivided(rectInPixels, ccContentScaleFactor());
}

void CCSpriteFrame::setOffset(const CCPoint& offset) {
    m_obOffset = offset;
    float factor = ccContentScaleFactor();
    m_obOffsetInPixels = CCPoint(offset.x * factor, offset.y * factor);
}

void CCSpriteFrame::setOffsetInPixels(const CCPoint& offsetInPixels) {
    m_obOffsetInPixels = offsetInPixels;
    float factor = ccContentScaleFactor();
    m_obOffset = CCPoint(offsetInPixels.x / factor, offsetInPixels.y / factor);
}

CCObject* CCSpriteFrame::copyWithZone(CCZone* /*zone*/) {
    // The caller owns the returned copy, which is not autoreleased. Pixel values are passed on, so
    // the copy's points are worked out from the current scale factor.
    auto* copy = new CCSpriteFrame();
    copy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated, m_obOffsetInPixels,
                                  m_obOriginalSizeInPixels);
    // Has to follow the init call, which clears the texture. Both frames then share one texture
    // object, or both rely on the file name if none is set.
    copy->setTexture(m_pobTexture);
    return copy;
}

} // namespace engine
