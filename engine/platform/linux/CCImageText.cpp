// CCImage's text rendering: measuring, the box and paddings, and where the
// text rectangle lies in the bitmap, drawn through the FreeType renderer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CCCommon.h"
#include "platform/CCImage.h"
#include "platform/linux/TextRenderer.h"

namespace engine {

namespace {

// The first letters of a text for a log line: at most 24 characters on one
// line, whole UTF-8 sequences only, with "..." where the text goes on.
std::string firstLetters(const char* text) {
    constexpr size_t kLetters = 24;
    std::string out;
    size_t letters = 0;
    const char* p = text;
    for (; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        const bool starts = (byte & 0xC0) != 0x80;
        if (starts && letters == kLetters) {
            break;
        }
        letters += starts;
        out += byte < 0x20 ? ' ' : *p;
    }
    if (*p != '\0') {
        out += "...";
    }
    return out;
}

uint32_t pixelsOf(float side) { return side >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(side); }

} // namespace

bool CCImage::initWithStringShadowStroke(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                                         const char* pFontName, int nSize, float textTintR, float textTintG,
                                         float textTintB, bool shadow, float shadowOffsetX, float shadowOffsetY,
                                         float shadowOpacity, float shadowBlur, bool stroke, float strokeR,
                                         float strokeG, float strokeB, float strokeSize) {
    (void)shadowOpacity; // the shadow keeps the default shadow colour
    if (pText == nullptr) {
        return false;
    }
    text::Font* font = text::findFont(pFontName ? pFontName : "", nSize);
    if (font == nullptr) {
        return false;
    }

    // Unconstrained sides measure within 2^31 pixels.
    constexpr float kUnbounded = 2147483648.0f;
    float boxWidth = nWidth > 0 ? static_cast<float>(nWidth) : kUnbounded;
    float boxHeight = nHeight > 0 ? static_cast<float>(nHeight) : 0;
    text::Layout layout = text::layoutText(font, pText, boxWidth, boxHeight);

    int startRow = 0;
    if (static_cast<float>(nHeight) > layout.height) {
        int vertical = (static_cast<int>(eAlignMask) >> 4) & 0x0F;
        float free = static_cast<float>(nHeight) - layout.height;
        if (vertical == 1) {
            startRow = 0;
        } else if (vertical == 3) {
            startRow = static_cast<int>(free / 2);
        } else {
            startRow = static_cast<int>(free);
        }
    }

    float bitmapWidth = layout.width;
    float bitmapHeight = layout.height;
    if (nWidth > 0 && static_cast<float>(nWidth) > bitmapWidth) {
        bitmapWidth = static_cast<float>(nWidth);
    }
    if (nHeight > 0 && static_cast<float>(nHeight) > bitmapHeight) {
        bitmapHeight = static_cast<float>(nHeight);
    }

    float horizontalPadding = 0;
    float verticalPadding = 0;
    if (stroke) {
        horizontalPadding = verticalPadding = std::ceil(strokeSize);
    }
    if (shadow) {
        horizontalPadding = std::max(horizontalPadding, std::fabs(std::trunc(shadowOffsetX)));
        verticalPadding = std::max(verticalPadding, std::fabs(std::trunc(shadowOffsetY)));
    }
    bitmapWidth += horizontalPadding;
    bitmapHeight += verticalPadding;

    // The box and the text come from scripts and game data: a bitmap past
    // the largest image size is refused before anything is allocated, and
    // said once a render, since the label then shows nothing.
    if (!(bitmapWidth >= 0 && bitmapHeight >= 0)) {
        return false;
    }
    if (bitmapWidth > static_cast<float>(maxDimension()) || bitmapHeight > static_cast<float>(maxDimension())) {
        refuseDimensions(pixelsOf(bitmapWidth), pixelsOf(bitmapHeight));
        CCLog("CCLabelTTF: the text \"%s\" at %d px: %s; the label is empty", firstLetters(pText).c_str(), nSize,
              m_refusal.c_str());
        return false;
    }
    int width = static_cast<int>(bitmapWidth);
    int height = static_cast<int>(bitmapHeight);
    if (width <= 0 || height <= 0) {
        return false;
    }

    text::Style style;
    style.fillR = textTintR;
    style.fillG = textTintG;
    style.fillB = textTintB;
    style.stroke = stroke;
    style.strokeR = strokeR;
    style.strokeG = strokeG;
    style.strokeB = strokeB;
    style.strokeSize = strokeSize;
    style.shadow = shadow;
    style.shadowDX = shadowOffsetX;
    style.shadowDY = shadowOffsetY;
    style.shadowBlur = shadowBlur;

    int horizontal = static_cast<int>(eAlignMask) & 0x0F;
    int align = horizontal == 2 ? 2 : (horizontal == 3 ? 3 : 1);

    // The rectangle as the flipped surface sees it, rows counted from the
    // top: its origin row lies verticalPadding below the top edge.
    float rectX = shadow && shadowOffsetX < 0 ? horizontalPadding : 0;
    float rectY =
        shadow && shadowOffsetY > 0 ? static_cast<float>(startRow) : static_cast<float>(startRow) - verticalPadding;
    float rectW = bitmapWidth - horizontalPadding;
    float rectH = bitmapHeight - verticalPadding;

    std::vector<uint8_t> pixels;
    text::drawText(font, layout, style, align, rectX, rectY + verticalPadding, rectW, rectH, width, height, pixels);

    auto* data = new unsigned char[pixels.size()];
    std::memcpy(data, pixels.data(), pixels.size());
    delete[] m_pData;
    m_pData = data;
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_bHasAlpha = true;
    m_bPreMulti = true;
    m_nBitsPerComponent = 8;
    return true;
}

} // namespace engine
