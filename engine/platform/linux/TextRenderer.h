// Text into bitmaps with FreeType and fontconfig: font lookup (a bundle font
// file first, then an installed family, the default family last), per-glyph
// fallback to an installed font that has the character (CJK comes from the
// droid fallback font), line breaking with ICU, and rasterising with fill,
// stroke and shadow. CCImage's text rendering lays out and draws through it.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::text {

// One laid-out line: its glyphs' text (UTF-8) and its width in pixels
// without trailing white space.
struct Line {
    std::u32string text;
    float width = 0;
};

struct Layout {
    std::vector<Line> lines;
    float lineHeight = 0;
    float ascender = 0;
    // Widest line and the sum of the line heights, both rounded up.
    float width = 0;
    float height = 0;
};

struct Style {
    float fillR = 1, fillG = 1, fillB = 1;
    bool stroke = false;
    float strokeR = 0, strokeG = 0, strokeB = 0;
    float strokeSize = 0;
    bool shadow = false;
    float shadowDX = 0, shadowDY = 0, shadowBlur = 0;
};

class Font;

// The font for a name at a pixel size; null when none can be found.
Font* findFont(const std::string& name, int pixelSize);
// The file behind the primary face, and the one that draws a character.
std::string fontFile(Font* font);
std::string fontFileForCharacter(Font* font, char32_t c);

// Splits at "\n", then wraps each paragraph by words within boxWidth (a long
// word breaks between characters); with boxHeight above 0 a paragraph keeps
// only the lines that fit it (at least one).
Layout layoutText(Font* font, const std::string& utf8, float boxWidth, float boxHeight);

// Draws the lines into a premultiplied RGBA bitmap (width x height, rows from
// the top): the rectangle (x, y, w, h) in pixels from the top-left, each line
// aligned within it (1 left, 2 right, 3 centred).
void drawText(Font* font, const Layout& layout, const Style& style, int horizontalAlign, float x, float y, float w,
              float h, int width, int height, std::vector<uint8_t>& rgba);

} // namespace engine::text
