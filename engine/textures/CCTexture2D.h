// CCTexture2D: one GL ES 2.0 texture and what drawing it needs: its GL name,
// pixel and content sizes, pixel format, the part of it that holds content
// (maxS, maxT), the premultiplied-alpha and mipmap flags and a program for
// drawing it directly. Made from raw pixels, from a decoded CCImage (converted
// to a 16- or 8-bit format on the way) or from rendered text. Main thread only.
#pragma once

#include <string>

#include "ccTypes.h"
#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

namespace engine {

class CCImage;
class CCGLProgram;

enum CCTexture2DPixelFormat {
    kCCTexture2DPixelFormat_RGBA8888 = 0,
    kCCTexture2DPixelFormat_RGB888,
    kCCTexture2DPixelFormat_RGB565,
    kCCTexture2DPixelFormat_A8,
    kCCTexture2DPixelFormat_I8,
    kCCTexture2DPixelFormat_AI88,
    kCCTexture2DPixelFormat_RGBA4444,
    kCCTexture2DPixelFormat_RGB5A1,
    kCCTexture2DPixelFormat_PVRTC4,
    kCCTexture2DPixelFormat_PVRTC2,
    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
};

class CCTexture2D : public CCObject {
public:
    CCTexture2D();
    ~CCTexture2D() override;
    CCTexture2D(const CCTexture2D&) = delete;
    CCTexture2D& operator=(const CCTexture2D&) = delete;

    // Pixels in the given format, rows without padding, first row first;
    // contentSize in pixels. False (after the precondition) for a format with
    // no upload form. Re-initialising deletes the GL texture held before.
    bool initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const CCSize& contentSize);
    // Converts the image's pixels to the default alpha format (images with
    // alpha) or RGB888/RGB565; false for a null or oversized image.
    bool initWithImage(CCImage* uiImage);

    // Text rendered white, horizontally centred, from the top, natural size.
    bool initWithString(const char* text, const char* fontName, float fontSize);
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);
    bool initWithString(const char* text, ccFontDefinition* textDefinition);

    // Compressed files: a PVR file's levels become this texture (without
    // mipmap flag for one level); ETC is not supported here. Both log why
    // they fail.
    bool initWithPVRFile(const char* file);
    bool initWithETCFile(const char* file);
    // Whether textures loaded from PVR files afterwards are marked as having
    // premultiplied alpha; the director sets it from its configuration.
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    // The whole texture as a triangle strip with its own program.
    void drawAtPoint(const CCPoint& point);
    void drawInRect(const CCRect& rect);

    // Precondition: both sides are powers of two.
    void generateMipmap();
    bool hasMipmaps() const { return m_bHasMipmaps; }

    // Precondition: a side that is not a power of two uses GL_CLAMP_TO_EDGE.
    void setTexParameters(ccTexParams* texParams);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    const char* stringForFormat();
    unsigned int bitsPerPixelForFormat();
    unsigned int bitsPerPixelForFormat(CCTexture2DPixelFormat format);

    // The format given to images with alpha; the director sets it at start.
    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();

    virtual CCTexture2DPixelFormat getPixelFormat() { return m_ePixelFormat; }
    virtual unsigned int getPixelsWide() { return m_uPixelsWide; }
    virtual unsigned int getPixelsHigh() { return m_uPixelsHigh; }
    virtual GLuint getName() { return m_uName; }
    virtual GLfloat getMaxS() { return m_fMaxS; }
    virtual void setMaxS(GLfloat maxS) { m_fMaxS = maxS; }
    virtual GLfloat getMaxT() { return m_fMaxT; }
    virtual void setMaxT(GLfloat maxT) { m_fMaxT = maxT; }
    // In points: the content size in pixels divided by the content scale factor.
    virtual CCSize getContentSize();
    virtual CCGLProgram* getShaderProgram() { return m_pShaderProgram; }
    // Retains the new program, then releases the old one.
    virtual void setShaderProgram(CCGLProgram* program);

    const CCSize& getContentSizeInPixels() const { return m_tContentSize; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    // True when the texture came from an image with no translucent pixel: any
    // alpha blend of its texels then gives the texels themselves. Unknown
    // contents (raw data, text, compressed files) count as translucent.
    bool isOpaque() const { return m_bOpaque; }

protected:
    // Lets the PVR loader fill in what it created.
    void setPremultipliedAlpha(bool premultiplied) { m_bHasPremultipliedAlpha = premultiplied; }

    CCTexture2DPixelFormat m_ePixelFormat;
    unsigned int m_uPixelsWide;
    unsigned int m_uPixelsHigh;
    GLuint m_uName;
    GLfloat m_fMaxS;
    GLfloat m_fMaxT;
    CCSize m_tContentSize;
    bool m_bHasPremultipliedAlpha;
    bool m_bHasMipmaps;
    bool m_bOpaque;
    CCGLProgram* m_pShaderProgram;
};

} // namespace engine
