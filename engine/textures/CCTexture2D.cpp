// Texture creation, pixel conversion, direct drawing and parameters.
#include "textures/CCTexture2D.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/CCCommon.h"
#include "platform/CCImage.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"
#include "support/Numbers.h"
#include "support/ccUtils.h"
#include "textures/CCTextureETC.h"
#include "textures/CCTexturePVR.h"
#include "textures/TextureScale.h"

namespace engine {

namespace {

// Shared by all textures. initWithImage reads it at the moment an image with alpha is converted,
// so changing it affects later textures and leaves existing ones in the format they were made
// with.
CCTexture2DPixelFormat g_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;
// Copied into a texture's premultiplied flag by initWithPVRFile, so it has to be set before the
// file is loaded.
bool g_PVRHaveAlphaPremultiplied = false;

struct FormatInfo {
    const char* name;
    unsigned int bitsPerPixel;
    GLenum format; // 0: no upload form
    GLenum type;
};

// Indexed directly by the enum value, so the rows must stay in the order of
// CCTexture2DPixelFormat; a format inserted in one place needs its row at the same position here.
constexpr FormatInfo kFormats[] = {
    {"RGBA8888", 32, GL_RGBA, GL_UNSIGNED_BYTE},
    {"RGB888", 32, GL_RGB, GL_UNSIGNED_BYTE},
    {"RGB565", 16, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {"A8", 8, GL_ALPHA, GL_UNSIGNED_BYTE},
    {"I8", 8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {"AI88", 16, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {"RGBA4444", 16, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {"RGB5A1", 16, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {"PVRTC4", 4, 0, 0},
    {"PVRTC2", 2, 0, 0},
};

const FormatInfo* formatInfo(CCTexture2DPixelFormat format) {
    // The unsigned cast turns a negative value into a very large one, so the single upper bound
    // check rejects bad values on both sides. Callers get null for them.
    auto index = static_cast<unsigned int>(format);
    if (index >= sizeof(kFormats) / sizeof(kFormats[0])) {
        return nullptr;
    }
    return &kFormats[index];
}

// Finds the largest alignment GL accepts that divides the row length, so GL expects no padding
// between rows. Five RGB888 pixels take 15 bytes and give 1; with an alignment of 4, GL would step
// 16 bytes a row and skew the image. Six RGB565 pixels take 12 bytes and give 4.
GLint unpackAlignment(unsigned int bytesPerRow) {
    if (bytesPerRow % 8 == 0) {
        return 8;
    }
    if (bytesPerRow % 4 == 0) {
        return 4;
    }
    if (bytesPerRow % 2 == 0) {
        return 2;
    }
    return 1;
}

// Decoded pixels, 4 bytes each; stops at the first translucent one.
bool allOpaque(const uint8_t* rgba, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        // Alpha is the fourth byte of a pixel, hence the offset of 3. With zero pixels the loop
        // never runs and the answer is true.
        if (rgba[i * 4 + 3] != 0xFF) {
            return false;
        }
    }
    return true;
}

// Decoded images are always 4 bytes a pixel, R, G, B, A in memory; the 16-bit
// results are native-order words, as GL reads the packed types.
std::vector<uint8_t> convertPixels(const uint8_t* in, size_t pixels, CCTexture2DPixelFormat format, bool hasAlpha) {
    // Stays empty for formats that have no case below, which initWithImage takes as a sign to
    // upload the decoded pixels as they are.
    std::vector<uint8_t> out;
    // Copies the two bytes with memcpy because the vector holds bytes, and writing through a
    // uint16_t pointer would break the aliasing rules.
    auto put16 = [&](size_t i, uint16_t v) { std::memcpy(out.data() + i * 2, &v, 2); };
    switch (format) {
    case kCCTexture2DPixelFormat_RGB565:
        out.resize(pixels * 2);
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* p = in + i * 4;
            // Keeps the top 5, 6 and 5 bits of red, green and blue. The pixel (255, 128, 64) gives
            // 31, 32 and 8, packed as 0xFC08.
            put16(i, static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)));
        }
        break;
    case kCCTexture2DPixelFormat_RGBA4444:
        out.resize(pixels * 2);
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* p = in + i * 4;
            // Keeps the top four bits of each channel, red highest. The pixel (255, 128, 64, 255)
            // becomes 0xF84F.
            put16(i,
                  static_cast<uint16_t>(((p[0] >> 4) << 12) | ((p[1] >> 4) << 8) | ((p[2] >> 4) << 4) | (p[3] >> 4)));
        }
        break;
    case kCCTexture2DPixelFormat_RGB5A1:
        out.resize(pixels * 2);
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* p = in + i * 4;
            // Five bits for each colour and one for alpha in the lowest bit. Alpha is cut at half:
            // 127 becomes 0 and 128 becomes 1, so soft edges turn hard in this format.
            put16(i,
                  static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 3) << 6) | ((p[2] >> 3) << 1) | (p[3] >> 7)));
        }
        break;
    case kCCTexture2DPixelFormat_A8:
        out.resize(pixels);
        for (size_t i = 0; i < pixels; ++i) {
            // Keeps alpha alone; the colour of the image is lost.
            out[i] = in[i * 4 + 3];
        }
        break;
    case kCCTexture2DPixelFormat_RGB888:
        // Uploads take three bytes a pixel whether or not the image has alpha:
        // uploading the four-byte pixels as they are would read past the rows.
        (void)hasAlpha;
        out.resize(pixels * 3);
        for (size_t i = 0; i < pixels; ++i) {
            std::memcpy(out.data() + i * 3, in + i * 4, 3);
        }
        break;
    default: break;
    }
    return out;
}

} // namespace

// A name of 0 means that no GL texture is held; the destructor and the init methods test for it
// before deleting.
CCTexture2D::CCTexture2D()
    : m_ePixelFormat(kCCTexture2DPixelFormat_Default), m_uPixelsWide(0), m_uPixelsHigh(0), m_uName(0), m_fMaxS(0),
      m_fMaxT(0), m_bHasPremultipliedAlpha(false), m_bHasMipmaps(false), m_bOpaque(false), m_pShaderProgram(nullptr) {}

CCTexture2D::~CCTexture2D() {
    CC_SAFE_RELEASE(m_pShaderProgram);
    if (m_uName) {
        ccGLDeleteTexture(m_uName);
    }
}

bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const CCSize& contentSize) {
    const FormatInfo* info = formatInfo(pixelFormat);
    bool uploadable = info != nullptr && info->format != 0;
    CCAssert(uploadable, "NSInternalInconsistencyException");

    // The table lists 32 bits for RGB888, which is what bitsPerPixelForFormat reports, but the
    // rows uploaded here hold three bytes a pixel. The row length must follow the real data or the
    // alignment chosen from it would be wrong.
    unsigned int bitsPerPixel = pixelFormat == kCCTexture2DPixelFormat_RGB888 ? 24 : info->bitsPerPixel;
    // Multiplied in 64 bits, since a width times the bits per pixel could overflow 32 bits before
    // the division brings it down to bytes.
    unsigned int bytesPerRow = static_cast<unsigned int>(static_cast<uint64_t>(pixelsWide) * bitsPerPixel / 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(bytesPerRow));

    // The cache's reload re-initialises textures in place: the GL texture held
    // before would otherwise be lost to the GPU until the process ends.
    if (m_uName) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    glGenTextures(1, &m_uName);
    // The parameters and the upload below act on whichever texture is bound, so the new name has
    // to be bound first.
    ccGLBindTexture2D(m_uName);

    // GL's default minifying filter expects mipmaps, and with level 0 alone the texture would be
    // incomplete and sample as black. Clamping to the edge is likewise what ES 2.0 demands of
    // sides that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // ES 2.0 requires the internal format to equal the format of the data, so the table's value is
    // passed for both.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info->format), static_cast<GLsizei>(pixelsWide),
                 static_cast<GLsizei>(pixelsHigh), 0, info->format, info->type, data);

    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = pixelFormat;
    // The share of the texture that holds content: 100 pixels of content in a texture 128 wide
    // give 0.78125. A zero side gives 0 instead of dividing by zero.
    m_fMaxS = pixelsWide ? contentSize.width / static_cast<float>(pixelsWide) : 0;
    m_fMaxT = pixelsHigh ? contentSize.height / static_cast<float>(pixelsHigh) : 0;
    // Raw pixels say nothing about these properties, so values left from an earlier initialisation
    // are cleared. A caller that knows better, such as initWithImage, must set them after this
    // method returns.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;
    m_bOpaque = false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTexture"));
    return true;
}

bool CCTexture2D::initWithImage(CCImage* uiImage) {
    if (uiImage == nullptr) {
        CCLog("engine: CCTexture2D. Can't create Texture. UIImage is nil");
        return false;
    }
    unsigned int width = uiImage->getWidth();
    unsigned int height = uiImage->getHeight();
    auto maxTextureSize = static_cast<unsigned int>(ccMaxTextureSize());
    // Checked before any conversion, so an oversized image costs no memory and leaves the texture
    // already held untouched.
    if (width > maxTextureSize || height > maxTextureSize) {
        CCLog("engine: WARNING: Image (%u x %u) is bigger than the supported %u x %u", width, height, maxTextureSize,
              maxTextureSize);
        return false;
    }
    if (uiImage->getData() == nullptr || width == 0 || height == 0) {
        CCLog("engine: CCTexture2D. Can't create Texture. UIImage is nil");
        return false;
    }

    CCTexture2DPixelFormat format;
    if (uiImage->hasAlpha()) {
        format = g_defaultAlphaPixelFormat;
    } else {
        // Images without alpha ignore the default alpha format; their own depth decides, with
        // fewer than 8 bits a component going to RGB565.
        format = uiImage->getBitsPerComponent() >= 8 ? kCCTexture2DPixelFormat_RGB888 : kCCTexture2DPixelFormat_RGB565;
    }

    CCSize size(static_cast<float>(width), static_cast<float>(height));
    std::vector<uint8_t> converted =
        convertPixels(uiImage->getData(), static_cast<size_t>(width) * height, format, uiImage->hasAlpha());
    // An empty result means that no conversion was made, as for RGBA8888, and the image's own
    // buffer is uploaded without a copy. The vector must live until initWithData returns.
    const void* pixels = converted.empty() ? static_cast<const void*>(uiImage->getData()) : converted.data();
    if (!initWithData(pixels, format, width, height, size)) {
        return false;
    }
    // Set after initWithData, which clears both flags; set earlier, they would be lost.
    m_bHasPremultipliedAlpha = uiImage->isPremultipliedAlpha();
    // Full alpha stays full in every upload format, so the decoded pixels tell.
    m_bOpaque = !uiImage->hasAlpha() || allOpaque(uiImage->getData(), static_cast<size_t>(width) * height);
    return true;
}

bool CCTexture2D::initWithString(const char* text, const char* fontName, float fontSize) {
    return initWithString(text, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop);
}

bool CCTexture2D::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                 CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    ccFontDefinition definition;
    definition.m_fontName = fontName ? fontName : "";
    definition.m_fontSize = ccSaturatingInt(fontSize);
    definition.m_dimensions = dimensions;
    definition.m_alignment = hAlignment;
    definition.m_vertAlignment = vAlignment;
    definition.m_fontFillColor = ccWHITE;
    definition.m_shadow.m_shadowEnabled = false;
    definition.m_stroke.m_strokeEnabled = false;
    return initWithString(text, &definition);
}

bool CCTexture2D::initWithString(const char* text, ccFontDefinition* textDefinition) {
    if (textDefinition == nullptr) {
        return false;
    }
    // The alignment is built from two parts: the vertical one in the high four bits and the
    // horizontal one in the low four. Top and centre give 0x10 | 0x3 = 0x13.
    int vertical;
    switch (textDefinition->m_vertAlignment) {
    case kCCVerticalTextAlignmentTop: vertical = 0x10; break;
    case kCCVerticalTextAlignmentCenter: vertical = 0x30; break;
    case kCCVerticalTextAlignmentBottom: vertical = 0x20; break;
    default: CCAssert(false, "Not supported alignment format!");
    }
    int horizontal;
    switch (textDefinition->m_alignment) {
    case kCCTextAlignmentCenter: horizontal = 0x3; break;
    case kCCTextAlignmentLeft: horizontal = 0x1; break;
    default: horizontal = 0x2; break;
    }
    auto align = static_cast<CCImage::ETextAlign>(vertical | horizontal);

    bool shadow = textDefinition->m_shadow.m_shadowEnabled;
    // With the effect switched off its values are passed as zeros, so whatever the definition
    // still holds there is not handed on. The stroke below works the same way.
    float shadowDX = shadow ? textDefinition->m_shadow.m_shadowOffset.width : 0;
    float shadowDY = shadow ? textDefinition->m_shadow.m_shadowOffset.height : 0;
    float shadowBlur = shadow ? textDefinition->m_shadow.m_shadowBlur : 0;
    float shadowOpacity = shadow ? textDefinition->m_shadow.m_shadowOpacity : 0;

    bool stroke = textDefinition->m_stroke.m_strokeEnabled;
    // Colour bytes become fractions from 0 to 1: 51 gives 0.2.
    float strokeR = stroke ? textDefinition->m_stroke.m_strokeColor.r / 255.0f : 0;
    float strokeG = stroke ? textDefinition->m_stroke.m_strokeColor.g / 255.0f : 0;
    float strokeB = stroke ? textDefinition->m_stroke.m_strokeColor.b / 255.0f : 0;
    float strokeSize = stroke ? textDefinition->m_stroke.m_strokeSize : 0;

    auto* image = new CCImage();
    bool ok = image->initWithStringShadowStroke(
        text, ccSaturatingInt(textDefinition->m_dimensions.width), ccSaturatingInt(textDefinition->m_dimensions.height),
        align, textDefinition->m_fontName.c_str(), textDefinition->m_fontSize,
        textDefinition->m_fontFillColor.r / 255.0f, textDefinition->m_fontFillColor.g / 255.0f,
        textDefinition->m_fontFillColor.b / 255.0f, shadow, shadowDX, shadowDY, shadowOpacity, shadowBlur, stroke,
        strokeR, strokeG, strokeB, strokeSize);
    if (ok) {
        ok = initWithImage(image);
    }
    // Balances the new above whether or not rendering and upload worked. The pixels are in GL by
    // then, so the image is no longer needed.
    image->release();
    return ok;
}

bool CCTexture2D::initWithPVRFile(const char* file) {
    auto* pvr = new CCTexturePVR();
    // A failed load has released the loader already.
    if (!pvr->initWithContentsOfFile(file)) {
        CCLog("engine: Couldn't load PVR image %s", file ? file : "");
        return false;
    }
    // Re-initialising must not leak the GL texture held before.
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
    }
    // Must come before the release below: the GL name now belongs to this texture and has to
    // outlive the loader.
    pvr->setRetainName(true);
    m_uName = pvr->getName();
    m_fMaxS = 1.0f;
    m_fMaxT = 1.0f;
    m_uPixelsWide = pvr->getWidth();
    m_uPixelsHigh = pvr->getHeight();
    m_tContentSize = CCSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
    m_bHasPremultipliedAlpha = g_PVRHaveAlphaPremultiplied;
    m_ePixelFormat = pvr->getFormat();
    // A single level counts as no mipmaps, so that the filter setters do not pick a mipmap filter
    // for it.
    m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    pvr->release();
    return true;
}

bool CCTexture2D::initWithETCFile(const char* file) {
    auto* etc = new CCTextureETC();
    bool ok = etc->initWithFile(file);
    if (!ok) {
        CCLog("engine: Couldn't load ETC image %s", file ? file : "");
    }
    // Released on failure as well, unlike the PVR loader, which has already released itself by
    // then.
    etc->release();
    return ok;
}

void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    g_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

void CCTexture2D::drawAtPoint(const CCPoint& point) {
    // Gives back the content width in pixels: 128 * 0.78125 = 100. The unused border of the
    // texture is therefore not drawn.
    GLfloat width = static_cast<GLfloat>(m_uPixelsWide) * m_fMaxS;
    GLfloat height = static_cast<GLfloat>(m_uPixelsHigh) * m_fMaxT;
    drawInRect(CCRect(point.x, point.y, width, height));
}

void CCTexture2D::drawInRect(const CCRect& rect) {
    if (m_pShaderProgram == nullptr) {
        return;
    }
    // In the same corner order as the vertices: bottom left, bottom right, top left, top right.
    // The first pixel row lies at t = 0, so the bottom corners take m_fMaxT and the image stands
    // upright. Change one array only together with the other.
    GLfloat coordinates[] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};
    GLfloat left = rect.origin.x;
    GLfloat bottom = rect.origin.y;
    GLfloat right = rect.origin.x + rect.size.width;
    GLfloat top = rect.origin.y + rect.size.height;
    GLfloat vertices[] = {left, bottom, right, bottom, left, top, right, top};

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    // Uniforms are set on the program in use, so this has to come before setUniformsForBuiltins.
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLBindTexture2D(m_uName);
    // With a buffer bound, GL would take the two pointers below as offsets into it rather than as
    // addresses of the local arrays. The arrays are read during glDrawArrays, so they need not
    // outlive this call.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CCTexture2D::generateMipmap() {
    CCAssert(isPowerOfTwo(m_uPixelsWide) && isPowerOfTwo(m_uPixelsHigh), "Mipmap texture only works in POT textures");
    ccGLBindTexture2D(m_uName);
    glGenerateMipmap(GL_TEXTURE_2D);
    // The minifying filter is not changed here. After initWithData it is still GL_LINEAR, so the
    // new levels come into use when a filter that reads mipmaps is set, for instance by
    // setAntiAliasTexParameters.
    m_bHasMipmaps = true;
}

void CCTexture2D::setTexParameters(ccTexParams* texParams) {
    if (texParams == nullptr) {
        return;
    }
    // Each side is judged with its own wrap mode: a texture of 100 x 128 may repeat vertically but
    // must clamp horizontally. ES 2.0 treats a repeating side that is not a power of two as
    // incomplete and samples black.
    bool ok = (isPowerOfTwo(m_uPixelsWide) || texParams->wrapS == GL_CLAMP_TO_EDGE) &&
              (isPowerOfTwo(m_uPixelsHigh) || texParams->wrapT == GL_CLAMP_TO_EDGE);
    CCAssert(ok, "GL_CLAMP_TO_EDGE should be used in NPOT dimensions");
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams->minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams->magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams->wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams->wrapT));
}

void CCTexture2D::setAliasTexParameters() {
    ccGLBindTexture2D(m_uName);
    // The choice depends on the flag at the time of the call, so call this again after
    // generateMipmap. Magnification has no mipmap modes, which is why the next line needs no
    // choice.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void CCTexture2D::setAntiAliasTexParameters() {
    ccGLBindTexture2D(m_uName);
    // Blends texels within the nearest mipmap level, but not between two levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

const char* CCTexture2D::stringForFormat() {
    const FormatInfo* info = formatInfo(m_ePixelFormat);
    CCAssert(info != nullptr, "unrecognized pixel format");
    return info ? info->name : nullptr;
}

unsigned int CCTexture2D::bitsPerPixelForFormat() { return bitsPerPixelForFormat(m_ePixelFormat); }

unsigned int CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat format) {
    const FormatInfo* info = formatInfo(format);
    CCAssert(info != nullptr, "unrecognized pixel format");
    return info ? info->bitsPerPixel : 0;
}

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format) { g_defaultAlphaPixelFormat = format; }

CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat() { return g_defaultAlphaPixelFormat; }

CCSize CCTexture2D::getContentSize() {
    float scale = ccContentScaleFactor();
    // The stored size stays in pixels and the factor is read on each call, so a change of scale
    // shows at once.
    return CCSize(m_tContentSize.width / scale, m_tContentSize.height / scale);
}

void CCTexture2D::setShaderProgram(CCGLProgram* program) {
    // Retained first because the same program may be passed again: releasing it first could
    // destroy it when this texture holds the last reference. Null is accepted, and drawInRect then
    // draws nothing.
    CC_SAFE_RETAIN(program);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = program;
}

} // namespace engine
