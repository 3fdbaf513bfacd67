// CCImage's portable part: file loading with scrambled variants, dispatch of
// memory to the decoders, raw data, WebP and saving.
#include "platform/CCImage.h"

#include "platform/AtomicFile.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/ImageCodecs.h"
#include "platform/RenderRegistration.h"
#include "support/Settings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <webp/decode.h>

namespace engine {

namespace {

// Pictures keep their sizes in 16 bits.
const IntSetting kMaxDimension("image.max_dimension", 8192, 1, 65535);
// Both readers of this value cope with a missing key by treating it as empty. An empty key makes
// initWithImageFile skip the scrambled file, which matters because unscramble divides by the key
// length.
const SecretSetting kScrambleKey("image.scramble.key");

// Unscrambles in place: byte i XOR key byte (i mod key length).
void unscramble(unsigned char* data, unsigned long size, const std::string& key) {
    // XOR undoes itself, so the same pass would also scramble. With a 3-byte key, byte 4 is
    // combined with key byte 1. The caller must pass a non-empty key, since a length of zero would
    // make the remainder undefined.
    const size_t length = key.size();
    for (unsigned long i = 0; i < size; ++i) {
        data[i] ^= static_cast<unsigned char>(key[i % length]);
    }
}

} // namespace

uint32_t CCImage::maxDimension() { return static_cast<uint32_t>(kMaxDimension.value()); }

// Only records the reason; the decoder that calls it must still return false itself.
// initWithImageFile prints the text after its failure line.
void CCImage::refuseDimensions(uint32_t width, uint32_t height) {
    char text[128];
    std::snprintf(text, sizeof text, "%u x %u pixels is over the %s setting (%u)", width, height, kMaxDimension.key(),
                  maxDimension());
    m_refusal = text;
}

CCImage::CCImage()
    : m_nWidth(0), m_nHeight(0), m_nBitsPerComponent(0), m_pData(nullptr), m_bHasAlpha(false), m_bPreMulti(false) {}

CCImage::~CCImage() { delete[] m_pData; }

// The scrambled file replaces the plain one as soon as it can be read: "a.png" is tried as
// "a.pngvelmo" first. If that file then fails to decode, the plain one is not tried, because the
// fallback depends only on buffer still being null.
bool CCImage::initWithImageFile(const char* strPath, EImageFormat eImgFmt) {
    if (!strPath) {
        return false;
    }
    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    std::string path = strPath;
    unsigned long size = 0;
    unsigned char* buffer = nullptr;
    if (path.find(".jpg") != std::string::npos || path.find(".png") != std::string::npos) {
        const std::string key = kScrambleKey.value().value_or("");
        std::string scrambled = fileUtils->fullPathForFilename((path + "velmo").c_str());
        if (!key.empty() && fileUtils->isFileExist(scrambled)) {
            buffer = fileUtils->getFileData(scrambled.c_str(), "rb", &size);
            if (buffer) {
                unscramble(buffer, size, key);
            }
        }
    }
    if (!buffer) {
        std::string full = fileUtils->fullPathForFilename(strPath);
        buffer = fileUtils->getFileData(full.c_str(), "rb", &size);
    }
    bool ok = false;
    // The upper bound is the largest int, so the cast in the call below cannot turn a big file
    // into a negative length.
    if (buffer && size > 0 && size <= 0x7FFFFFFF) {
        ok = initWithImageData(buffer, static_cast<int>(size), eImgFmt, 0, 0, 8);
    } else {
        // The decoders have not run on this path, so the reason has to be set here or the log
        // would show one left by an earlier load.
        m_refusal = buffer ? "the file is empty or too large to read" : "the file cannot be read";
    }
    if (!ok) {
        CCLog(">>>>>>>>>>>>>>> CCIMAGE FAILED: %s", strPath);
        CCLog("image %s: %s", strPath, m_refusal.c_str());
    }
    // The buffer belongs to this method whatever the outcome, as the decoders keep their own
    // pixels and never this pointer.
    delete[] buffer;
    return ok;
}

bool CCImage::initWithImageData(void* pData, int nDataLen, EImageFormat eFmt, int nWidth, int nHeight,
                                int nBitsPerComponent) {
    // Serves as the default reason: a decoder that returns false without saying more leaves it
    // standing, while an oversized picture or an unknown format overwrites it.
    m_refusal = "the image data is corrupt";
    if (!pData || nDataLen <= 0) {
        m_refusal = "there is no image data";
        return false;
    }
    if (eFmt == kFmtRawData) {
        return _initWithRawData(pData, nDataLen, nWidth, nHeight, nBitsPerComponent, false);
    }
    if (eFmt == kFmtWebp) {
        return _initWithWebpData(pData, nDataLen);
    }
    // JPEG, PNG, TIFF and unknown all end here and are told apart by their bytes, so a JPEG passed
    // as kFmtPng still decodes. Raw data and WebP must be named by the caller.
    return _initWithData(pData, nDataLen);
}

bool CCImage::_initWithData(void* pData, int nDataLen) {
    const auto* bytes = static_cast<const unsigned char*>(pData);
    size_t size = static_cast<size_t>(nDataLen);
    imagecodec::Decoded decoded;
    bool ok = false;
    switch (imagecodec::sniff(bytes, size)) {
    case imagecodec::Kind::Png: ok = imagecodec::decodePng(bytes, size, maxDimension(), decoded); break;
    case imagecodec::Kind::Jpeg: ok = imagecodec::decodeJpeg(bytes, size, maxDimension(), decoded); break;
    case imagecodec::Kind::Tiff: ok = imagecodec::decodeTiff(bytes, size, maxDimension(), decoded); break;
    case imagecodec::Kind::Unknown: m_refusal = "not a known image format"; return false;
    }
    if (!ok) {
        if (decoded.overMaxDimension) {
            refuseDimensions(decoded.width, decoded.height);
        }
        return false;
    }
    // The old bitmap is released only once the new one is complete, so a failed decode leaves the
    // previous picture and its size intact. The object takes over decoded.pixels and frees it in
    // the destructor.
    delete[] m_pData;
    m_pData = decoded.pixels;
    m_nWidth = static_cast<unsigned short>(decoded.width);
    m_nHeight = static_cast<unsigned short>(decoded.height);
    m_nBitsPerComponent = 8;
    // True even for a picture without an alpha channel, since the pixels are four bytes wide
    // either way and saveToFile takes its step from this flag. Whether the source had alpha shows
    // in m_bPreMulti.
    m_bHasAlpha = true;
    m_bPreMulti = decoded.hasAlphaChannel;
    return true;
}

bool CCImage::_initWithRawData(void* pData, int nDatalen, int nWidth, int nHeight, int nBitsPerComponent,
                               bool bPreMulti) {
    (void)bPreMulti;
    if (nWidth <= 0 || nHeight <= 0) {
        return false;
    }
    uint32_t limit = maxDimension();
    if (static_cast<uint32_t>(nWidth) > limit || static_cast<uint32_t>(nHeight) > limit) {
        refuseDimensions(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight));
        return false;
    }
    // The data must hold every pixel it claims.
    size_t bytes = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4;
    // A 2 x 2 picture needs 16 bytes: 15 are refused, while 20 are accepted and the last 4
    // ignored.
    if (nDatalen <= 0 || static_cast<size_t>(nDatalen) < bytes) {
        return false;
    }
    auto* copy = new (std::nothrow) unsigned char[bytes];
    if (!copy) {
        return false;
    }
    std::memcpy(copy, pData, bytes);
    delete[] m_pData;
    m_pData = copy;
    m_nBitsPerComponent = nBitsPerComponent;
    m_nWidth = static_cast<unsigned short>(nWidth);
    m_nHeight = static_cast<unsigned short>(nHeight);
    m_bHasAlpha = true;
    return true;
}

bool CCImage::_initWithWebpData(void* pData, int nDataLen) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(pData);
    // Reads just the header, so the size can be checked against the limit before memory is
    // allocated for the pixels.
    if (WebPGetFeatures(bytes, static_cast<size_t>(nDataLen), &config.input) != VP8_STATUS_OK) {
        return false;
    }
    int width = config.input.width;
    int height = config.input.height;
    uint32_t limit = maxDimension();
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (static_cast<uint32_t>(width) > limit || static_cast<uint32_t>(height) > limit) {
        refuseDimensions(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        return false;
    }
    size_t bufferSize = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    auto* pixels = new (std::nothrow) unsigned char[bufferSize];
    if (!pixels) {
        return false;
    }
    // The decoder writes straight into pixels, with rows packed at four bytes a pixel: a width of
    // 100 gives a stride of 400.
    config.output.colorspace = MODE_RGBA;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = bufferSize;
    // Marks the memory as the caller's. WebPFreeDecBuffer then leaves pixels alone, which is why
    // the failure path deletes it separately and the success path can still hand it to m_pData.
    config.output.is_external_memory = 1;
    if (WebPDecode(bytes, static_cast<size_t>(nDataLen), &config) != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        delete[] pixels;
        return false;
    }
    WebPFreeDecBuffer(&config.output);
    delete[] m_pData;
    m_pData = pixels;
    m_nBitsPerComponent = 8;
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_bHasAlpha = true;
    return true;
}

bool CCImage::saveToFile(const char* pszFilePath, bool bIsToRGB) {
    if (!pszFilePath || !m_pData || m_nWidth == 0 || m_nHeight == 0) {
        return false;
    }
    std::string path = pszFilePath;
    bool png = path.find(".png") != std::string::npos;
    const size_t pixels = static_cast<size_t>(m_nWidth) * m_nHeight;
    std::vector<unsigned char> encoded;
    bool ok;
    // Alpha survives only in a PNG saved with bIsToRGB false; the default argument is true, so a
    // plain call writes three channels.
    if (png && m_bHasAlpha && !bIsToRGB) {
        // Written with straight alpha, as a PNG holds it.
        std::vector<unsigned char> rgba(m_pData, m_pData + pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
            unsigned char* p = &rgba[i * 4];
            unsigned a = p[3];
            if (a == 0) {
                // Colour cannot be recovered from zero alpha, and the division below would fail,
                // so the pixel becomes transparent black.
                p[0] = p[1] = p[2] = 0;
            } else if (a != 255) {
                for (int c = 0; c < 3; ++c) {
                    // Adding a / 2 rounds to nearest. Colour 100 at alpha 128 gives (25500 + 64) /
                    // 128 = 199. A colour above its alpha would pass 255, as 200 at alpha 100
                    // gives 510, hence the clamp.
                    unsigned v = (p[c] * 255u + a / 2) / a;
                    p[c] = static_cast<unsigned char>(v > 255 ? 255 : v);
                }
            }
        }
        ok = imagecodec::encodePng(rgba.data(), m_nWidth, m_nHeight, 4, encoded);
    } else {
        // Three bytes a pixel: from RGBA data drop the alpha byte.
        std::vector<unsigned char> rgb(pixels * 3);
        for (size_t i = 0; i < pixels; ++i) {
            std::memcpy(&rgb[i * 3], m_pData + i * (m_bHasAlpha ? 4 : 3), 3);
        }
        ok = png ? imagecodec::encodePng(rgb.data(), m_nWidth, m_nHeight, 3, encoded)
                 : imagecodec::encodeJpeg(rgb.data(), m_nWidth, m_nHeight, 100, encoded);
    }
    // A failed encode stops before the write, so a file already at that path is not touched.
    return ok && ccWriteFileAtomically(path, encoded.data(), encoded.size());
}

// The settings have internal linkage, so they can be registered only from within this source file.
void declareImageSettings() {
    declareSettings({&kMaxDimension});
    declareSettings({&kScrambleKey});
}

} // namespace engine
