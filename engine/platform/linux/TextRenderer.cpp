// FreeType faces, fontconfig lookups, ICU line breaking and the rasteriser.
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

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == '\r'; }

} // namespace

class Font {
public:
    Font(std::string path, FT_Face face, int size) : m_path(std::move(path)), m_face(face), m_size(size) {}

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

    Glyph glyph(char32_t c) {
        FT_Face face = faceFor(c);
        if (face == nullptr) {
            face = m_face; // draws the font's missing-glyph box
        }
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

private:
    std::string m_path;
    FT_Face m_face;
    int m_size;
    std::unordered_map<char32_t, FT_Face> m_fallback;
    std::unordered_map<char32_t, float> m_advances;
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

float widthOf(Font* font, const std::u32string& s, bool trimTrailing) {
    size_t end = s.size();
    if (trimTrailing) {
        while (end > 0 && isSpace(s[end - 1])) {
            --end;
        }
    }
    float w = 0;
    for (size_t i = 0; i < end; ++i) {
        w += font->advance(s[i]);
    }
    return w;
}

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

void wrapParagraph(Font* font, const std::u32string& paragraph, float boxWidth, std::vector<Line>& out) {
    std::vector<Line> lines;
    std::u32string current;
    size_t start = 0;
    for (size_t point : breakPoints(paragraph)) {
        std::u32string segment = paragraph.substr(start, point - start);
        start = point;
        if (!current.empty() && widthOf(font, current + segment, true) > boxWidth) {
            lines.push_back({current, widthOf(font, current, true)});
            current.clear();
        }
        if (current.empty() && widthOf(font, segment, true) > boxWidth) {
            // A word wider than the box breaks between characters.
            for (char32_t c : segment) {
                std::u32string next = current + c;
                if (!current.empty() && !isSpace(c) && widthOf(font, next, true) > boxWidth) {
                    lines.push_back({current, widthOf(font, current, true)});
                    next = std::u32string(1, c);
                }
                current = next;
            }
            continue;
        }
        current += segment;
    }
    lines.push_back({current, widthOf(font, current, true)});
    out.insert(out.end(), lines.begin(), lines.end());
}

} // namespace

Layout layoutText(Font* font, const std::string& utf8, float boxWidth, float boxHeight) {
    Layout layout;
    FT_Face face = font->face();
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font->size()));
    layout.lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
    layout.ascender = static_cast<float>(face->size->metrics.ascender) / 64.0f;

    std::u32string all = toUtf32(utf8);
    size_t begin = 0;
    while (true) {
        size_t end = all.find(U'\n', begin);
        std::u32string paragraph = all.substr(begin, end == std::u32string::npos ? std::u32string::npos : end - begin);
        std::vector<Line> lines;
        wrapParagraph(font, paragraph, boxWidth, lines);
        if (boxHeight > 0) {
            auto fitting = static_cast<size_t>(std::max(1.0f, std::floor(boxHeight / layout.lineHeight)));
            if (lines.size() > fitting) {
                lines.resize(fitting);
            }
        }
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
        int baseline = static_cast<int>(std::lround(top + layout.ascender));
        for (char32_t c : line.text) {
            if (c == '\r') {
                continue;
            }
            Glyph g = font->glyph(c);
            FT_Glyph glyph = nullptr;
            if (g.advance >= 0 && FT_Get_Glyph(g.face->glyph, &glyph) == 0) {
                int origin = static_cast<int>(std::floor(penX));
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
            penX += g.advance;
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
