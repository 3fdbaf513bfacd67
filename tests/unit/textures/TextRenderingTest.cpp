// Text rendered into images with the DejaVu fonts of the fonts packages:
// bitmap sizes and ink boxes follow the box, alignment, stroke and shadow
// paddings; font names resolve to bundle files, then installed families;
// CJK characters come from a fallback font that covers them; the font's
// kerning places the glyphs, and wrapping, alignment and the size measure
// with it; a text cut to its room ends in an ellipsis; a bitmap past the
// bound is refused with a line. Glyph pixels are not compared.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "EngineTest.h"
#include "GLTestContext.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/TextRenderer.h"

using namespace engine;
using namespace engine::test;

namespace {

constexpr const char* kFont = "DejaVu Sans";

// Whether fontconfig finds the character in the font file's first face.
bool fileCovers(const std::string& file, char32_t c) {
    int count = 0;
    FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count);
    FcCharSet* charset = nullptr;
    const bool covers = face && FcPatternGetCharSet(face, FC_CHARSET, 0, &charset) == FcResultMatch &&
                        FcCharSetHasChar(charset, static_cast<FcChar32>(c));
    if (face) {
        FcPatternDestroy(face);
    }
    return covers;
}

// Rows from the top. channel 3 is alpha (fill, stroke and shadow), 0 is red.
Ink inkOf(CCImage& image, int channel = 3, int threshold = 100) {
    return engine::test::inkOf(image.getData(), image.getWidth(), 0, image.getHeight() - 1, channel, threshold);
}

struct Rendered {
    bool ok;
    int width, height;
};

class TextRenderingTest : public EngineTest {
protected:
    bool render(CCImage& image, const char* text, int w = 0, int h = 0, int align = 0x33, int size = 16,
                const char* font = kFont) {
        return image.initWithStringShadowStroke(text, w, h, static_cast<CCImage::ETextAlign>(align), font, size);
    }
};

TEST_F(TextRenderingTest, NaturalSizeIsTheRoundedTextSize) {
    CCImage one, two, lines, longer;
    ASSERT_TRUE(render(one, "Hello"));
    ASSERT_TRUE(render(two, "HelloHello"));
    ASSERT_TRUE(render(lines, "Hello\nHello"));
    ASSERT_TRUE(render(longer, "Hello\nHelloHello"));
    EXPECT_TRUE(one.hasAlpha());
    EXPECT_TRUE(one.isPremultipliedAlpha());
    EXPECT_EQ(one.getBitsPerComponent(), 8);
    EXPECT_GT(one.getWidth(), 30);
    EXPECT_NEAR(two.getWidth(), 2 * one.getWidth(), 1);
    EXPECT_EQ(two.getHeight(), one.getHeight());
    EXPECT_NEAR(lines.getHeight(), 2 * one.getHeight(), 1) << "the sum of the line heights";
    EXPECT_EQ(lines.getWidth(), one.getWidth());
    EXPECT_EQ(longer.getWidth(), two.getWidth()) << "the widest line";
    EXPECT_GE(one.getHeight(), 16);
    EXPECT_LE(one.getHeight(), 24);
}

TEST_F(TextRenderingTest, BoxSetsTheSizeAndWrapsByWords) {
    CCImage boxed;
    ASSERT_TRUE(render(boxed, "Hi", 200, 100));
    EXPECT_EQ(boxed.getWidth(), 200);
    EXPECT_EQ(boxed.getHeight(), 100);

    CCImage line, wrapped;
    ASSERT_TRUE(render(line, "one"));
    ASSERT_TRUE(render(wrapped, "one two three four", 60, 0, 0x11));
    EXPECT_EQ(wrapped.getWidth(), 60);
    EXPECT_GE(wrapped.getHeight(), 3 * line.getHeight() - 1) << "wrapped onto several lines";
    Ink ink = inkOf(wrapped);
    EXPECT_LE(ink.maxX, 59);

    // A word wider than the box breaks between characters.
    CCImage word;
    ASSERT_TRUE(render(word, "abcdefghijklmnop", 30, 0, 0x11));
    EXPECT_EQ(word.getWidth(), 30);
    EXPECT_GT(word.getHeight(), 2 * line.getHeight() - 1);
}

TEST_F(TextRenderingTest, InkFollowsTheNineAlignments) {
    constexpr int kW = 120, kH = 60;
    for (int vertical : {1, 2, 3}) {
        for (int horizontal : {1, 2, 3}) {
            int align = vertical << 4 | horizontal;
            SCOPED_TRACE(testing::Message() << "alignment 0x" << std::hex << align);
            CCImage image;
            ASSERT_TRUE(render(image, "Ag", kW, kH, align));
            ASSERT_EQ(image.getWidth(), kW);
            ASSERT_EQ(image.getHeight(), kH);
            Ink ink = inkOf(image);
            ASSERT_TRUE(ink.any());
            if (horizontal == 1) {
                EXPECT_LE(ink.minX, 3);
            } else if (horizontal == 2) {
                EXPECT_GE(ink.maxX, kW - 4);
            } else {
                EXPECT_NEAR(ink.centreX(), kW / 2.0, 3);
            }
            if (vertical == 1) {
                EXPECT_LE(ink.minY, 6);
            } else if (vertical == 2) {
                EXPECT_GE(ink.maxY, kH - 8);
            } else {
                EXPECT_NEAR(ink.centreY(), kH / 2.0, 5);
            }
        }
    }
}

TEST_F(TextRenderingTest, ShadowAndStrokeAddTheirPaddings) {
    CCImage plain;
    ASSERT_TRUE(render(plain, "Tx"));
    Ink plainInk = inkOf(plain, 0);

    // Offset (-2.7, 3): paddings 2 and 3; the text moves 2 right (room for a
    // shadow to the left) and 3 down (room for a shadow above).
    CCImage shadowed;
    ASSERT_TRUE(shadowed.initWithStringShadowStroke("Tx", 0, 0, CCImage::kAlignCenter, kFont, 16, 1, 1, 1, true, -2.7f,
                                                    3.0f, 1.0f, 0.0f));
    EXPECT_EQ(shadowed.getWidth(), plain.getWidth() + 2);
    EXPECT_EQ(shadowed.getHeight(), plain.getHeight() + 3);
    Ink fillInk = inkOf(shadowed, 0);
    EXPECT_EQ(fillInk.minX, plainInk.minX + 2);
    EXPECT_EQ(fillInk.minY, plainInk.minY + 3);
    Ink allInk = inkOf(shadowed, 3, 20);
    EXPECT_LT(allInk.minX, fillInk.minX) << "the shadow lies to the left";
    EXPECT_LT(allInk.minY, fillInk.minY) << "and above";

    CCImage stroked;
    ASSERT_TRUE(stroked.initWithStringShadowStroke("Tx", 0, 0, CCImage::kAlignCenter, kFont, 16, 1, 1, 1, false, 0, 0,
                                                   0, 0, true, 1, 0, 0, 2.5f));
    EXPECT_EQ(stroked.getWidth(), plain.getWidth() + 3);
    EXPECT_EQ(stroked.getHeight(), plain.getHeight() + 3);
    // Red stroke over white fill: the outline has red without green.
    const unsigned char* d = stroked.getData();
    bool redOnly = false;
    for (size_t i = 0; i < static_cast<size_t>(stroked.getWidth()) * stroked.getHeight(); ++i) {
        redOnly = redOnly || (d[i * 4] > 200 && d[i * 4 + 1] < 40 && d[i * 4 + 3] > 200);
    }
    EXPECT_TRUE(redOnly);
}

TEST_F(TextRenderingTest, TintIsPremultiplied) {
    CCImage image;
    ASSERT_TRUE(image.initWithStringShadowStroke("M", 0, 0, CCImage::kAlignCenter, kFont, 20, 1, 0, 0));
    const unsigned char* d = image.getData();
    bool solid = false;
    for (size_t i = 0; i < static_cast<size_t>(image.getWidth()) * image.getHeight(); ++i) {
        EXPECT_LE(d[i * 4], d[i * 4 + 3]);
        EXPECT_EQ(d[i * 4 + 1], 0);
        solid = solid || d[i * 4 + 3] == 255;
    }
    EXPECT_TRUE(solid);
}

TEST_F(TextRenderingTest, CjkGlyphsComeFromTheFallbackFont) {
    text::Font* font = text::findFont(kFont, 16);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(text::fontFile(font).find("DejaVuSans.ttf"), std::string::npos) << text::fontFile(font);
    EXPECT_EQ(text::fontFileForCharacter(font, U'A'), text::fontFile(font));
    // Any CJK-capable font the machine's fonts offer, by what fontconfig
    // says the chosen file covers, not by its name.
    std::string cjk = text::fontFileForCharacter(font, U'中');
    EXPECT_NE(cjk, text::fontFile(font));
    EXPECT_TRUE(fileCovers(cjk, U'中')) << cjk;

    CCImage latin, chinese;
    ASSERT_TRUE(render(latin, "ab"));
    ASSERT_TRUE(render(chinese, "中文"));
    Ink ink = inkOf(chinese);
    ASSERT_TRUE(ink.any()) << "no ink from the fallback font";
    EXPECT_NEAR(chinese.getWidth(), 32, 3) << "two full-width glyphs";
    EXPECT_GT(ink.maxX - ink.minX, 20);
    // Mixed text keeps both fonts on one line.
    CCImage mixed;
    ASSERT_TRUE(render(mixed, "ab中文"));
    EXPECT_NEAR(mixed.getWidth(), latin.getWidth() + chinese.getWidth(), 1);
}

TEST_F(TextRenderingTest, FontNamesResolveToBundleFilesThenFamilies) {
    std::string root = std::filesystem::temp_directory_path() / "velmo-fonts-bundle/";
    std::filesystem::create_directories(root + "fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", root + "fonts/custom.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    FileUtilsLinux::setResourceDirectory(root);
    CCFileUtils::purgeFileUtils();

    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"fonts/custom.ttf", "fonts/custom.ttf"},             // a bundle file first
        {"DejaVu Sans Mono", "DejaVuSansMono.ttf"},           // an installed family
        {"fonts/DejaVu Sans Mono.ttf", "DejaVuSansMono.ttf"}, // no such file: its bare name
        {"No Such Family Anywhere", "DejaVuSans.ttf"},        // the default family
    };
    for (const Case& c : cases) {
        text::Font* font = text::findFont(c.name, 14);
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_NE(text::fontFile(font).find(c.file), std::string::npos) << c.name << " -> " << text::fontFile(font);
    }
    CCImage image;
    EXPECT_TRUE(render(image, "x", 0, 0, 0x33, 14, "fonts/custom.ttf"));
    CCFileUtils::purgeFileUtils();
    std::filesystem::remove_all(root);
}

TEST_F(TextRenderingTest, RefusedRequests) {
    CCImage image;
    EXPECT_FALSE(image.initWithStringShadowStroke(nullptr, 0, 0, CCImage::kAlignCenter, kFont, 16));
    EXPECT_FALSE(render(image, "x", 0, 0, 0x33, 0)) << "no font of size 0";
    std::string said = captureStdout([&] { EXPECT_FALSE(render(image, "x", 70000, 10)) << "a box past the bound"; });
    EXPECT_EQ(said, "Engine: CCLabelTTF: the text \"x\" at 16 px: 70000 x 19 pixels is over the image.max_dimension "
                    "setting (8192); the label is empty\n");
    EXPECT_FALSE(render(image, "x", 10, 70000));
    EXPECT_EQ(image.getData(), nullptr);
}

// A line wider than the bound: refused with one line naming its first
// letters (whole characters, on one line), its size and the bound.
TEST_F(TextRenderingTest, ALineWiderThanTheBoundIsNamed) {
    std::string ticker;
    while (ticker.size() < 2000) {
        ticker += "ÉTÉ\tNEWS ";
    }
    CCImage image;
    std::string said = captureStdout([&] { EXPECT_FALSE(render(image, ticker.c_str(), 0, 0, 0x33, 20)); });
    const std::string head = "Engine: CCLabelTTF: the text \"ÉTÉ NEWS ÉTÉ NEWS ÉTÉ NE...\" at 20 px: ";
    const std::string tail = " x 23 pixels is over the image.max_dimension setting (8192); the label is empty\n";
    ASSERT_GT(said.size(), head.size() + tail.size()) << said;
    EXPECT_EQ(said.substr(0, head.size()), head) << said;
    EXPECT_EQ(said.substr(said.size() - tail.size()), tail) << said;
    const int width = std::stoi(said.substr(head.size()));
    EXPECT_GT(width, 8192);
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(captureStdout([&] { EXPECT_TRUE(render(image, "ÉTÉ NEWS")); }), "") << "a text within it says nothing";
}

// The width of one line of text as a label measures it.
float lineWidth(const char* text, int size = 40, const char* font = kFont) {
    return text::layoutText(text::findFont(font, size), text, 2147483648.0f, 0).width;
}

TEST_F(TextRenderingTest, KernedPairsStandCloserThanTheirLettersAlone) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
    };
    // Pairs the font kerns, and one it does not.
    const Case kerned[] = {{"AV", "A", "V"}, {"To", "T", "o"}, {"Yo", "Y", "o"}, {"LT", "L", "T"}};
    for (const Case& c : kerned) {
        EXPECT_LT(lineWidth(c.text), lineWidth(c.first) + lineWidth(c.second) - 2) << c.text;
    }
    EXPECT_NEAR(lineWidth("HH"), 2 * lineWidth("H"), 1) << "no kerning between straight stems";
    // The ink of a kerned line ends where its measured width says.
    CCImage image;
    ASSERT_TRUE(render(image, "AVATAR", 0, 0, 0x33, 40));
    EXPECT_EQ(image.getWidth(), lineWidth("AVATAR", 40));
    Ink ink = inkOf(image);
    EXPECT_GE(ink.maxX, image.getWidth() - 4);
}

// Wrapping and alignment measure with the kerned advances: a box exactly
// as wide as the kerned line holds it, and right-aligned ink ends at the
// box's edge.
TEST_F(TextRenderingTest, WrappingAndAlignmentMeasureWithTheKerning) {
    const char* const texts[] = {"AVAVAVAV WAVE", "Tom LT Yoyo", "TAVTAVTAV"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const int width = static_cast<int>(lineWidth(text, 20));
        text::Font* font = text::findFont(kFont, 20);
        EXPECT_EQ(text::layoutText(font, text, static_cast<float>(width), 0).lines.size(), 1u);
        EXPECT_GT(text::layoutText(font, text, static_cast<float>(width - 3), 0).lines.size(), 1u);

        CCImage image;
        ASSERT_TRUE(render(image, text, width + 40, 0, 0x32, 20));
        Ink ink = inkOf(image);
        EXPECT_NEAR(ink.maxX, width + 40 - 1, 3) << "right-aligned by its kerned width";
    }
}

// A word wider than the box breaks between clusters, never between a
// letter and its accent.
TEST_F(TextRenderingTest, ALongWordBreaksBetweenClusters) {
    std::string word;
    for (int i = 0; i < 30; ++i) {
        word += "e\xCC\x81"; // e and a combining acute accent
    }
    text::Font* font = text::findFont(kFont, 16);
    text::Layout layout = text::layoutText(font, word, 40, 0);
    ASSERT_GT(layout.lines.size(), 2u);
    for (const text::Line& line : layout.lines) {
        EXPECT_EQ(line.text.front(), U'e');
        EXPECT_EQ(line.text.back(), U'\u0301');
        EXPECT_LE(line.width, 40);
    }
}

TEST_F(TextRenderingTest, CjkTextKeepsItsFullWidthAdvances) {
    EXPECT_EQ(lineWidth("中文字体"), 160) << "four glyphs of the fallback font, one em each";
    EXPECT_NEAR(lineWidth("ab中文"), lineWidth("ab") + 80, 1);
}

// fitText: the lines that fit, the last ending in an ellipsis where text was
// left out, each within the width, and laid out again as the same lines.
TEST_F(TextRenderingTest, FittedTextIsCutToItsLinesWithAnEllipsis) {
    std::string dump;
    for (int i = 0; i < 200; ++i) {
        dump += "dump line " + std::to_string(i) + " of the level table\n";
    }
    std::string oneLine;
    while (oneLine.size() < 200000) {
        oneLine += "tiles0123456789"; // no break anywhere
    }
    struct Case {
        const char* what;
        std::string text;
        size_t maxLines;
        size_t lines;
        bool cut;
        bool fullLast; // its last line was full before the ellipsis
    };
    const Case cases[] = {
        {"fits", "main.js, line 2:\nError: short", 4, 2, false, false},
        {"exactly fits", "one\ntwo\nthree", 3, 3, false, false},
        {"many lines", dump, 12, 12, true, false},
        {"one long line", oneLine, 5, 5, true, true},
        {"one line allowed", "main.js, line 2:\nError", 1, 1, true, false},
        {"no line allowed", "anything", 0, 0, true, false},
    };
    text::Font* font = text::findFont(kFont, 13);
    const float width = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool cut = false;
        const std::string fitted = text::fitText(font, c.text, width, c.maxLines, &cut);
        EXPECT_EQ(cut, c.cut);
        text::Layout layout = text::layoutText(font, fitted, width, 0);
        if (c.lines == 0) {
            EXPECT_EQ(fitted, "");
            continue;
        }
        ASSERT_EQ(layout.lines.size(), c.lines) << fitted;
        for (const text::Line& line : layout.lines) {
            EXPECT_LE(line.width, width);
        }
        const std::u32string& last = layout.lines.back().text;
        EXPECT_EQ(!last.empty() && last.back() == U'\u2026', c.cut) << fitted;
        if (c.fullLast) {
            EXPECT_GT(layout.lines.back().width, width - 30) << "the last line keeps what fits beside the ellipsis";
        }
    }
    EXPECT_EQ(text::fitText(font, dump, 400, 2),
              "dump line 0 of the level table\ndump line 1 of the level table\u2026");
}

} // namespace
