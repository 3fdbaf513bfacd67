// Fuzz target: every image decoder (PNG, JPEG, TIFF by content, WebP, raw)
// and the TGA reader over the same bytes.
#include "FuzzSupport.h"

#include "platform/CCImage.h"
#include "platform/image_support/TGAlib.h"

#include <vector>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    if (size == 0 || size > (1u << 24)) {
        return 0;
    }
    std::vector<unsigned char> copy(data, data + size);
    for (CCImage::EImageFormat format : {CCImage::kFmtUnKnown, CCImage::kFmtWebp}) {
        CCImage image;
        if (image.initWithImageData(copy.data(), static_cast<int>(size), format)) {
            // Touch every pixel: the decoder claims they are all there.
            unsigned sum = 0;
            const unsigned char* p = image.getData();
            for (size_t i = 0; i < size_t(image.getWidth()) * image.getHeight() * 4; ++i) {
                sum += p[i];
            }
            (void)sum;
        }
    }
    // Raw data with a size taken from the first bytes.
    if (size >= 2) {
        CCImage raw;
        raw.initWithImageData(copy.data(), static_cast<int>(size), CCImage::kFmtRawData, data[0], data[1], 8);
    }
    sImageTGA* tga = tgaLoadBuffer(copy.data(), size);
    tgaDestroy(tga);
    return 0;
}
