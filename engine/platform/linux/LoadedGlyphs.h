// The glyphs of one drawing of text: each loaded once at the font's size,
// with the box of its outline, and its fill rendered once for each fraction
// of a pixel it is placed at (an outline moved by whole pixels renders to
// the same bitmap, only placed that much further). Lives for one drawing.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <map>
#include <tuple>
#include <utility>

namespace engine::text {

class LoadedGlyphs {
public:
    struct Loaded {
        FT_Glyph glyph = nullptr; // null when it cannot be loaded
        bool outline = false;
        FT_BBox box{}; // of the outline, in 64ths of a pixel
    };

    explicit LoadedGlyphs(int pixelSize) : m_size(pixelSize) {}
    LoadedGlyphs(const LoadedGlyphs&) = delete;
    LoadedGlyphs& operator=(const LoadedGlyphs&) = delete;
    ~LoadedGlyphs();

    const Loaded& glyph(FT_Face face, FT_UInt index);

    // Whether a glyph moved by shift and placed at (origin, baseline) may
    // cover a pixel of a width x height bitmap, margin pixels past its
    // outline's box (a glyph of another kind always may).
    static bool reaches(const Loaded& loaded, int origin, int baseline, const FT_Vector& shift, int margin, int width,
                        int height);

    // The glyph rendered with its outline moved by shift, null when it
    // cannot be: the bitmap of the shift's fraction of a pixel, and in up
    // the whole pixels it goes further up (0 for a glyph of another kind,
    // which no shift moves).
    FT_BitmapGlyph rendered(const Loaded& loaded, FT_Face face, FT_UInt index, const FT_Vector& shift, int& up);

private:
    int m_size;
    std::map<std::pair<FT_Face, FT_UInt>, Loaded> m_glyphs;
    std::map<std::tuple<FT_Face, FT_UInt, FT_Pos, FT_Pos>, FT_Glyph> m_rendered;
};

} // namespace engine::text
