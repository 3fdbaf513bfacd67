// Fuzz target: the PowerVR header readers of both versions over the input,
// as the loader tries them. The input is copied into a buffer of exactly its
// size and every byte of every level found is read, so a level reaching past
// the data shows as a heap overflow; PVRTC levels also go through the
// decoder, into a buffer of exactly the level's pixels. No GL is involved.
#include "FuzzSupport.h"

#include "textures/CCTexturePVR.h"
#include "textures/PVRTCDecoder.h"

#include <vector>

using namespace engine;

namespace {

class LevelReader : public CCTexturePVR {
public:
    unsigned int touchLevels() const {
        unsigned int sum = 0;
        for (unsigned int i = 0; i < m_uNumberOfMipmaps; ++i) {
            for (unsigned int j = 0; j < m_asMipmaps[i].len; ++j) {
                sum += m_asMipmaps[i].address[j];
            }
        }
        return sum;
    }

    // Decodes the PVRTC levels as the loader does on a GL without PVRTC.
    void decodeLevels() const {
        if (!m_pPixelFormatInfo->compressed) {
            return;
        }
        uint32_t width = m_uWidth, height = m_uHeight;
        for (unsigned int i = 0; i < m_uNumberOfMipmaps; ++i) {
            // The level's data bounds its pixels: 16 or 32 of them a byte
            // at most, beside the 2 x 2 blocks of the smallest levels.
            fuzz::require(static_cast<uint64_t>(width) * height <= 32ull * m_asMipmaps[i].len);
            std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
            bool decoded = PVRTCDecoder::decode(m_asMipmaps[i].address, m_asMipmaps[i].len, width, height,
                                                m_pPixelFormatInfo->bpp == 2, m_pPixelFormatInfo->alpha, pixels.data());
            bool powersOfTwo = (width & (width - 1)) == 0 && (height & (height - 1)) == 0 && width && height;
            fuzz::require(decoded == powersOfTwo);
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    std::vector<unsigned char> copy(data, data + size);
    auto* reader = new LevelReader();
    auto len = static_cast<unsigned int>(copy.size());
    if (reader->unpackPVRv2Data(copy.data(), len) || reader->unpackPVRv3Data(copy.data(), len)) {
        volatile unsigned int sink = reader->touchLevels();
        (void)sink;
        reader->decodeLevels();
    }
    reader->release();
    return 0;
}
