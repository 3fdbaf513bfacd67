// CCSpriteFrame: one image inside a texture. The frame names its texture
// (held) or the image file to load it from on demand, the rectangle the image
// occupies, whether it is stored turned a quarter turn, and how the trimmed
// image sits in its untrimmed size. Geometry is kept in points and in pixels
// (pixels = points x content scale factor at the time of the call).
#pragma once

#include <string>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCTexture2D;

class CCSpriteFrame : public CCObject {
public:
    CCSpriteFrame();
    ~CCSpriteFrame() override;
    CCSpriteFrame(const CCSpriteFrame&) = delete;
    CCSpriteFrame& operator=(const CCSpriteFrame&) = delete;

    // Rectangle in points; not rotated, no offset, original size = the rectangle's.
    static CCSpriteFrame* create(const char* filename, const CCRect& rect);
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    // Every value in pixels.
    static CCSpriteFrame* create(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize);

    bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    bool initWithTextureFilename(const char* filename, const CCRect& rect);
    bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                         const CCSize& originalSize);
    bool initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);

    // The held texture; else the texture cache's texture for the file name
    // (asked again on every call, never stored); else null.
    CCTexture2D* getTexture();
    void setTexture(CCTexture2D* texture);
    const std::string& getTextureFilename() const { return m_strTextureFilename; }

    // The rect and offset setters keep both forms in step.
    const CCRect& getRect() const { return m_obRect; }
    void setRect(const CCRect& rect);
    const CCRect& getRectInPixels() const { return m_obRectInPixels; }
    void setRectInPixels(const CCRect& rectInPixels);
    const CCPoint& getOffset() const { return m_obOffset; }
    void setOffset(const CCPoint& offset);
    const CCPoint& getOffsetInPixels() const { return m_obOffsetInPixels; }
    void setOffsetInPixels(const CCPoint& offsetInPixels);
    // The original-size setters each set their own form only.
    const CCSize& getOriginalSize() const { return m_obOriginalSize; }
    void setOriginalSize(const CCSize& size) { m_obOriginalSize = size; }
    const CCSize& getOriginalSizeInPixels() const { return m_obOriginalSizeInPixels; }
    void setOriginalSizeInPixels(const CCSize& size) { m_obOriginalSizeInPixels = size; }
    bool isRotated() const { return m_bRotated; }
    void setRotated(bool rotated) { m_bRotated = rotated; }

    // A new frame owned by the caller, sharing the texture and the file name.
    CCObject* copyWithZone(CCZone* zone) override;

private:
    CCPoint m_obOffset;
    CCSize m_obOriginalSize;
    CCRect m_obRectInPixels;
    bool m_bRotated = false;
    CCRect m_obRect;
    CCPoint m_obOffsetInPixels;
    CCSize m_obOriginalSizeInPixels;
    CCTexture2D* m_pobTexture = nullptr;
    std::string m_strTextureFilename;
};

} // namespace engine
