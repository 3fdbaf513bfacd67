// Shaping for the text renderer: HarfBuzz places a text's glyphs run by run
// of one face, with the face's own advances, unhinted, and its kerning (GPOS
// and kern tables), as the device's text system places them; a face
// HarfBuzz cannot read keeps FreeType's advances. Shaping costs time that
// grows with the square of a cluster's marks, so the layout first bounds a
// run of combining marks as Unicode's stream-safe text format does
// (boundMarks), and each piece between the joiners that bound puts in is
// shaped on its own: no cluster HarfBuzz sees holds more than 31 marks,
// whatever the text. Main thread only.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/linux/TextRenderer.h"

namespace engine::text {

// U+034F COMBINING GRAPHEME JOINER: what the bound puts between marks.
inline constexpr char32_t kGraphemeJoiner = 0x034F;

// The text in the stream-safe form: where a character would bring the run
// of non-starters (the characters of canonical combining class other than 0,
// counted in each character's compatibility decomposition) past 30, a
// grapheme joiner stands before it and the run starts again. No character is
// dropped, and text already in that form comes back as it was.
std::u32string boundMarks(std::u32string text);

// Text [begin, end) of a string shaped run by run of one face (the
// per-character fallback makes the runs; no kerning crosses two fonts).
// Offsets below are from begin. Per code point: the advance its cluster
// adds, on the cluster's first one; per boundary (end - begin + 1 of them):
// whether a line may start or end there with the same advances as here
// (HarfBuzz's unsafe-to-break flag, a kerned pair for one), and whether a
// cluster starts there. A joiner of the bound continues its letter's
// cluster.
struct Shaped {
    // x from the text's start, in pixels.
    std::vector<PlacedGlyph> glyphs;
    // Per glyph, the code point whose cluster it draws; never decreasing.
    std::vector<size_t> clusters;
    std::vector<float> advances;
    std::vector<uint8_t> safe;
    std::vector<uint8_t> clusterStart;
    float width = 0;

    // The glyphs of the clusters in [a, b), placed from x = from.
    std::vector<PlacedGlyph> glyphsOf(size_t a, size_t b, float from) const;
};

class TextShaper {
public:
    explicit TextShaper(int pixelSize) : m_size(pixelSize) {}
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;
    ~TextShaper();

    // s[begin, end) shaped, faces[k] being the face that draws s[k]. A
    // carriage return adds nothing and ends the run.
    Shaped shape(const std::u32string& s, const std::vector<FT_Face>& faces, size_t begin, size_t end);

private:
    // The HarfBuzz font of a face at this size; null for a face HarfBuzz
    // cannot read (no SFNT tables).
    hb_font_t* fontFor(FT_Face face);
    // The shaping plan of a font for a piece's properties, made once (a
    // piece of marks is short, and looking the plan up costs a quarter of
    // its shaping).
    hb_shape_plan_t* planFor(hb_font_t* font, const hb_segment_properties_t& properties);
    float advance(FT_Face face, char32_t c);
    void shapeRun(FT_Face face, const std::u32string& s, size_t runBegin, size_t runEnd, size_t begin, Shaped& out);
    void shapePiece(hb_font_t* font, FT_Face face, const std::u32string& s, size_t runBegin, size_t runEnd,
                    size_t pieceBegin, size_t pieceEnd, size_t begin, Shaped& out);

    // A glyph of a piece as HarfBuzz placed it, its cluster counted from
    // the piece's start; positions in 64ths of a pixel.
    struct PieceGlyph {
        hb_codepoint_t index;
        size_t cluster;
        bool unsafe;
        hb_position_t advance, xOffset, yOffset;
    };
    // The last piece shaped: what HarfBuzz read (the piece, from offset, in
    // its context) and the glyphs it gave.
    struct LastPiece {
        FT_Face face = nullptr;
        hb_segment_properties_t properties = HB_SEGMENT_PROPERTIES_DEFAULT;
        size_t offset = 0;
        std::u32string input;
        std::vector<PieceGlyph> glyphs;
    };

    int m_size;
    std::unordered_map<FT_Face, hb_font_t*> m_fonts;
    std::map<std::tuple<hb_font_t*, hb_direction_t, hb_script_t, hb_language_t>, hb_shape_plan_t*> m_plans;
    std::unordered_map<FT_Face, std::unordered_map<char32_t, float>> m_advances;
    // One buffer for every shaping, and the piece shaped last: the next
    // piece reuses its glyphs when alike, and takes on its properties when
    // it is marks alone.
    hb_buffer_t* m_buffer = nullptr;
    LastPiece m_last;
};

} // namespace engine::text
