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
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Checks.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "textures/CCTextureScale.h"

namespace engine {

namespace {

constexpr const char* kWhiteTextureKey = "cc_2x2_white_image";

template <typename Init>
CCSprite* createWith(Init init) {
    auto* sprite = new CCSprite();
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

CCRect rectInPixels(const CCRect& r) {
    float f = ccContentScaleFactor();
    return CCRect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f);
}

} // namespace

CCSprite::CCSprite() = default;

CCSprite::~CCSprite() { CC_SAFE_RELEASE(m_pobTexture); }

CCSprite* CCSprite::create() {
    return createWith([](CCSprite* s) { return s->init(); });
}

CCSprite* CCSprite::create(const char* fileName) {
    return createWith([&](CCSprite* s) { return s->initWithFile(fileName); });
}

CCSprite* CCSprite::create(const char* fileName, const CCRect& rect) {
    return createWith([&](CCSprite* s) { return s->initWithFile(fileName, rect); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture) {
    return createWith([&](CCSprite* s) { return s->initWithTexture(texture); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return createWith([&](CCSprite* s) { return s->initWithTexture(texture, rect); });
}

CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        return nullptr;
    }
    return createWith([&](CCSprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* spriteFrameName) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    if (!frame) {
        CCString* message = CCString::createWithFormat("Invalid spriteFrameName: %s", spriteFrameName ? spriteFrameName : "");
        CCAssert(frame, message->getCString());
    }
    return createWithSpriteFrame(frame);
}

bool CCSprite::init() { return initWithTexture(nullptr, CCRectZero); }

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    if (!CCNodeRGBA::init()) {
        return false;
    }
    m_bOpacityModifyRGB = true;
    m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_bFlipX = m_bFlipY = false;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_obOffsetPosition = CCPointZero;
    m_bHasChildren = false;
    m_sQuad = {};
    ccColor4B white = ccc4(255, 255, 255, 255);
    m_sQuad.bl.colors = m_sQuad.br.colors = m_sQuad.tl.colors = m_sQuad.tr.colors = white;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect) { return initWithTexture(texture, rect, false); }

bool CCSprite::initWithTexture(CCTexture2D* texture) {
    CCAssert(texture != nullptr, "Invalid texture for sprite");
    CCSize size = texture->getContentSize();
    return initWithTexture(texture, CCRect(0, 0, size.width, size.height));
}

bool CCSprite::initWithFile(const char* fileName) {
    CCAssert(fileName != nullptr, "Invalid filename for sprite");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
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
    bool ok = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setDisplayFrame(spriteFrame);
    return ok;
}

bool CCSprite::initWithSpriteFrameName(const char* spriteFrameName) {
    CCAssert(spriteFrameName != nullptr, "");
    return initWithSpriteFrame(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName));
}

void CCSprite::setTexture(CCTexture2D* texture) {
    if (!texture) {
        CCTextureCache* cache = CCTextureCache::sharedTextureCache();
        texture = cache->textureForKey(kWhiteTextureKey);
        if (!texture) {
            unsigned char pixels[16];
            for (unsigned char& p : pixels) {
                p = 255;
            }
            auto* image = new CCImage();
            bool ok = image->initWithImageData(pixels, sizeof pixels, CCImage::kFmtRawData, 2, 2, 8);
            CCAssert(ok, "The 2x2 empty texture was created unsuccessfully.");
            texture = cache->addUIImage(image, kWhiteTextureKey);
            image->release();
        }
    }
    if (m_pobTexture != texture) {
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(m_pobTexture);
        m_pobTexture = texture;
        updateBlendFunc();
    }
}

void CCSprite::setTextureRect(const CCRect& rect) { setTextureRect(rect, false, rect.size); }

void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) {
    m_bRectRotated = rotated;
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

    float x1 = m_obOffsetPosition.x;
    float y1 = m_obOffsetPosition.y;
    float x2 = x1 + m_obRect.size.width;
    float y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = {x1, y1, 0};
    m_sQuad.br.vertices = {x2, y1, 0};
    m_sQuad.tl.vertices = {x1, y2, 0};
    m_sQuad.tr.vertices = {x2, y2, 0};
}

void CCSprite::setTextureCoords(const CCRect& pointRect) {
    CCRect rect = rectInPixels(pointRect);
    CCTexture2D* texture = m_pobTexture;
    if (!texture) {
        return;
    }
    float width = static_cast<float>(texture->getPixelsWide());
    float height = static_cast<float>(texture->getPixelsHigh());
    float left, right, top, bottom;
    if (m_bRectRotated) {
        left = rect.origin.x / width;
        right = (rect.origin.x + rect.size.height) / width;
        top = rect.origin.y / height;
        bottom = (rect.origin.y + rect.size.width) / height;
        if (m_bFlipX) {
            std::swap(top, bottom);
        }
        if (m_bFlipY) {
            std::swap(left, right);
        }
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
        m_sQuad.bl.texCoords = {left, bottom};
        m_sQuad.br.texCoords = {right, bottom};
        m_sQuad.tl.texCoords = {left, top};
        m_sQuad.tr.texCoords = {right, top};
    }
}

void CCSprite::setDisplayFrame(CCSpriteFrame* frame) {
    m_obUnflippedOffsetPositionFromCenter = frame->getOffset();
    CCTexture2D* texture = frame->getTexture();
    if (texture != m_pobTexture) {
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
    return frame->getRect().equals(m_obRect) && texture->getName() == m_pobTexture->getName() &&
           frame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

CCSpriteFrame* CCSprite::displayFrame() {
    float f = ccContentScaleFactor();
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
    if (frameIndex >= 0 && static_cast<unsigned int>(frameIndex) < frames->count()) {
        frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(static_cast<unsigned int>(frameIndex)));
    }
    CCAssert(frame, "CCSprite#setDisplayFrame. Invalid frame");
    setDisplayFrame(frame->getSpriteFrame());
}

void CCSprite::updateColor() {
    ccColor4B color = ccc4(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (m_bOpacityModifyRGB) {
        float scale = _displayedOpacity / 255.0f;
        color.r = static_cast<GLubyte>(color.r * scale);
        color.g = static_cast<GLubyte>(color.g * scale);
        color.b = static_cast<GLubyte>(color.b * scale);
    }
    m_sQuad.bl.colors = m_sQuad.br.colors = m_sQuad.tl.colors = m_sQuad.tr.colors = color;
}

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

void CCSprite::updateBlendFunc() {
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
    CCNode::addChild(child, zOrder, tag);
    m_bHasChildren = true;
}

void CCSprite::removeAllChildrenWithCleanup(bool cleanup) {
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_bHasChildren = false;
}

void CCSprite::draw() {
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    ccGLBindTexture2D(m_pobTexture ? m_pobTexture->getName() : 0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    auto base = reinterpret_cast<const char*>(&m_sQuad);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        CCLog("OpenGL error 0x%04X in %s %s %d\n", error, "CCSprite.cpp", "draw", __LINE__);
    }
    g_uNumberOfDraws++;
}

} // namespace engine
