// Text into bitmaps with FreeType, fontconfig and HarfBuzz: font lookup (a
// bundle font file first, then an installed family, the default family
// last), per-glyph fallback to an installed font that has the character (CJK
// comes from the droid fallback font), glyphs placed by HarfBuzz with the
// font's own advances and its kerning (GPOS and kern tables), as the
// device's text system places them (TextShaper.h), line breaking with ICU,
// and rasterising with fill, stroke and shadow. A layout bounds each run of
// combining marks as Unicode's stream-safe text format does and shapes each
// paragraph once: wrapping, alignment, the text's size and the drawn lines
// all take the advances and the glyphs of that one shaping (a line that
// starts or ends where shaping apart would differ is shaped on its own), so
// the time a text costs grows with its length only. CCImage's text
// rendering lays out and draws through it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FT_FaceRec_; // FreeType's face (FT_Face)

namespace engine::text {

// A glyph as shaping placed it: x from its line's start, y up from the
// baseline, in pixels.
struct PlacedGlyph {
    FT_FaceRec_* face = nullptr;
    unsigned int index = 0;
    float x = 0;
    float y = 0;
};

// One laid-out line: its text as code points (the joiners of the marks'
// bound in place), its width in pixels without trailing white space, and
// the glyphs it is drawn with.
struct Line {
    std::u32string text;
    float width = 0;
    std::vector<PlacedGlyph> glyphs;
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

// The height of one line, in pixels.
float lineHeight(Font* font);

// Bounds the text's runs of combining marks, splits it at "\n", then wraps
// each paragraph by words within boxWidth (a long word breaks between
// clusters); with boxHeight above 0 a paragraph keeps only the lines that
// fit it (at least one); with maxLines above 0 the layout stops after that
// many lines.
Layout layoutText(Font* font, const std::string& utf8, float boxWidth, float boxHeight, size_t maxLines = 0);

// The text as at most maxLines lines wrapped within boxWidth, joined by
// "\n", which layoutText lays out again within maxLines lines: where more
// text would follow, the last line is shortened until it and an ellipsis
// fit the width, cluster by cluster, and ends in the ellipsis (*cut is then
// true).
std::string fitText(Font* font, const std::string& utf8, float boxWidth, size_t maxLines, bool* cut = nullptr);

// Draws the lines into a premultiplied RGBA bitmap (width x height, rows from
// the top): the rectangle (x, y, w, h) in pixels from the top-left, each line
// aligned within it (1 left, 2 right, 3 centred).
void drawText(Font* font, const Layout& layout, const Style& style, int horizontalAlign, float x, float y, float w,
              float h, int width, int height, std::vector<uint8_t>& rgba);

} // namespace engine::text
