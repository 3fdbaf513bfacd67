// PowerVR files: the format tables of both header versions, the level walk
// and the upload. Sizes are worked out in 64 bits and saturate, so header
// values near 2^32 cannot wrap into small levels; a level is refused when it
// holds fewer bytes than its upload reads. Where the GL has no PVRTC format
// the PVRTC levels are decoded to RGBA8888 and uploaded as such.
#include "textures/CCTexturePVR.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CCConfiguration.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/zip_support/ZipUtils.h"
#include "shaders/ccGLStateCache.h"
#include "support/ccUtils.h"
#include "textures/PVRTCDecoder.h"

namespace engine {

namespace {

constexpr unsigned int kPvrHeaderSize = 52;
constexpr char gPVRTexIdentifier[4] = {'P', 'V', 'R', '!'};
constexpr uint32_t kPVRv3Version = 0x03525650;
constexpr uint32_t kPVRv2FlippedFlag = 0x10000;

// Version-2 pixel types the reader treats specially.
constexpr uint32_t kPVR2PVRTC2 = 0x18;
constexpr uint32_t kPVR2PVRTC4 = 0x19;
constexpr uint32_t kPVR2BGRA8888 = 0x1A;

// Version-3 pixel formats the reader treats specially.
constexpr uint64_t kPVR3PVRTC2RGB = 0;
constexpr uint64_t kPVR3PVRTC2RGBA = 1;
constexpr uint64_t kPVR3PVRTC4RGB = 2;
constexpr uint64_t kPVR3PVRTC4RGBA = 3;
constexpr uint64_t kPVR3BGRA8888 = 0x0808080861726762ULL;

const ccPVRTexturePixelFormatInfo PVRTableFormats[] = {
    {GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kCCTexture2DPixelFormat_RGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kCCTexture2DPixelFormat_RGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kCCTexture2DPixelFormat_RGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kCCTexture2DPixelFormat_RGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_A8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_I8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, kCCTexture2DPixelFormat_AI88},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0xFFFFFFFF, 0xFFFFFFFF, 2, true, false, kCCTexture2DPixelFormat_PVRTC2},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0xFFFFFFFF, 0xFFFFFFFF, 2, true, true, kCCTexture2DPixelFormat_PVRTC2},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0xFFFFFFFF, 0xFFFFFFFF, 4, true, false, kCCTexture2DPixelFormat_PVRTC4},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0xFFFFFFFF, 0xFFFFFFFF, 4, true, true, kCCTexture2DPixelFormat_PVRTC4},
};

struct V2FormatHash {
    uint32_t pixelType;
    const ccPVRTexturePixelFormatInfo* info;
};

const V2FormatHash v2_pixel_formathash[] = {
    {0x1A, &PVRTableFormats[0]},  {0x12, &PVRTableFormats[1]},  {0x10, &PVRTableFormats[2]},
    {0x11, &PVRTableFormats[3]},  {0x13, &PVRTableFormats[4]},  {0x15, &PVRTableFormats[5]},
    {0x1B, &PVRTableFormats[6]},  {0x16, &PVRTableFormats[7]},  {0x17, &PVRTableFormats[8]},
    {0x18, &PVRTableFormats[10]}, {0x19, &PVRTableFormats[12]},
};

struct V3FormatHash {
    uint64_t pixelFormat;
    const ccPVRTexturePixelFormatInfo* info;
};

const V3FormatHash v3_pixel_formathash[] = {
    {0x0808080861726762ULL, &PVRTableFormats[0]},
    {0x0808080861626772ULL, &PVRTableFormats[1]},
    {0x0404040461626772ULL, &PVRTableFormats[2]},
    {0x0105050561626772ULL, &PVRTableFormats[3]},
    {0x0005060500626772ULL, &PVRTableFormats[4]},
    {0x0008080800626772ULL, &PVRTableFormats[5]},
    {0x0000000800000061ULL, &PVRTableFormats[6]},
    {0x000000080000006CULL, &PVRTableFormats[7]},
    {0x000008080000616CULL, &PVRTableFormats[8]},
    {0, &PVRTableFormats[9]},
    {1, &PVRTableFormats[10]},
    {2, &PVRTableFormats[11]},
    {3, &PVRTableFormats[12]},
};

uint64_t le64(const unsigned char* p) {
    return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}

uint64_t saturatingMultiply(uint64_t a, uint64_t b) {
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) {
        return std::numeric_limits<uint64_t>::max();
    }
    return a * b;
}

// Blocks of width x height pixels, size pixels each; plain pixels are not
// blocks.
struct BlockShape {
    uint32_t width;
    uint32_t height;
    uint32_t size;
    bool compressed;
};

constexpr BlockShape kPVRTC2Blocks{8, 4, 32, true};
constexpr BlockShape kPVRTC4Blocks{4, 4, 16, true};
constexpr BlockShape kPixels{1, 1, 1, false};

// The bytes of one level in the file. Compressed levels are whole blocks, at
// least two each way. Plain levels are their pixels: counting them as at
// least 2 x 2 too would give the narrow small levels of a non-square chain
// (2 x 1, 1 x 1) more bytes than the file holds, so the walk would lose the
// last levels or run past the data.
uint64_t levelSize(uint32_t width, uint32_t height, const BlockShape& blocks, uint32_t bpp) {
    if (!blocks.compressed) {
        return saturatingMultiply(saturatingMultiply(width, height), bpp / 8);
    }
    uint64_t widthBlocks = std::max<uint64_t>(width / blocks.width, 2);
    uint64_t heightBlocks = std::max<uint64_t>(height / blocks.height, 2);
    return saturatingMultiply(saturatingMultiply(widthBlocks, heightBlocks), blocks.size * bpp / 8);
}

// Records one level of the walk. A level cut short by the end of the data is
// refused: the upload reads the whole level from the address.
bool recordLevel(ccPVRMipmap* levels, unsigned int index, unsigned char* address, uint64_t size, uint64_t left) {
    if (left < size) {
        CCLog("WARNING: PVR mipmap level %u is truncated (%llu bytes of %llu)", index,
              static_cast<unsigned long long>(left), static_cast<unsigned long long>(size));
        return false;
    }
    levels[index].address = address;
    levels[index].len = static_cast<unsigned int>(size);
    return true;
}

void bgraUnsupported() { CCLog("engine: TexturePVR. BGRA8888 not supported on this device"); }

} // namespace

CCTexturePVR::CCTexturePVR()
    : m_asMipmaps{}, m_uNumberOfMipmaps(0), m_uWidth(0), m_uHeight(0), m_uName(0), m_bRetainName(false),
      m_eFormat(kCCTexture2DPixelFormat_RGBA8888), m_pPixelFormatInfo(nullptr) {}

CCTexturePVR::~CCTexturePVR() {
    if (m_uName != 0 && !m_bRetainName) {
        ccGLDeleteTexture(m_uName);
    }
}

bool CCTexturePVR::unpackPVRv2Data(unsigned char* data, unsigned int len) {
    m_uNumberOfMipmaps = 0;
    if (data == nullptr || len < kPvrHeaderSize) {
        return false;
    }
    const uint32_t height = le32(data + 4);
    const uint32_t width = le32(data + 8);
    const uint32_t flags = le32(data + 16);
    const uint32_t dataLength = le32(data + 20);
    // In 64 bits: a data length near 2^32 must not wrap past the check.
    if (static_cast<uint64_t>(kPvrHeaderSize) + dataLength > len) {
        return false;
    }
    if (std::memcmp(data + 44, gPVRTexIdentifier, sizeof gPVRTexIdentifier) != 0) {
        return false;
    }

    CCConfiguration* configuration = CCConfiguration::sharedConfiguration();
    if (flags & kPVRv2FlippedFlag) {
        CCLog("engine: WARNING: Image is flipped. Regenerate it using PVRTexTool");
    }
    if (!configuration->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        CCLog("engine: ERROR: Loading an NPOT texture (%dx%d) but is not supported on this device",
              static_cast<int>(width), static_cast<int>(height));
        return false;
    }

    const uint32_t pixelType = flags & 0xFF;
    // Every row, PVRTC too: a GL without it gets the levels decoded.
    const ccPVRTexturePixelFormatInfo* info = nullptr;
    for (size_t i = 0; i < std::size(v2_pixel_formathash); ++i) {
        if (v2_pixel_formathash[i].pixelType == pixelType) {
            info = v2_pixel_formathash[i].info;
            break;
        }
    }
    if (info == nullptr) {
        CCLog("engine: WARNING: Unsupported PVR Pixel Format: 0x%2x. Re-encode it with a OpenGL pixel format "
              "variant",
              pixelType);
        return false;
    }

    m_pPixelFormatInfo = info;
    m_uWidth = width;
    m_uHeight = height;
    m_eFormat = info->ccPixelFormat;

    const BlockShape& blocks = pixelType == kPVR2PVRTC2   ? kPVRTC2Blocks
                               : pixelType == kPVR2PVRTC4 ? kPVRTC4Blocks
                                                          : kPixels;
    uint32_t levelWidth = width;
    uint32_t levelHeight = height;
    uint64_t offset = 0;
    while (offset < dataLength) {
        if (pixelType == kPVR2BGRA8888 && !configuration->supportsBGRA8888()) {
            bgraUnsupported();
            return false;
        }
        if (m_uNumberOfMipmaps >= CC_PVRMIPMAP_MAX - 1) {
            CCLog("TexturePVR: Maximum number of mipmaps reached. Increase the CC_PVRMIPMAP_MAX value");
            return false;
        }
        uint64_t size = levelSize(levelWidth, levelHeight, blocks, info->bpp);
        if (!recordLevel(m_asMipmaps, m_uNumberOfMipmaps, data + kPvrHeaderSize + offset, size, dataLength - offset)) {
            return false;
        }
        offset += m_asMipmaps[m_uNumberOfMipmaps].len;
        ++m_uNumberOfMipmaps;
        levelWidth = std::max<uint32_t>(levelWidth >> 1, 1);
        levelHeight = std::max<uint32_t>(levelHeight >> 1, 1);
    }
    // No image data would give a texture without a GL name that looks loaded.
    if (m_uNumberOfMipmaps == 0) {
        CCLog("WARNING: PVR file holds no image data");
        return false;
    }
    return true;
}

bool CCTexturePVR::unpackPVRv3Data(unsigned char* data, unsigned int len) {
    m_uNumberOfMipmaps = 0;
    if (data == nullptr || len < kPvrHeaderSize) {
        return false;
    }
    if (le32(data) != kPVRv3Version) {
        CCLog("engine: WARNING: pvr file version mismatch");
        return false;
    }
    const uint64_t pixelFormat = le64(data + 8);
    CCConfiguration* configuration = CCConfiguration::sharedConfiguration();
    const ccPVRTexturePixelFormatInfo* info = nullptr;
    for (size_t i = 0; i < std::size(v3_pixel_formathash); ++i) {
        if (v3_pixel_formathash[i].pixelFormat == pixelFormat) {
            info = v3_pixel_formathash[i].info;
            break;
        }
    }
    if (info == nullptr) {
        CCLog("engine: WARNING: unsupported pvr pixelformat: %lx",
              static_cast<unsigned long>(pixelFormat & 0xFFFFFFFF));
        return false;
    }

    m_pPixelFormatInfo = info;
    m_eFormat = info->ccPixelFormat;
    const uint32_t height = le32(data + 24);
    const uint32_t width = le32(data + 28);
    const uint32_t mipmaps = le32(data + 44);
    const uint32_t metadataLength = le32(data + 48);
    m_uWidth = width;
    m_uHeight = height;
    if (mipmaps >= CC_PVRMIPMAP_MAX) {
        CCLog("TexturePVR: Maximum number of mimpaps reached. Increate the CC_PVRMIPMAP_MAX value");
        return false;
    }
    // A header announcing no level would load as a texture without a GL name.
    if (mipmaps == 0) {
        CCLog("WARNING: PVR file holds no image data");
        return false;
    }
    uint64_t offset = static_cast<uint64_t>(kPvrHeaderSize) + metadataLength;
    if (offset > len) {
        return false;
    }

    const BlockShape& blocks = (pixelFormat == kPVR3PVRTC2RGB || pixelFormat == kPVR3PVRTC2RGBA)   ? kPVRTC2Blocks
                               : (pixelFormat == kPVR3PVRTC4RGB || pixelFormat == kPVR3PVRTC4RGBA) ? kPVRTC4Blocks
                                                                                                   : kPixels;
    uint32_t levelWidth = width;
    uint32_t levelHeight = height;
    for (uint32_t i = 0; i < mipmaps; ++i) {
        if (pixelFormat == kPVR3BGRA8888 && !configuration->supportsBGRA8888()) {
            bgraUnsupported();
            return false;
        }
        uint64_t size = levelSize(levelWidth, levelHeight, blocks, info->bpp);
        if (!recordLevel(m_asMipmaps, i, data + offset, size, len - offset)) {
            return false;
        }
        offset += m_asMipmaps[i].len;
        m_uNumberOfMipmaps = i + 1;
        levelWidth = std::max<uint32_t>(levelWidth >> 1, 1);
        levelHeight = std::max<uint32_t>(levelHeight >> 1, 1);
    }
    return true;
}

bool CCTexturePVR::createGLTexture() {
    if (m_uNumberOfMipmaps == 0 || m_pPixelFormatInfo == nullptr) {
        return false;
    }
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_uName);
    // Through the state cache, so that its record of unit 0 stays true.
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    CHECK_GL_ERROR_DEBUG();

    const ccPVRTexturePixelFormatInfo* info = m_pPixelFormatInfo;
    // A GL without PVRTC gets the levels decoded, 32 bits a pixel, within the
    // size every decoded image keeps to.
    const bool decode = info->compressed && !CCConfiguration::sharedConfiguration()->supportsPVRTC();
    std::vector<unsigned char> pixels;
    if (decode) {
        if (m_uWidth > CCImage::maxDimension() || m_uHeight > CCImage::maxDimension()) {
            CCLog("engine: WARNING: PVRTC image %u x %u pixels is over the image.max_dimension setting (%u)", m_uWidth,
                  m_uHeight, CCImage::maxDimension());
            return false;
        }
        pixels.resize(static_cast<size_t>(m_uWidth) * m_uHeight * 4);
    }
    // GL ES takes BGRA pixels only with BGRA as the internal format as well.
    const GLenum internalFormat = info->format == GL_BGRA_EXT ? GL_BGRA_EXT : info->internalFormat;
    uint32_t width = m_uWidth;
    uint32_t height = m_uHeight;
    for (unsigned int i = 0; i < m_uNumberOfMipmaps; ++i) {
        const ccPVRMipmap& level = m_asMipmaps[i];
        if (decode) {
            // PVRTC sides are powers of two; a GL that has the format refuses
            // others as an invalid value, and so does this one.
            if (!PVRTCDecoder::decode(level.address, level.len, width, height, info->bpp == 2, info->alpha,
                                      pixels.data())) {
                CCLog("engine: TexturePVR: Error uploading compressed texture level: %u . glError: 0x%04X", i,
                      GL_INVALID_VALUE);
                return false;
            }
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA, static_cast<GLsizei>(width),
                         static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        } else if (info->compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), info->internalFormat,
                                   static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                                   static_cast<GLsizei>(level.len), level.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(internalFormat),
                         static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, info->format, info->type,
                         level.address);
        }
        if (i > 0 && (width != height || !isPowerOfTwo(width))) {
            CCLog("engine: TexturePVR. WARNING. Mipmap level %u is not squared. Texture won't render "
                  "correctly. "
                  "width=%u != height=%u",
                  i, width, height);
        }
        GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            CCLog("engine: TexturePVR: Error uploading compressed texture level: %u . glError: 0x%04X", i, error);
            return false;
        }
        width = std::max<uint32_t>(width >> 1, 1);
        height = std::max<uint32_t>(height >> 1, 1);
    }
    return true;
}

bool CCTexturePVR::initWithContentsOfFile(const char* path) {
    if (path == nullptr) {
        release();
        return false;
    }
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    // Inflated data comes from malloc, file data from new[].
    unsigned char* data = nullptr;
    bool fromMalloc = true;
    long long length = 0;
    if (lower.find(".ccz") != std::string::npos) {
        length = ZipUtils::ccInflateCCZFile(path, &data);
    } else if (lower.find(".gz") != std::string::npos) {
        length = ZipUtils::ccInflateGZipFile(path, &data);
    } else {
        unsigned long size = 0;
        data = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
        length = static_cast<long long>(size);
        fromMalloc = false;
    }
    auto freeData = [&] {
        if (fromMalloc) {
            std::free(data);
        } else {
            delete[] data;
        }
        data = nullptr;
    };
    if (length < 0 || data == nullptr || length > std::numeric_limits<unsigned int>::max()) {
        freeData();
        release();
        return false;
    }

    m_uNumberOfMipmaps = 0;
    m_uName = 0;
    m_uWidth = 0;
    m_uHeight = 0;
    m_pPixelFormatInfo = nullptr;
    m_bRetainName = false;

    const auto len = static_cast<unsigned int>(length);
    bool ok = (unpackPVRv2Data(data, len) || unpackPVRv3Data(data, len)) && createGLTexture();
    freeData();
    // The levels pointed into the data just freed.
    for (ccPVRMipmap& level : m_asMipmaps) {
        level.address = nullptr;
    }
    if (!ok) {
        release();
        return false;
    }
    return true;
}

} // namespace engine
