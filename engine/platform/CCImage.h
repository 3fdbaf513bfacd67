// CCImage: a decoded bitmap between a file (or memory) and a texture. Every
// decoded image is 8-bit RGBA, rows top-down without padding; pictures with
// an alpha channel come out premultiplied, others with alpha bytes of 255.
//
// The file loader prefers the game's scrambled variant of a ".png"/".jpg"
// path (the path followed by "velmo"), unscrambled with a repeating-key XOR;
// the key is the "image.scramble.key" setting.
//
// Dimensions come from outside input: every decoder refuses a picture wider
// or taller than the "image.max_dimension" setting (at most 65,535, so the
// 16-bit size fields never wrap) before allocating its pixels.
#pragma once

#include "cocoa/CCObject.h"

#include <cstdint>
#include <string>

namespace engine {

class CCImage : public CCObject {
public:
    enum EImageFormat {
        kFmtJpg = 0,
        kFmtPng,
        kFmtTiff,
        kFmtWebp,
        kFmtRawData,
        kFmtUnKnown,
    };

    enum ETextAlign {
        kAlignCenter = 0x33,
        kAlignTop = 0x13,
        kAlignTopRight = 0x12,
        kAlignRight = 0x32,
        kAlignBottomRight = 0x22,
        kAlignBottom = 0x23,
        kAlignBottomLeft = 0x21,
        kAlignLeft = 0x31,
        kAlignTopLeft = 0x11,
    };

    CCImage();
    ~CCImage() override;

    // Loads and decodes a file, preferring the scrambled variant. Logs
    // ">>>>>>>>>>>>>>> CCIMAGE FAILED: <path>" when nothing could be decoded,
    // and the reason on the next line.
    bool initWithImageFile(const char* strPath, EImageFormat imageType = kFmtPng);
    // Decodes memory (not taken over). Width, height and bits per component
    // matter only for raw RGBA data, which must hold width * height * 4 bytes.
    bool initWithImageData(void* pData, int nDataLen, EImageFormat eFmt = kFmtUnKnown, int nWidth = 0, int nHeight = 0,
                           int nBitsPerComponent = 8);

    // Renders UTF-8 text into a premultiplied RGBA bitmap: width and height
    // are the box (0: unconstrained), eAlignMask an ETextAlign, colours 0..1.
    // The font name is a bundle font file first, then an installed family;
    // glyphs the font lacks come from a fallback font that has them. False for
    // a null text, no usable font, or a bitmap past the largest image size.
    bool initWithStringShadowStroke(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                                    const char* pFontName, int nSize, float textTintR = 1, float textTintG = 1,
                                    float textTintB = 1, bool shadow = false, float shadowOffsetX = 0,
                                    float shadowOffsetY = 0, float shadowOpacity = 0, float shadowBlur = 0,
                                    bool stroke = false, float strokeR = 1, float strokeG = 1, float strokeB = 1,
                                    float strokeSize = 1);

    // Writes PNG when the path contains ".png", else JPEG; true only when the
    // whole file was written (atomically, through a temporary file).
    bool saveToFile(const char* pszFilePath, bool bIsToRGB = true);

    unsigned char* getData() { return m_pData; }
    int getDataLen() const { return m_nWidth * m_nHeight; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool isPremultipliedAlpha() const { return m_bPreMulti; }

    virtual unsigned short getWidth() { return m_nWidth; }
    virtual unsigned short getHeight() { return m_nHeight; }
    virtual int getBitsPerComponent() { return m_nBitsPerComponent; }

    // The largest width or height any decoder accepts.
    static uint32_t maxDimension();

protected:
    bool _initWithRawData(void* pData, int nDatalen, int nWidth, int nHeight, int nBitsPerComponent, bool bPreMulti);
    bool _initWithWebpData(void* pData, int nDataLen);
    // The platform decoder's part: PNG, JPEG or TIFF recognised from the data.
    bool _initWithData(void* pData, int nDataLen);

    unsigned short m_nWidth;
    unsigned short m_nHeight;
    int m_nBitsPerComponent;
    unsigned char* m_pData;
    bool m_bHasAlpha;
    bool m_bPreMulti;

private:
    // Why the last decode refused its data, for the failure log line.
    void refuseDimensions(uint32_t width, uint32_t height);
    std::string m_refusal;

    CCImage(const CCImage&) = delete;
    CCImage& operator=(const CCImage&) = delete;
};

} // namespace engine
