// HarfBuzz shaping of a text's runs of one face, each run in the pieces the
// stream-safe bound leaves, and the bound itself over ICU's decompositions.
#include "platform/linux/TextShaper.h"

#include <hb-ft.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace engine::text {

namespace {

// UAX #15: at most 30 non-starters in a row.
constexpr unsigned kMostNonStarters = 30;
// The characters HarfBuzz keeps on either side of a piece as its context
// (its buffer's context length).
constexpr size_t kContext = 5;

// The non-starters that begin and end a character's compatibility
// decomposition, and whether it holds nothing else.
struct NonStarters {
    unsigned leading = 0;
    unsigned trailing = 0;
    bool only = false;
};

const icu::Normalizer2* compatibilityDecomposition() {
    static const icu::Normalizer2* nfkd = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFKDInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return nfkd;
}

NonStarters decomposedNonStarters(char32_t c) {
    const icu::Normalizer2* nfkd = compatibilityDecomposition();
    const auto cp = static_cast<UChar32>(c);
    icu::UnicodeString decomposition;
    if (nfkd == nullptr || !nfkd->getDecomposition(cp, decomposition)) {
        const bool mark = u_getCombiningClass(cp) != 0;
        return {mark, mark, mark};
    }
    std::u32string marks; // 1 for a non-starter, per character
    for (int32_t i = 0; i < decomposition.length();) {
        const UChar32 d = decomposition.char32At(i);
        marks.push_back(u_getCombiningClass(d) != 0 ? 1 : 0);
        i += U16_LENGTH(d);
    }
    NonStarters n;
    while (n.leading < marks.size() && marks[n.leading] != 0) {
        ++n.leading;
    }
    n.only = n.leading == marks.size();
    while (n.trailing < marks.size() && marks[marks.size() - 1 - n.trailing] != 0) {
        ++n.trailing;
    }
    return n;
}

// Each character's answer is looked up once: the text of a long run of
// marks asks for the same few again and again. The BMP's are kept packed,
// 7 bits for each count, a bit for only non-starters and one for known.
NonStarters nonStartersOf(char32_t c) {
    if (c < 0x80) {
        return {}; // ASCII neither decomposes nor combines
    }
    if (c > 0xFFFF) {
        return decomposedNonStarters(c);
    }
    constexpr uint16_t kKnown = 0x8000, kOnly = 0x4000, kCount = 0x7F;
    static uint16_t known[0x10000]; // zero: nothing known yet
    uint16_t& packed = known[c];
    if ((packed & kKnown) == 0) {
        const NonStarters n = decomposedNonStarters(c);
        packed = static_cast<uint16_t>(kKnown | (n.only ? kOnly : 0) | std::min(n.leading, 127u) |
                                       std::min(n.trailing, 127u) << 7);
    }
    return {static_cast<unsigned>(packed & kCount), static_cast<unsigned>((packed >> 7) & kCount),
            (packed & kOnly) != 0};
}

// The run of non-starters a character leaves, given the run before it.
unsigned runAfter(unsigned run, const NonStarters& n) { return n.only ? run + n.leading : n.trailing; }

// Whether s[at] is a joiner where the bound puts one: the non-starters
// before it and those that begin the character after it pass 30.
bool bindsMarks(const std::u32string& s, size_t at) {
    if (s[at] != kGraphemeJoiner || at + 1 >= s.size()) {
        return false;
    }
    unsigned before = 0;
    for (size_t k = at; k > 0 && before <= kMostNonStarters; --k) {
        const NonStarters n = nonStartersOf(s[k - 1]);
        if (!n.only) {
            before += n.trailing;
            break;
        }
        before += n.leading;
    }
    return before + nonStartersOf(s[at + 1]).leading > kMostNonStarters;
}

} // namespace

std::u32string boundMarks(std::u32string text) {
    // Most text needs no joiner: it is copied only from the first one on.
    unsigned run = 0;
    size_t first = 0;
    for (; first < text.size(); ++first) {
        const NonStarters n = nonStartersOf(text[first]);
        if (run + n.leading > kMostNonStarters) {
            break;
        }
        run = runAfter(run, n);
    }
    if (first == text.size()) {
        return text;
    }
    std::u32string out(text, 0, first);
    out.reserve(text.size() + (text.size() - first) / kMostNonStarters + 1);
    for (size_t k = first; k < text.size(); ++k) {
        const NonStarters n = nonStartersOf(text[k]);
        if (run + n.leading > kMostNonStarters) {
            out.push_back(kGraphemeJoiner);
            run = 0;
        }
        run = runAfter(run, n);
        out.push_back(text[k]);
    }
    return out;
}

std::vector<PlacedGlyph> Shaped::glyphsOf(size_t a, size_t b, float from) const {
    const auto first = std::lower_bound(clusters.begin(), clusters.end(), a) - clusters.begin();
    const auto last = std::lower_bound(clusters.begin(), clusters.end(), b) - clusters.begin();
    std::vector<PlacedGlyph> out(glyphs.begin() + first, glyphs.begin() + last);
    for (PlacedGlyph& g : out) {
        g.x -= from;
    }
    return out;
}

TextShaper::~TextShaper() {
    for (auto& [key, plan] : m_plans) {
        hb_shape_plan_destroy(plan);
    }
    for (auto& [face, font] : m_fonts) {
        if (font) {
            hb_font_destroy(font);
        }
    }
    if (m_buffer) {
        hb_buffer_destroy(m_buffer);
    }
}

hb_font_t* TextShaper::fontFor(FT_Face face) {
    auto found = m_fonts.find(face);
    if (found != m_fonts.end()) {
        return found->second;
    }
    hb_font_t* font = nullptr;
    if (FT_IS_SFNT(face)) {
        hb_face_t* hbFace = hb_ft_face_create_referenced(face);
        font = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        hb_font_set_scale(font, m_size * 64, m_size * 64);
        hb_font_set_ppem(font, static_cast<unsigned>(m_size), static_cast<unsigned>(m_size));
    }
    m_fonts.emplace(face, font);
    return font;
}

hb_shape_plan_t* TextShaper::planFor(hb_font_t* font, const hb_segment_properties_t& properties) {
    const auto key = std::make_tuple(font, properties.direction, properties.script, properties.language);
    auto found = m_plans.find(key);
    if (found == m_plans.end()) {
        // The plan hb_shape would take: no features of our own, the
        // font's variation coordinates.
        unsigned int coords = 0;
        const int* normalized = hb_font_get_var_coords_normalized(font, &coords);
        found = m_plans
                    .emplace(key, hb_shape_plan_create_cached2(hb_font_get_face(font), &properties, nullptr, 0,
                                                               normalized, coords, nullptr))
                    .first;
    }
    return found->second;
}

float TextShaper::advance(FT_Face face, char32_t c) {
    auto& advances = m_advances[face];
    auto found = advances.find(c);
    if (found != advances.end()) {
        return found->second;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_size));
    float a = 0;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT) == 0) {
        a = static_cast<float>(face->glyph->advance.x) / 64.0f;
    }
    advances.emplace(c, a);
    return a;
}

void TextShaper::shapePiece(hb_font_t* font, FT_Face face, const std::u32string& s, size_t runBegin, size_t runEnd,
                            size_t pieceBegin, size_t pieceEnd, size_t begin, Shaped& out) {
    if (m_buffer == nullptr) {
        m_buffer = hb_buffer_create();
    }
    hb_buffer_clear_contents(m_buffer);
    // The run around the piece is its context; clusters count from the run.
    hb_buffer_add_utf32(m_buffer, reinterpret_cast<const uint32_t*>(s.data() + runBegin),
                        static_cast<int>(runEnd - runBegin), static_cast<unsigned>(pieceBegin - runBegin),
                        static_cast<int>(pieceEnd - pieceBegin));
    hb_buffer_guess_segment_properties(m_buffer);
    hb_segment_properties_t properties;
    hb_buffer_get_segment_properties(m_buffer, &properties);
    if (pieceBegin > runBegin && properties.script == HB_SCRIPT_INVALID) {
        // Marks alone belong to the script of the letter they follow: the
        // piece before, shaped last.
        properties = m_last.properties;
    }
    // Lines run left to right, as they always have here.
    properties.direction = HB_DIRECTION_LTR;

    // What HarfBuzz reads: the piece and the context it sees around it. A
    // piece read as the one before it (a letter's marks, all alike, cut by
    // the bound) takes that one's glyphs.
    const size_t from = std::max(runBegin, pieceBegin - std::min<size_t>(pieceBegin, kContext));
    const size_t to = std::min(runEnd, pieceEnd + kContext);
    const std::u32string_view input(s.data() + from, to - from);
    if (!(face == m_last.face && hb_segment_properties_equal(&properties, &m_last.properties) &&
          pieceBegin - from == m_last.offset && input == m_last.input)) {
        hb_buffer_set_segment_properties(m_buffer, &properties);
        hb_shape_plan_execute(planFor(font, properties), font, m_buffer, nullptr, 0);
        unsigned int count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(m_buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(m_buffer, &count);
        m_last.glyphs.clear();
        for (unsigned int g = 0; g < count; ++g) {
            m_last.glyphs.push_back({infos[g].codepoint,
                                     static_cast<size_t>(infos[g].cluster) - (pieceBegin - runBegin),
                                     (hb_glyph_info_get_glyph_flags(&infos[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0,
                                     positions[g].x_advance, positions[g].x_offset, positions[g].y_offset});
        }
        m_last.face = face;
        m_last.properties = properties;
        m_last.offset = pieceBegin - from;
        m_last.input.assign(input);
    }

    // Inside the piece a boundary is a cluster's start, and safe unless one
    // of the cluster's glyphs says breaking there would shape differently.
    const size_t first = pieceBegin - begin;
    for (size_t k = first + 1; k < pieceEnd - begin; ++k) {
        out.safe[k] = 0;
        out.clusterStart[k] = 0;
    }
    for (const PieceGlyph& g : m_last.glyphs) {
        out.clusterStart[first + g.cluster] = 1;
    }
    for (const PieceGlyph& g : m_last.glyphs) {
        if (g.cluster > 0) {
            out.safe[first + g.cluster] = 1;
        }
    }
    for (const PieceGlyph& g : m_last.glyphs) {
        const size_t at = first + g.cluster;
        if (g.cluster > 0 && g.unsafe) {
            out.safe[at] = 0;
        }
        const float advance = static_cast<float>(g.advance) / 64.0f;
        out.glyphs.push_back(
            {face, g.index, out.width + static_cast<float>(g.xOffset) / 64.0f, static_cast<float>(g.yOffset) / 64.0f});
        out.clusters.push_back(at);
        out.advances[at] += advance;
        out.width += advance;
    }
    if (pieceBegin > runBegin) {
        // The joiner that starts the piece is inside its letter's cluster.
        out.safe[first] = 0;
        out.clusterStart[first] = 0;
    }
}

void TextShaper::shapeRun(FT_Face face, const std::u32string& s, size_t runBegin, size_t runEnd, size_t begin,
                          Shaped& out) {
    hb_font_t* font = fontFor(face);
    if (font == nullptr) {
        for (size_t k = runBegin; k < runEnd; ++k) {
            const float a = advance(face, s[k]);
            out.glyphs.push_back({face, FT_Get_Char_Index(face, s[k]), out.width, 0});
            out.clusters.push_back(k - begin);
            out.advances[k - begin] = a;
            out.width += a;
        }
        return;
    }
    size_t piece = runBegin;
    for (size_t k = runBegin + 1; k < runEnd; ++k) {
        if (s[k] == kGraphemeJoiner && bindsMarks(s, k)) {
            shapePiece(font, face, s, runBegin, runEnd, piece, k, begin, out);
            piece = k;
        }
    }
    shapePiece(font, face, s, runBegin, runEnd, piece, runEnd, begin, out);
}

Shaped TextShaper::shape(const std::u32string& s, const std::vector<FT_Face>& faces, size_t begin, size_t end) {
    m_last = LastPiece(); // pieces alike are looked for within one text
    Shaped out;
    const size_t n = end - begin;
    out.advances.assign(n, 0);
    out.safe.assign(n + 1, 1);
    out.clusterStart.assign(n + 1, 1);
    size_t i = begin;
    while (i < end) {
        if (s[i] == '\r') {
            ++i; // a carriage return adds nothing and breaks the run
            continue;
        }
        FT_Face face = faces[i];
        size_t j = i + 1;
        while (j < end && s[j] != '\r' && faces[j] == face) {
            ++j;
        }
        shapeRun(face, s, i, j, begin, out);
        i = j;
    }
    return out;
}

} // namespace engine::text
