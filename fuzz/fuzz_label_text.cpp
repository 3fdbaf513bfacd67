// Fuzz target: a label's text as game data or a script gives it, rendered
// into its bitmap (shaped, wrapped, aligned, drawn) and cut to a panel's
// lines. The first six bytes give the box's width (times 2) and height, the
// alignment, the pixel size, the panel's line count and the shadow (bit 0)
// and stroke (bit 1); the rest is the text. The cut text must lay out again
// within its line count.
#include "FuzzSupport.h"

#include "platform/CCImage.h"
#include "platform/linux/TextRenderer.h"

#include <string>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    constexpr size_t kHeader = 6;
    if (size < kHeader) {
        return 0;
    }
    const int width = data[0] * 2;
    const int height = data[1];
    const int align = ((data[2] >> 4) % 3 + 1) << 4 | ((data[2] & 0x0F) % 3 + 1);
    const int pixelSize = data[3] % 48 + 1;
    const size_t maxLines = data[4] % 8;
    const bool shadow = (data[5] & 1) != 0;
    const bool stroke = (data[5] & 2) != 0;
    const std::string text(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
    const char* const font = "DejaVu Sans";

    CCImage image;
    if (image.initWithStringShadowStroke(text.c_str(), width, height, static_cast<CCImage::ETextAlign>(align), font,
                                         pixelSize, 1, 1, 1, shadow, 2.5f, -1.5f, 1, 2, stroke, 1, 0, 0, 1.5f)) {
        fuzz::require(image.getData() != nullptr && image.getWidth() > 0 && image.getHeight() > 0);
        fuzz::require(image.getWidth() <= CCImage::maxDimension() && image.getHeight() <= CCImage::maxDimension());
    }

    text::Font* face = text::findFont(font, pixelSize);
    if (face != nullptr && width > 0) {
        bool cut = false;
        const std::string fitted = text::fitText(face, text, static_cast<float>(width), maxLines, &cut);
        const text::Layout layout = text::layoutText(face, fitted, static_cast<float>(width), 0);
        fuzz::require(maxLines == 0 ? fitted.empty() : layout.lines.size() <= maxLines);
    }
    return 0;
}
