// LoadedGlyphs: FreeType's glyphs and bitmaps, kept for one drawing.
#include "platform/linux/LoadedGlyphs.h"

#include <cmath>

namespace engine::text {

// Keeps two caches: glyph loads by face and index, and rendered makes bitmaps from copies of those
// glyphs, while reaches tests a loaded box without rendering. Both maps own their glyphs and
// release them here, so results must not outlive this object, and the FreeType library must.
// Failures stay cached as null and are not retried.
LoadedGlyphs::~LoadedGlyphs() {
    for (auto& [key, loaded] : m_glyphs) {
        if (loaded.glyph) {
            FT_Done_Glyph(loaded.glyph);
        }
    }
    for (auto& [key, glyph] : m_rendered) {
        if (glyph) {
            FT_Done_Glyph(glyph);
        }
    }
}

const LoadedGlyphs::Loaded& LoadedGlyphs::glyph(FT_Face face, FT_UInt index) {
    auto [found, added] = m_glyphs.try_emplace({face, index});
    Loaded& loaded = found->second;
    if (added) {
        // The size is state of the face, so it is set again before each load.
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_size));
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Get_Glyph(face->glyph, &loaded.glyph) != 0) {
            loaded.glyph = nullptr;
        } else if (loaded.glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            loaded.outline = true;
            FT_Glyph_Get_CBox(loaded.glyph, FT_GLYPH_BBOX_SUBPIXELS, &loaded.box);
        }
    }
    return loaded;
}

bool LoadedGlyphs::reaches(const Loaded& loaded, int origin, int baseline, const FT_Vector& shift, int margin,
                           int width, int height) {
    if (!loaded.outline) {
        return true;
    }
    auto floorPixels = [](FT_Pos v) { return static_cast<int>(std::floor(static_cast<double>(v) / 64.0)); };
    const FT_BBox& box = loaded.box;
    const int left = origin + floorPixels(box.xMin + shift.x) - margin;
    const int right = origin + floorPixels(box.xMax + shift.x) + margin;
    // Bitmap rows grow downwards. With baseline 20, margin 0 and a shifted yMax of 100, the floor
    // is 1 and top is 18, the extra 1 covering the partly filled row.
    const int top = baseline - floorPixels(box.yMax + shift.y) - margin - 1;
    const int bottom = baseline - floorPixels(box.yMin + shift.y) + margin;
    return right >= 0 && left < width && bottom >= 0 && top < height;
}

FT_BitmapGlyph LoadedGlyphs::rendered(const Loaded& loaded, FT_Face face, FT_UInt index, const FT_Vector& shift,
                                      int& up) {
    FT_Vector fraction{0, 0};
    up = 0;
    if (loaded.outline) {
        // Rounds down for negatives too: -10 gives whole -1 and fraction 54, keeping the fraction
        // within 0 to 63.
        const FT_Pos whole = shift.y >= 0 ? shift.y / 64 : -((63 - shift.y) / 64);
        fraction = {shift.x, shift.y - 64 * whole};
        up = static_cast<int>(whole);
    }
    auto [found, added] = m_rendered.try_emplace({face, index, fraction.x, fraction.y}, nullptr);
    if (added) {
        FT_Glyph glyph = nullptr;
        // Transforming works in place, so a copy spares the outline for other fractions.
        if (FT_Glyph_Copy(loaded.glyph, &glyph) == 0) {
            FT_Glyph_Transform(glyph, nullptr, &fraction);
            if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                found->second = glyph;
            } else {
                // FT_Glyph_To_Bitmap frees its source only on success.
                FT_Done_Glyph(glyph);
            }
        }
    }
    return reinterpret_cast<FT_BitmapGlyph>(found->second);
}

} // namespace engine::text
