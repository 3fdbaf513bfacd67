// CCTexturePVR: the loader of PowerVR texture files (format versions 2 and 3,
// plain, gzip- or CCZ-wrapped). It finds every mipmap level in the file data
// and uploads them unconverted into one GL texture, which CCTexture2D then
// takes over; PVRTC levels go through PVRTCDecoder first where the GL has no
// PVRTC format. A loader lives for one load; main thread only.
#pragma once

#include <cstdint>

#include "cocoa/CCObject.h"
#include "platform/CCGL.h"
#include "textures/CCTexture2D.h"

namespace engine {

// Room for the level table; a file may use at most one less.
constexpr unsigned int CC_PVRMIPMAP_MAX = 16;

struct ccPVRMipmap {
    unsigned char* address;
    unsigned int len;
};

// How one pixel format goes to GL.
struct ccPVRTexturePixelFormatInfo {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint32_t bpp;
    bool compressed;
    bool alpha;
    CCTexture2DPixelFormat ccPixelFormat;
};

class CCTexturePVR : public CCObject {
public:
    CCTexturePVR();
    // Deletes the GL texture unless it was handed over (setRetainName).
    ~CCTexturePVR() override;
    CCTexturePVR(const CCTexturePVR&) = delete;
    CCTexturePVR& operator=(const CCTexturePVR&) = delete;

    // Reads the file (".ccz" and ".gz" anywhere in the lower-cased path pick
    // the container), parses it and creates the GL texture. On failure the
    // loader releases itself: the caller must not touch it again.
    bool initWithContentsOfFile(const char* path);

    // Parse the file data into the level table (the levels point into data).
    // A format the reader does not know, a header that does not fit the data,
    // no level at all or a level shorter than its upload gives false.
    bool unpackPVRv2Data(unsigned char* data, unsigned int len);
    bool unpackPVRv3Data(unsigned char* data, unsigned int len);
    // Uploads every level, PVRTC ones decoded to RGBA8888 when the GL has
    // no PVRTC; false (after a log line) on any GL error, a PVRTC side that
    // is not a power of two or, decoding, one over image.max_dimension.
    bool createGLTexture();

    void setRetainName(bool retainName) { m_bRetainName = retainName; }
    bool isRetainName() const { return m_bRetainName; }
    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    CCTexture2DPixelFormat getFormat() const { return m_eFormat; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }

protected:
    ccPVRMipmap m_asMipmaps[CC_PVRMIPMAP_MAX];
    unsigned int m_uNumberOfMipmaps;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
    GLuint m_uName;
    bool m_bRetainName;
    CCTexture2DPixelFormat m_eFormat;
    const ccPVRTexturePixelFormatInfo* m_pPixelFormatInfo;
};

} // namespace engine
