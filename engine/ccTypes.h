// The render value records: colours, vertices, the textured-quad and grid-tile
// records that vertex buffers are built from, blend and texture parameters,
// the Bezier path configuration and the font definition.
//
// The vertex and quad records go to GL as they stand (strides and attribute
// offsets are taken from them), so their layouts are fixed and checked below.
#pragma once

#include "cocoa/CCGeometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

struct _ccColor3B {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};
using ccColor3B = _ccColor3B;

inline constexpr ccColor3B ccc3(uint8_t r, uint8_t g, uint8_t b) { return ccColor3B{r, g, b}; }

inline constexpr ccColor3B ccWHITE = {255, 255, 255};
inline constexpr ccColor3B ccBLACK = {0, 0, 0};
inline constexpr ccColor3B ccRED = {255, 0, 0};
inline constexpr ccColor3B ccBLUE = {0, 0, 255};
inline constexpr ccColor3B ccGRAY = {166, 166, 166};

struct _ccColor4B {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
using ccColor4B = _ccColor4B;

inline constexpr ccColor4B ccc4(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return ccColor4B{r, g, b, a}; }

struct _ccColor4F {
    float r;
    float g;
    float b;
    float a;
};
using ccColor4F = _ccColor4F;

inline constexpr ccColor4F ccc4f(float r, float g, float b, float a) { return ccColor4F{r, g, b, a}; }

// Each channel times 255, truncated (0.999 gives 254). Channels outside 0..1
// (and NaN) are held to the byte range instead of overflowing the conversion.
inline uint8_t ccColorByteFromFloat(float channel) {
    const float scaled = channel * 255;
    if (!(scaled > 0)) {
        return 0;
    }
    return scaled >= 255 ? 255 : static_cast<uint8_t>(scaled);
}

inline ccColor4B ccc4BFromccc4F(ccColor4F c) {
    return ccColor4B{ccColorByteFromFloat(c.r), ccColorByteFromFloat(c.g), ccColorByteFromFloat(c.b),
                     ccColorByteFromFloat(c.a)};
}

struct _ccVertex2F {
    float x;
    float y;
};
using ccVertex2F = _ccVertex2F;

inline constexpr ccVertex2F vertex2(float x, float y) { return ccVertex2F{x, y}; }

struct _ccVertex3F {
    float x;
    float y;
    float z;
};
using ccVertex3F = _ccVertex3F;

inline constexpr ccVertex3F vertex3(float x, float y, float z) { return ccVertex3F{x, y, z}; }

struct _ccTex2F {
    float u;
    float v;
};
using ccTex2F = _ccTex2F;

inline constexpr ccTex2F tex2(float u, float v) { return ccTex2F{u, v}; }

struct _ccV2F_C4B_T2F {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};
using ccV2F_C4B_T2F = _ccV2F_C4B_T2F;

struct _ccV2F_C4B_T2F_Triangle {
    ccV2F_C4B_T2F a;
    ccV2F_C4B_T2F b;
    ccV2F_C4B_T2F c;
};
using ccV2F_C4B_T2F_Triangle = _ccV2F_C4B_T2F_Triangle;

struct _ccV3F_C4B_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};
using ccV3F_C4B_T2F = _ccV3F_C4B_T2F;

// Corners top-left, bottom-left, top-right, bottom-right.
struct _ccV3F_C4B_T2F_Quad {
    ccV3F_C4B_T2F tl;
    ccV3F_C4B_T2F bl;
    ccV3F_C4B_T2F tr;
    ccV3F_C4B_T2F br;
};
using ccV3F_C4B_T2F_Quad = _ccV3F_C4B_T2F_Quad;

// A grid tile; corners bottom-left, bottom-right, top-left, top-right.
struct _ccQuad3 {
    ccVertex3F bl;
    ccVertex3F br;
    ccVertex3F tl;
    ccVertex3F tr;
};
using ccQuad3 = _ccQuad3;

// GL enumerations for glBlendFunc.
struct _ccBlendFunc {
    uint32_t src;
    uint32_t dst;
};
using ccBlendFunc = _ccBlendFunc;

// GL enumerations, passed to glTexParameteri in this order.
struct _ccTexParams {
    uint32_t minFilter;
    uint32_t magFilter;
    uint32_t wrapS;
    uint32_t wrapT;
};
using ccTexParams = _ccTexParams;

// A cubic Bezier path: the end position and two control points.
struct _ccBezierConfig {
    CCPoint endPosition;
    CCPoint controlPoint_1;
    CCPoint controlPoint_2;
};
using ccBezierConfig = _ccBezierConfig;

enum CCTextAlignment {
    kCCTextAlignmentLeft = 0,
    kCCTextAlignmentCenter = 1,
    kCCTextAlignmentRight = 2,
};

enum CCVerticalTextAlignment {
    kCCVerticalTextAlignmentTop = 0,
    kCCVerticalTextAlignmentCenter = 1,
    kCCVerticalTextAlignmentBottom = 2,
};

struct _ccFontShadow {
    bool m_shadowEnabled = false;
    CCSize m_shadowOffset;
    float m_shadowBlur = 0;
    float m_shadowOpacity = 0;
};
using ccFontShadow = _ccFontShadow;

struct _ccFontStroke {
    bool m_strokeEnabled = false;
    ccColor3B m_strokeColor = ccBLACK;
    float m_strokeSize = 0;
};
using ccFontStroke = _ccFontStroke;

// Dimensions (0, 0) mean no box: the text takes its natural size. Whoever
// fills a definition sets the font size, the shadow's blur and opacity and the
// stroke's colour and size.
struct _ccFontDefinition {
    std::string m_fontName;
    int m_fontSize = 0;
    CCTextAlignment m_alignment = kCCTextAlignmentCenter;
    CCVerticalTextAlignment m_vertAlignment = kCCVerticalTextAlignmentTop;
    CCSize m_dimensions;
    ccColor3B m_fontFillColor = ccWHITE;
    ccFontShadow m_shadow;
    ccFontStroke m_stroke;
};
using ccFontDefinition = _ccFontDefinition;

// Layouts that GL strides and attribute offsets depend on.
static_assert(sizeof(ccColor3B) == 3 && sizeof(ccColor4B) == 4 && sizeof(ccColor4F) == 16);
static_assert(sizeof(ccVertex2F) == 8 && sizeof(ccVertex3F) == 12 && sizeof(ccTex2F) == 8);
static_assert(sizeof(ccV2F_C4B_T2F) == 20 && sizeof(ccV2F_C4B_T2F_Triangle) == 60);
static_assert(offsetof(ccV2F_C4B_T2F, colors) == 8 && offsetof(ccV2F_C4B_T2F, texCoords) == 12);
static_assert(sizeof(ccV3F_C4B_T2F) == 24);
static_assert(offsetof(ccV3F_C4B_T2F, vertices) == 0 && offsetof(ccV3F_C4B_T2F, colors) == 12 &&
              offsetof(ccV3F_C4B_T2F, texCoords) == 16);
static_assert(sizeof(ccV3F_C4B_T2F_Quad) == 96 && offsetof(ccV3F_C4B_T2F_Quad, tl) == 0 &&
              offsetof(ccV3F_C4B_T2F_Quad, bl) == 24 && offsetof(ccV3F_C4B_T2F_Quad, tr) == 48 &&
              offsetof(ccV3F_C4B_T2F_Quad, br) == 72);
static_assert(sizeof(ccQuad3) == 48 && offsetof(ccQuad3, bl) == 0 && offsetof(ccQuad3, br) == 12 &&
              offsetof(ccQuad3, tl) == 24 && offsetof(ccQuad3, tr) == 36);
static_assert(sizeof(ccBlendFunc) == 8 && sizeof(ccTexParams) == 16);
static_assert(sizeof(CCPoint) == 8 && sizeof(CCSize) == 8 && sizeof(CCRect) == 16);
static_assert(std::is_trivially_copyable_v<ccV3F_C4B_T2F_Quad> && std::is_trivially_copyable_v<ccQuad3> &&
              std::is_trivially_copyable_v<CCPoint>);

} // namespace engine
