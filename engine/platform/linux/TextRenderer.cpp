// FreeType faces, fontconfig lookups, the layout over the shaper's glyphs
// (ICU line breaking, fitting with an ellipsis) and the rasteriser.
#include "platform/linux/TextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <fontconfig/fontconfig.h>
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
#include "platform/linux/LoadedGlyphs.h"
#include "platform/linux/TextShaper.h"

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

class Font {
public:
    Font(std::string path, FT_Face face, int size)
        : m_path(std::move(path)), m_face(face), m_size(size), m_shaper(size) {}
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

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

    // The shaper of this font's size (its faces' HarfBuzz fonts).
    TextShaper& shaper() { return m_shaper; }

private:
    std::string m_path;
    FT_Face m_face;
    int m_size;
    std::unordered_map<char32_t, FT_Face> m_fallback;
    TextShaper m_shaper;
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

// The face that draws each code point of a text. A grapheme joiner draws
// nothing: it keeps the face of the character before it, so that the marks
// after it are shaped in their letter's run.
std::vector<FT_Face> facesOf(Font* font, const std::u32string& s) {
    std::vector<FT_Face> faces(s.size());
    for (size_t k = 0; k < s.size(); ++k) {
        if (k > 0 && (s[k] == kGraphemeJoiner || s[k] == s[k - 1])) {
            faces[k] = faces[k - 1];
        } else {
            faces[k] = font->drawingFace(s[k]);
        }
    }
    return faces;
}

size_t trimmedEnd(const std::u32string& s, size_t begin, size_t end) {
    while (end > begin && isSpace(s[end - 1])) {
        --end;
    }
    return end;
}

// A text shaped once, with the sums of its advances: the width of a part
// of it comes from the sums where both its ends are safe, and from the part
// shaped on its own where not.
struct ShapedText {
    Font* font;
    const std::u32string& text;
    std::vector<FT_Face> faces;
    Shaped whole;
    std::vector<double> prefix;

    ShapedText(Font* f, const std::u32string& s)
        : font(f), text(s), faces(facesOf(f, s)), whole(shapeAlone(0, s.size())), prefix(s.size() + 1, 0) {
        for (size_t k = 0; k < s.size(); ++k) {
            prefix[k + 1] = prefix[k] + whole.advances[k];
        }
    }

    Shaped shapeAlone(size_t a, size_t b) const { return font->shaper().shape(text, faces, a, b); }
    bool safe(size_t a, size_t b) const { return whole.safe[a] && whole.safe[b]; }

    // The width of [a, b) without its trailing white space.
    float width(size_t a, size_t b) const {
        b = trimmedEnd(text, a, b);
        return safe(a, b) ? static_cast<float>(prefix[b] - prefix[a]) : shapeAlone(a, b).width;
    }

    // [a, b) as a line: its width, and its glyphs placed as it is drawn.
    Line line(size_t a, size_t b) const {
        Line out{text.substr(a, b - a), width(a, b), {}};
        if (safe(a, b)) {
            out.glyphs = whole.glyphsOf(a, b, static_cast<float>(prefix[a]));
        } else {
            out.glyphs = shapeAlone(a, b).glyphs;
        }
        return out;
    }

    // The end of the cluster that starts at k.
    size_t clusterEnd(size_t k) const {
        size_t end = k + 1;
        while (end < text.size() && !whole.clusterStart[end]) {
            ++end;
        }
        return end;
    }
};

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
// between clusters, measured with the advances the lines are drawn with:
// the paragraph is shaped once, and a line that starts or ends where
// shaping apart would differ is shaped on its own. Stops once out holds
// limit lines (0: no limit).
void wrapParagraph(Font* font, const std::u32string& paragraph, float boxWidth, size_t limit, std::vector<Line>& out) {
    const ShapedText shaped(font, paragraph);
    auto full = [&] { return limit > 0 && out.size() >= limit; };
    auto emit = [&](size_t a, size_t b) { out.push_back(shaped.line(a, b)); };

    size_t lineStart = 0; // the line so far is [lineStart, start)
    size_t start = 0;
    for (size_t point : breakPoints(paragraph)) {
        if (full()) {
            return;
        }
        if (start > lineStart && shaped.width(lineStart, point) > boxWidth) {
            emit(lineStart, start);
            lineStart = start;
        }
        if (lineStart == start && shaped.width(start, point) > boxWidth) {
            // A word wider than the box breaks between clusters, each
            // measured whole.
            for (size_t k = start + 1; k < point && !full(); ++k) {
                if (shaped.whole.clusterStart[k] && !isSpace(paragraph[k]) &&
                    shaped.width(lineStart, std::min(shaped.clusterEnd(k), point)) > boxWidth) {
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

    const std::u32string all = boundMarks(toUtf32(utf8));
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
        for (Line& line : lines) {
            layout.width = std::max(layout.width, line.width);
            layout.height += layout.lineHeight;
            layout.lines.push_back(std::move(line));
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

// Shortens a line, cluster by cluster, until it and an ellipsis fit the
// width, and ends it in the ellipsis. The line is shaped once: a shorter
// line whose advances alone pass the width is passed over, and one that
// may fit is measured from its advances up to its last clusters, which are
// shaped again beside the ellipsis from a boundary safe to shape apart.
void endInEllipsis(Font* font, std::u32string& line, float boxWidth) {
    const std::u32string ellipsis = U"\u2026";
    line.erase(trimmedEnd(line, 0, line.size()));
    const ShapedText shaped(font, line);
    auto clusterBefore = [&](size_t k) {
        do {
            --k;
        } while (k > 0 && !shaped.whole.clusterStart[k]);
        return k;
    };
    auto fits = [&](size_t k) {
        if (shaped.prefix[k] > boxWidth) {
            return false;
        }
        size_t from = clusterBefore(k);
        while (from > 0 && !shaped.whole.safe[from]) {
            from = clusterBefore(from);
        }
        const std::u32string tail = line.substr(from, k - from) + ellipsis;
        return shaped.prefix[from] + ShapedText(font, tail).whole.width <= boxWidth;
    };
    size_t keep = line.size();
    while (keep > 0 && !fits(keep)) {
        keep = trimmedEnd(line, 0, clusterBefore(keep));
    }
    line.resize(keep);
    line += ellipsis;
}

// One cut of fitText: the first maxLines lines (at least one), the last
// ending in an ellipsis when more would follow.
std::string cutToLines(Font* font, const std::string& utf8, float boxWidth, size_t maxLines, bool& cut) {
    Layout layout = layoutText(font, utf8, boxWidth, 0, maxLines + 1);
    cut = layout.lines.size() > maxLines;
    if (cut) {
        layout.lines.resize(maxLines);
        endInEllipsis(font, layout.lines.back().text, boxWidth);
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

// Where one glyph was drawn: its face and index, pixel and shift.
struct Placement {
    FT_Face face = nullptr;
    FT_UInt index = 0;
    int origin = 0, baseline = 0;
    FT_Pos shiftX = 0, shiftY = 0;
    bool operator==(const Placement& o) const {
        return face == o.face && index == o.index && origin == o.origin && baseline == o.baseline &&
               shiftX == o.shiftX && shiftY == o.shiftY;
    }
};

// The placements drawn lately, one a slot by their hash: a lossy set,
// since a placement drawn again puts the same coverage on the same pixels,
// and a forgotten one only costs its drawing.
class DrawnPlacements {
public:
    // Room for twice the glyphs to draw, up to 4096 slots: a short label
    // does not clear a table made for thousands of marks.
    explicit DrawnPlacements(size_t glyphs) {
        size_t slots = 16;
        while (slots < 4096 && slots < 2 * glyphs) {
            slots *= 2;
        }
        m_slots.resize(slots);
    }

    // Whether the placement is remembered as drawn; it is from now on.
    bool drawnBefore(const Placement& p) {
        uint64_t h = reinterpret_cast<uintptr_t>(p.face);
        for (uint64_t v : {static_cast<uint64_t>(p.index), static_cast<uint64_t>(static_cast<uint32_t>(p.origin)),
                           static_cast<uint64_t>(static_cast<uint32_t>(p.baseline)), static_cast<uint64_t>(p.shiftX),
                           static_cast<uint64_t>(p.shiftY)}) {
            h = (h ^ v) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        Placement& slot = m_slots[h % m_slots.size()];
        if (slot == p) {
            return true;
        }
        slot = p;
        return false;
    }

private:
    std::vector<Placement> m_slots;
};

} // namespace

void drawText(Font* font, const Layout& layout, const Style& style, int horizontalAlign, float x, float y, float w,
              float h, int width, int height, std::vector<uint8_t>& rgba) {
    Plane fill(width, height);
    const bool stroked = style.stroke && style.strokeSize > 0;
    // A plane a style does not use holds nothing.
    Plane stroke(stroked ? width : 0, stroked ? height : 0);
    FT_Stroker stroker = nullptr;
    if (stroked) {
        FT_Stroker_New(library(), &stroker);
        // The stroke is centred on the outline, as a line of that width.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(style.strokeSize * 32.0f), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    // How far a glyph's pixels may reach past its outline's box: the
    // stroke's half width and a pixel of coverage.
    const int margin = (stroker ? static_cast<int>(std::ceil(style.strokeSize / 2.0f)) : 0) + 1;
    LoadedGlyphs loaded(font->size());
    size_t glyphs = 0;
    for (const Line& line : layout.lines) {
        glyphs += line.glyphs.size();
    }
    DrawnPlacements placed(glyphs);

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
        for (const PlacedGlyph& g : line.glyphs) {
            const LoadedGlyphs::Loaded& source = loaded.glyph(g.face, g.index);
            if (source.glyph == nullptr) {
                continue;
            }
            // Whole pixels place the bitmap, the rest moves the outline, so
            // the fractional advances keep their spacing.
            const float at = penX + g.x;
            const int origin = static_cast<int>(std::floor(at));
            FT_Vector shift{static_cast<FT_Pos>(std::lround((at - static_cast<float>(origin)) * 64.0f)),
                            static_cast<FT_Pos>(std::lround(g.y * 64.0f))};
            // A glyph wholly outside the bitmap, or where the same glyph
            // already lies, adds nothing to the planes (each pixel keeps
            // the most coverage).
            if (!loaded.reaches(source, origin, baseline, shift, margin, width, height) ||
                placed.drawnBefore({g.face, g.index, origin, baseline, shift.x, shift.y})) {
                continue;
            }
            if (stroker) {
                FT_Glyph ring = nullptr;
                if (FT_Glyph_Copy(source.glyph, &ring) == 0) {
                    FT_Glyph_Transform(ring, nullptr, &shift);
                    if (FT_Glyph_Stroke(&ring, stroker, 1) == 0) {
                        rasterise(ring, stroke, origin, baseline);
                    } else {
                        FT_Done_Glyph(ring);
                    }
                }
            }
            int up = 0;
            if (FT_BitmapGlyph bitmap = loaded.rendered(source, g.face, g.index, shift, up)) {
                fill.blit(bitmap->bitmap, origin + bitmap->left, baseline - bitmap->top - up);
            }
        }
    }
    if (stroker) {
        FT_Stroker_Done(stroker);
    }

    // Shadow: the glyphs' coverage, blurred, offset (y up), black at 1/3.
    Plane shadow(style.shadow ? width : 0, style.shadow ? height : 0);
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
                shadow.values[static_cast<size_t>(yy) * width + xx] =
                    std::max(fill.values[s], stroked ? stroke.values[s] : 0.0f);
            }
        }
        boxBlur(shadow, static_cast<int>(std::lround(style.shadowBlur / 2.0f)));
    }

    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (size_t p = 0; p < fill.values.size(); ++p) {
        if (fill.values[p] == 0 && (!stroked || stroke.values[p] == 0) && (!style.shadow || shadow.values[p] == 0)) {
            continue; // nothing covers it: it stays clear
        }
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
        if (stroked) {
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
