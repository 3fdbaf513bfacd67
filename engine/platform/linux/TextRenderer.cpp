// FreeType faces, fontconfig lookups, HarfBuzz shaping, ICU line breaking
// and the rasteriser.
#include "platform/linux/TextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>
#include <sys/stat.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"

namespace engine::text {

namespace {

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            l = nullptr;
        }
        return l;
    }();
    return lib;
}

// Faces live for the process: fonts are few and reopened often.
FT_Face openFace(const std::string& path) {
    static std::map<std::string, FT_Face> faces;
    auto found = faces.find(path);
    if (found != faces.end()) {
        return found->second;
    }
    FT_Face face = nullptr;
    if (library() == nullptr || FT_New_Face(library(), path.c_str(), 0, &face) != 0) {
        face = nullptr;
    } else if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        face = nullptr;
    }
    faces.emplace(path, face);
    return face;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string matchFile(FcPattern* pattern) {
    std::string file;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    return file;
}

std::string fileForFamily(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    std::string file = matchFile(pattern);
    FcPatternDestroy(pattern);
    return file;
}

std::string fileForCharacter(char32_t c) {
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, static_cast<FcChar32>(c));
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    std::string file = matchFile(pattern);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(charset);
    return file;
}

std::string familyOf(const std::string& name) {
    std::string base = name;
    size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) {
        base = base.substr(slash + 1);
    }
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    return base;
}

struct Glyph {
    FT_Face face;
    FT_UInt index;
    float advance;
};

std::u32string toUtf32(const std::string& utf8) {
    std::u32string out;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

std::string toUtf8(const std::u32string& text) {
    std::string out;
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()))
        .toUTF8String(out);
    return out;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == '\r'; }

} // namespace

namespace detail {

// A HarfBuzz font over one FreeType face at one pixel size, with the
// OpenType functions: the font's own advances, unhinted, and its GPOS and
// kern tables, as the device's text system places glyphs.
struct Shaper {
    hb_font_t* font = nullptr;
    Shaper() = default;
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;
    ~Shaper() {
        if (font) {
            hb_font_destroy(font);
        }
    }
};

} // namespace detail

class Font {
public:
    Font(std::string path, FT_Face face, int size) : m_path(std::move(path)), m_face(face), m_size(size) {}
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font() {
        if (m_buffer) {
            hb_buffer_destroy(m_buffer);
        }
    }

    const std::string& path() const { return m_path; }
    FT_Face face() const { return m_face; }
    int size() const { return m_size; }

    FT_Face faceFor(char32_t c) {
        if (FT_Get_Char_Index(m_face, c) != 0) {
            return m_face;
        }
        auto found = m_fallback.find(c);
        if (found != m_fallback.end()) {
            return found->second;
        }
        FT_Face face = nullptr;
        std::string file = fileForCharacter(c);
        if (!file.empty()) {
            FT_Face candidate = openFace(file);
            if (candidate && FT_Get_Char_Index(candidate, c) != 0) {
                face = candidate;
            }
        }
        m_fallback.emplace(c, face);
        return face;
    }

    // The face that draws a character: the font's own missing-glyph box
    // where no installed font has it.
    FT_Face drawingFace(char32_t c) {
        FT_Face face = faceFor(c);
        return face != nullptr ? face : m_face;
    }

    Glyph glyph(char32_t c) {
        FT_Face face = drawingFace(c);
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_size));
        FT_UInt index = FT_Get_Char_Index(face, c);
        float advance = 0;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
            advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
        }
        return {face, index, advance};
    }

    float advance(char32_t c) {
        if (c == '\r') {
            return 0;
        }
        auto found = m_advances.find(c);
        if (found != m_advances.end()) {
            return found->second;
        }
        float a = glyph(c).advance;
        m_advances.emplace(c, a);
        return a;
    }

    // The shaping font of a face at this size; null for a face HarfBuzz
    // cannot read (no SFNT tables), which keeps FreeType's advances.
    hb_font_t* shaper(FT_Face face) {
        auto found = m_shapers.find(face);
        if (found != m_shapers.end()) {
            return found->second->font;
        }
        auto shaper = std::make_unique<detail::Shaper>();
        if (FT_IS_SFNT(face)) {
            hb_face_t* hbFace = hb_ft_face_create_referenced(face);
            shaper->font = hb_font_create(hbFace);
            hb_face_destroy(hbFace);
            hb_font_set_scale(shaper->font, m_size * 64, m_size * 64);
            hb_font_set_ppem(shaper->font, static_cast<unsigned>(m_size), static_cast<unsigned>(m_size));
        }
        hb_font_t* font = shaper->font;
        m_shapers.emplace(face, std::move(shaper));
        return font;
    }

    // One buffer for every shaping of this font (main thread only).
    hb_buffer_t* buffer() {
        if (m_buffer == nullptr) {
            m_buffer = hb_buffer_create();
        }
        hb_buffer_clear_contents(m_buffer);
        return m_buffer;
    }

private:
    std::string m_path;
    FT_Face m_face;
    int m_size;
    std::unordered_map<char32_t, FT_Face> m_fallback;
    std::unordered_map<char32_t, float> m_advances;
    std::unordered_map<FT_Face, std::unique_ptr<detail::Shaper>> m_shapers;
    hb_buffer_t* m_buffer = nullptr;
};

namespace {

// Whether a label's font name is a file's (a bundle's .ttf) rather than a
// family's.
bool namesFontFile(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* suffix : {".ttf", ".otf", ".ttc"}) {
        const size_t n = std::strlen(suffix);
        if (lower.size() > n && lower.compare(lower.size() - n, n, suffix) == 0) {
            return true;
        }
    }
    return false;
}

// A font file a label names that is missing, or no font, is drawn in the
// default font as a family name would be; say so once for each name, as
// the text shows in a font the studio did not choose.
void noteFontStandIn(const std::string& name, const std::string& bundled, bool present, const std::string& used) {
    static std::set<std::string> noted;
    if (!noted.insert(name).second) {
        return;
    }
    const std::string what = present ? " (" + bundled + ") is no font" : " is not in the bundle";
    CCLog("CCLabelTTF: the font file %s%s; the text is drawn with %s", name.c_str(), what.c_str(),
          used.empty() ? "no font" : used.c_str());
}

} // namespace

Font* findFont(const std::string& name, int pixelSize) {
    if (pixelSize <= 0 || library() == nullptr) {
        return nullptr;
    }
    static std::map<std::pair<std::string, int>, std::unique_ptr<Font>> fonts;
    auto key = std::make_pair(name, pixelSize);
    auto found = fonts.find(key);
    if (found != fonts.end()) {
        return found->second.get();
    }

    std::string file;
    FT_Face face = nullptr;
    std::string bundled;
    bool present = false;
    if (!name.empty()) {
        bundled = CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
        present = isRegularFile(bundled);
        if (present) {
            face = openFace(bundled);
            file = bundled;
        }
    }
    if (face == nullptr) {
        // An unknown family matches the default one, as the system font would.
        file = fileForFamily(name.empty() ? std::string("sans-serif") : familyOf(name));
        face = file.empty() ? nullptr : openFace(file);
        if (namesFontFile(name)) {
            noteFontStandIn(name, bundled, present, face != nullptr ? file : std::string());
        }
    }
    if (face == nullptr) {
        return nullptr;
    }
    auto font = std::make_unique<Font>(file, face, pixelSize);
    Font* result = font.get();
    fonts.emplace(key, std::move(font));
    return result;
}

std::string fontFile(Font* font) { return font ? font->path() : std::string(); }

std::string fontFileForCharacter(Font* font, char32_t c) {
    if (font == nullptr) {
        return {};
    }
    FT_Face face = font->faceFor(c);
    if (face == font->face()) {
        return font->path();
    }
    if (face == nullptr) {
        return {};
    }
    // Fallback faces come from fontconfig by file; find which one.
    std::string file = fileForCharacter(c);
    return file;
}

namespace {

// A glyph placed by shaping: x from the start of the text, y up from the
// baseline, in pixels.
struct PlacedGlyph {
    FT_Face face;
    FT_UInt index;
    float x;
    float y;
};

// Text [begin, end) of a string shaped run by run of one face (the
// per-character fallback makes the runs; no kerning crosses two fonts).
// Per code point: the advance its cluster adds, on the cluster's first one;
// per boundary (end - begin + 1 of them): whether a line may start or end
// there with the same advances as here (HarfBuzz's unsafe-to-break flag, a
// kerned pair for one), and whether a cluster starts there.
struct Shaped {
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> advances;
    std::vector<uint8_t> safe;
    std::vector<uint8_t> clusterStart;
    float width = 0;
};

void shapeRun(Font* font, FT_Face face, const std::u32string& s, size_t runBegin, size_t runEnd, size_t begin,
              Shaped& out) {
    hb_font_t* shaper = font->shaper(face);
    if (shaper == nullptr) {
        for (size_t k = runBegin; k < runEnd; ++k) {
            const float advance = font->advance(s[k]);
            out.glyphs.push_back({face, FT_Get_Char_Index(face, s[k]), out.width, 0});
            out.advances[k - begin] = advance;
            out.width += advance;
        }
        return;
    }
    hb_buffer_t* buffer = font->buffer();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(s.data() + runBegin),
                        static_cast<int>(runEnd - runBegin), 0, static_cast<int>(runEnd - runBegin));
    hb_buffer_guess_segment_properties(buffer);
    // Lines run left to right, as they always have here.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(shaper, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // Inside the run a boundary is a cluster's start, and safe unless one of
    // the cluster's glyphs says breaking there would shape differently.
    const size_t first = runBegin - begin;
    for (size_t k = first + 1; k < runEnd - begin; ++k) {
        out.safe[k] = 0;
        out.clusterStart[k] = 0;
    }
    for (unsigned int g = 0; g < count; ++g) {
        out.clusterStart[first + infos[g].cluster] = 1;
    }
    for (unsigned int g = 0; g < count; ++g) {
        const size_t at = first + infos[g].cluster;
        if (at > first) {
            out.safe[at] = 1;
        }
    }
    for (unsigned int g = 0; g < count; ++g) {
        const size_t at = first + infos[g].cluster;
        if (at > first && (hb_glyph_info_get_glyph_flags(&infos[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK)) {
            out.safe[at] = 0;
        }
        const float advance = static_cast<float>(positions[g].x_advance) / 64.0f;
        out.glyphs.push_back({face, infos[g].codepoint, out.width + static_cast<float>(positions[g].x_offset) / 64.0f,
                              static_cast<float>(positions[g].y_offset) / 64.0f});
        out.advances[at] += advance;
        out.width += advance;
    }
}

Shaped shape(Font* font, const std::u32string& s, size_t begin, size_t end) {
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
        FT_Face face = font->drawingFace(s[i]);
        size_t j = i + 1;
        while (j < end && s[j] != '\r' && font->drawingFace(s[j]) == face) {
            ++j;
        }
        shapeRun(font, face, s, i, j, begin, out);
        i = j;
    }
    return out;
}

size_t trimmedEnd(const std::u32string& s, size_t begin, size_t end) {
    while (end > begin && isSpace(s[end - 1])) {
        --end;
    }
    return end;
}

float widthOf(Font* font, const std::u32string& s) { return shape(font, s, 0, trimmedEnd(s, 0, s.size())).width; }

// Break opportunities of a paragraph, as offsets into its code points.
std::vector<size_t> breakPoints(const std::u32string& paragraph) {
    std::vector<size_t> points;
    icu::UnicodeString text;
    std::vector<size_t> unitToPoint;
    for (size_t i = 0; i < paragraph.size(); ++i) {
        int32_t before = text.length();
        text.append(static_cast<UChar32>(paragraph[i]));
        for (int32_t u = before; u < text.length(); ++u) {
            unitToPoint.push_back(i);
        }
    }
    unitToPoint.push_back(paragraph.size());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        points.push_back(paragraph.size());
        return points;
    }
    it->setText(text);
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) {
        points.push_back(unitToPoint[static_cast<size_t>(p)]);
    }
    if (points.empty() || points.back() != paragraph.size()) {
        points.push_back(paragraph.size());
    }
    return points;
}

// Wraps a paragraph by words within boxWidth, a word wider than the box
// between characters, measured with the advances the lines are drawn with:
// the paragraph is shaped once, and a line that starts or ends where
// shaping apart would differ is shaped on its own. Stops once out holds
// limit lines (0: no limit).
void wrapParagraph(Font* font, const std::u32string& paragraph, float boxWidth, size_t limit, std::vector<Line>& out) {
    const Shaped whole = shape(font, paragraph, 0, paragraph.size());
    std::vector<double> prefix(paragraph.size() + 1, 0);
    for (size_t k = 0; k < paragraph.size(); ++k) {
        prefix[k + 1] = prefix[k] + whole.advances[k];
    }
    auto width = [&](size_t a, size_t b) {
        b = trimmedEnd(paragraph, a, b);
        if (whole.safe[a] && whole.safe[b]) {
            return static_cast<float>(prefix[b] - prefix[a]);
        }
        return shape(font, paragraph, a, b).width;
    };
    auto full = [&] { return limit > 0 && out.size() >= limit; };
    auto emit = [&](size_t a, size_t b) { out.push_back({paragraph.substr(a, b - a), width(a, b)}); };

    size_t lineStart = 0; // the line so far is [lineStart, start)
    size_t start = 0;
    for (size_t point : breakPoints(paragraph)) {
        if (full()) {
            return;
        }
        if (start > lineStart && width(lineStart, point) > boxWidth) {
            emit(lineStart, start);
            lineStart = start;
        }
        if (lineStart == start && width(start, point) > boxWidth) {
            // A word wider than the box breaks between characters (never
            // inside a cluster).
            for (size_t k = start + 1; k < point && !full(); ++k) {
                if (whole.clusterStart[k] && !isSpace(paragraph[k]) && width(lineStart, k + 1) > boxWidth) {
                    emit(lineStart, k);
                    lineStart = k;
                }
            }
        }
        start = point;
    }
    if (!full()) {
        emit(lineStart, paragraph.size());
    }
}

} // namespace

float lineHeight(Font* font) {
    FT_Face face = font->face();
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font->size()));
    return static_cast<float>(face->size->metrics.height) / 64.0f;
}

Layout layoutText(Font* font, const std::string& utf8, float boxWidth, float boxHeight, size_t maxLines) {
    Layout layout;
    layout.lineHeight = lineHeight(font);
    layout.ascender = static_cast<float>(font->face()->size->metrics.ascender) / 64.0f;

    std::u32string all = toUtf32(utf8);
    size_t begin = 0;
    while (maxLines == 0 || layout.lines.size() < maxLines) {
        size_t end = all.find(U'\n', begin);
        std::u32string paragraph = all.substr(begin, end == std::u32string::npos ? std::u32string::npos : end - begin);
        std::vector<Line> lines;
        size_t limit = maxLines > 0 ? maxLines - layout.lines.size() : 0;
        if (boxHeight > 0) {
            auto fitting = static_cast<size_t>(std::max(1.0f, std::floor(boxHeight / layout.lineHeight)));
            limit = limit > 0 ? std::min(limit, fitting) : fitting;
        }
        wrapParagraph(font, paragraph, boxWidth, limit, lines);
        for (const Line& line : lines) {
            layout.width = std::max(layout.width, line.width);
            layout.height += layout.lineHeight;
            layout.lines.push_back(line);
        }
        if (end == std::u32string::npos) {
            break;
        }
        begin = end + 1;
    }
    layout.width = std::ceil(layout.width);
    layout.height = std::ceil(layout.height);
    return layout;
}

namespace {

// One cut of fitText: the first maxLines lines (at least one), the last
// ending in an ellipsis when more would follow.
std::string cutToLines(Font* font, const std::string& utf8, float boxWidth, size_t maxLines, bool& cut) {
    Layout layout = layoutText(font, utf8, boxWidth, 0, maxLines + 1);
    cut = layout.lines.size() > maxLines;
    if (cut) {
        layout.lines.resize(maxLines);
        // The last line gives way to the ellipsis, character by character.
        std::u32string& last = layout.lines.back().text;
        const std::u32string ellipsis = U"\u2026";
        last.erase(trimmedEnd(last, 0, last.size()));
        while (!last.empty() && widthOf(font, last + ellipsis) > boxWidth) {
            last.pop_back();
            last.erase(trimmedEnd(last, 0, last.size()));
        }
        last += ellipsis;
    }
    std::u32string joined;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        if (i > 0) {
            joined += U'\n';
        }
        joined += layout.lines[i].text;
    }
    return toUtf8(joined);
}

} // namespace

std::string fitText(Font* font, const std::string& utf8, float boxWidth, size_t maxLines, bool* cut) {
    if (maxLines == 0) {
        if (cut) {
            *cut = !utf8.empty();
        }
        return {};
    }
    bool more = false;
    std::string fitted = cutToLines(font, utf8, boxWidth, maxLines, more);
    // A line shaped on its own may measure apart from its place in the
    // paragraph (HarfBuzz guesses the script of a run of digits from what
    // stands beside it): the cut text is cut again until it lays out
    // within its lines.
    for (int again = 0; again < 3 && layoutText(font, fitted, boxWidth, 0, maxLines + 1).lines.size() > maxLines;
         ++again) {
        bool cutAgain = false;
        fitted = cutToLines(font, fitted, boxWidth, maxLines, cutAgain);
        more = more || cutAgain;
    }
    if (cut) {
        *cut = more;
    }
    return fitted;
}

namespace {

// Coverage planes of the bitmap's size, rows from the top.
struct Plane {
    int width, height;
    std::vector<float> values;
    Plane(int w, int h) : width(w), height(h), values(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f) {}
    void blit(const FT_Bitmap& bitmap, int left, int top) {
        for (unsigned int row = 0; row < bitmap.rows; ++row) {
            int y = top + static_cast<int>(row);
            if (y < 0 || y >= height) {
                continue;
            }
            for (unsigned int col = 0; col < bitmap.width; ++col) {
                int x = left + static_cast<int>(col);
                if (x < 0 || x >= width) {
                    continue;
                }
                float v = bitmap.buffer[static_cast<long>(row) * bitmap.pitch + col] / 255.0f;
                float& dst = values[static_cast<size_t>(y) * width + x];
                dst = std::max(dst, v);
            }
        }
    }
};

void rasterise(FT_Glyph glyph, Plane& plane, int penX, int baseline) {
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return;
    }
    auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    plane.blit(bitmapGlyph->bitmap, penX + bitmapGlyph->left, baseline - bitmapGlyph->top);
    FT_Done_Glyph(glyph);
}

void boxBlur(Plane& plane, int radius) {
    if (radius <= 0) {
        return;
    }
    std::vector<float> tmp(plane.values.size());
    int w = plane.width, h = plane.height;
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int xx = x + k;
                    if (xx >= 0 && xx < w) {
                        sum += plane.values[static_cast<size_t>(y) * w + xx];
                    }
                }
                tmp[static_cast<size_t>(y) * w + x] = sum / static_cast<float>(2 * radius + 1);
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int yy = y + k;
                    if (yy >= 0 && yy < h) {
                        sum += tmp[static_cast<size_t>(yy) * w + x];
                    }
                }
                plane.values[static_cast<size_t>(y) * w + x] = sum / static_cast<float>(2 * radius + 1);
            }
        }
    }
}

} // namespace

void drawText(Font* font, const Layout& layout, const Style& style, int horizontalAlign, float x, float y, float w,
              float h, int width, int height, std::vector<uint8_t>& rgba) {
    Plane fill(width, height);
    Plane stroke(width, height);
    FT_Stroker stroker = nullptr;
    if (style.stroke && style.strokeSize > 0) {
        FT_Stroker_New(library(), &stroker);
        // The stroke is centred on the outline, as a line of that width.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(style.strokeSize * 32.0f), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }

    for (size_t i = 0; i < layout.lines.size(); ++i) {
        float top = y + static_cast<float>(i) * layout.lineHeight;
        if (top >= y + h) {
            break; // the rectangle clips the lines below it
        }
        const Line& line = layout.lines[i];
        float penX = x;
        if (horizontalAlign == 2) {
            penX = x + w - line.width;
        } else if (horizontalAlign == 3) {
            penX = x + (w - line.width) / 2.0f;
        }
        // A line starts on a whole pixel, so it looks the same wherever the
        // alignment puts it.
        penX = std::floor(penX);
        int baseline = static_cast<int>(std::lround(top + layout.ascender));
        const Shaped shaped = shape(font, line.text, 0, line.text.size());
        for (const PlacedGlyph& g : shaped.glyphs) {
            FT_Set_Pixel_Sizes(g.face, 0, static_cast<FT_UInt>(font->size()));
            FT_Glyph glyph = nullptr;
            if (FT_Load_Glyph(g.face, g.index, FT_LOAD_DEFAULT) != 0 || FT_Get_Glyph(g.face->glyph, &glyph) != 0) {
                continue;
            }
            // Whole pixels place the bitmap, the rest moves the outline, so
            // the fractional advances keep their spacing.
            const float at = penX + g.x;
            const int origin = static_cast<int>(std::floor(at));
            FT_Vector shift{static_cast<FT_Pos>(std::lround((at - static_cast<float>(origin)) * 64.0f)),
                            static_cast<FT_Pos>(std::lround(g.y * 64.0f))};
            FT_Glyph_Transform(glyph, nullptr, &shift);
            if (stroker) {
                FT_Glyph ring = nullptr;
                if (FT_Glyph_Copy(glyph, &ring) == 0) {
                    if (FT_Glyph_Stroke(&ring, stroker, 1) == 0) {
                        rasterise(ring, stroke, origin, baseline);
                    } else {
                        FT_Done_Glyph(ring);
                    }
                }
            }
            rasterise(glyph, fill, origin, baseline);
        }
    }
    if (stroker) {
        FT_Stroker_Done(stroker);
    }

    // Shadow: the glyphs' coverage, blurred, offset (y up), black at 1/3.
    Plane shadow(width, height);
    if (style.shadow) {
        int dx = static_cast<int>(std::lround(style.shadowDX));
        int dy = -static_cast<int>(std::lround(style.shadowDY));
        for (int yy = 0; yy < height; ++yy) {
            for (int xx = 0; xx < width; ++xx) {
                int sx = xx - dx, sy = yy - dy;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) {
                    continue;
                }
                size_t s = static_cast<size_t>(sy) * width + sx;
                shadow.values[static_cast<size_t>(yy) * width + xx] = std::max(fill.values[s], stroke.values[s]);
            }
        }
        boxBlur(shadow, static_cast<int>(std::lround(style.shadowBlur / 2.0f)));
    }

    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (size_t p = 0; p < fill.values.size(); ++p) {
        float r = 0, g = 0, b = 0, a = 0;
        auto over = [&](float cr, float cg, float cb, float ca) {
            r = cr * ca + r * (1 - ca);
            g = cg * ca + g * (1 - ca);
            b = cb * ca + b * (1 - ca);
            a = ca + a * (1 - ca);
        };
        if (style.shadow) {
            over(0, 0, 0, shadow.values[p] / 3.0f);
        }
        over(style.fillR, style.fillG, style.fillB, fill.values[p]);
        if (stroker || style.stroke) {
            over(style.strokeR, style.strokeG, style.strokeB, stroke.values[p]);
        }
        auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        rgba[p * 4] = byte(r);
        rgba[p * 4 + 1] = byte(g);
        rgba[p * 4 + 2] = byte(b);
        rgba[p * 4 + 3] = byte(a);
    }
}

} // namespace engine::text
