// The bitmap-font label on a small font written by the test: glyph
// positions and content sizes (kerning, line feeds, missing glyphs, the
// last-glyph width rule, content scale factor 2), wrapping and alignment
// tables, wrapping that always ends, glyph sprites reused by tag, colour and
// opacity passed to the glyphs, a kerned string's pixels, and labels without
// a usable font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base_nodes/CCNodeRGBA.h"
#include "cocoa/CCArray.h"
#include "label_nodes/CCLabelBMFont.h"
#include "menu_nodes/CCMenuItem.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Checks.h"
#include "textures/CCTextureAtlas.h"
#include "unit/sprite_nodes/SpriteTestSupport.h"

using namespace engine;
using namespace engine::test;

namespace {

// Glyphs (pixels): A red 4x8 advance 5, V green 4x8 advance 5, B blue 6x8
// offset (1, 2) advance 7, W yellow 8x8 advance 6 (narrower than itself),
// a white 4x8 advance 5, space advance 3. Kerning A-V -2, and B as the
// first glyph of a text +1.
const char* const kProbeFont =
    "info face=\"Probe\" size=10 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
    "padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=10 base=8 scaleW=32 scaleH=16 pages=1 packed=0\n"
    "page id=0 file=\"probe.png\"\n"
    "chars count=6\n"
    "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=1 xadvance=5 page=0 chnl=15\n"
    "char id=86 x=4 y=0 width=4 height=8 xoffset=0 yoffset=1 xadvance=5 page=0 chnl=15\n"
    "char id=66 x=8 y=0 width=6 height=8 xoffset=1 yoffset=2 xadvance=7 page=0 chnl=15\n"
    "char id=87 x=14 y=0 width=8 height=8 xoffset=0 yoffset=1 xadvance=6 page=0 chnl=15\n"
    "char id=97 x=22 y=0 width=4 height=8 xoffset=0 yoffset=1 xadvance=5 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=3 page=0 chnl=15\n"
    "kernings count=2\n"
    "kerning first=65 second=86 amount=-2\n"
    "kerning first=65535 second=66 amount=1\n";

Pixel atlasTexel(int x, int y) {
    if (y >= 8) {
        return {0, 0, 0, 0};
    }
    if (x < 4) {
        return {255, 0, 0, 255};
    }
    if (x < 8) {
        return {0, 255, 0, 255};
    }
    if (x < 14) {
        return {0, 0, 255, 255};
    }
    if (x < 22) {
        return {255, 255, 0, 255};
    }
    if (x < 26) {
        return {255, 255, 255, 255};
    }
    return {0, 0, 0, 0};
}

// Reads the laid-out text, which the label keeps to itself.
class ProbeLabel : public CCLabelBMFont {
public:
    static ProbeLabel* create(const char* text, const char* font, float width = -1,
                              CCTextAlignment alignment = kCCTextAlignmentLeft) {
        auto* label = new ProbeLabel();
        EXPECT_TRUE(label->initWithString(text, font, width, alignment));
        label->autorelease();
        return label;
    }
    std::string shown() const { return std::string(m_sString.begin(), m_sString.end()); }
};

class LabelBMFontRenderTest : public SpriteBundleRenderTest {
protected:
    void SetUp() override {
        SpriteBundleRenderTest::SetUp();
        writePng("fonts/probe.png", 32, 16, atlasTexel);
        writeFile("fonts/probe.fnt", kProbeFont);
    }
    void TearDown() override {
        CCLabelBMFont::purgeCachedData();
        SpriteBundleRenderTest::TearDown();
    }
    static CCSprite* glyph(CCLabelBMFont* label, int tag) { return static_cast<CCSprite*>(label->getChildByTag(tag)); }
    static unsigned int visibleGlyphs(CCLabelBMFont* label) {
        unsigned int n = 0;
        for (unsigned int i = 0; i < label->getChildrenCount(); ++i) {
            n += static_cast<CCNode*>(label->getChildren()->objectAtIndex(i))->isVisible();
        }
        return n;
    }
    const char* font = "fonts/probe.fnt";
};

TEST_F(LabelBMFontRenderTest, GlyphPositionsAndContentSize) {
    struct Place {
        int tag;
        float x, y;
    };
    struct Case {
        const char* text;
        float factor;
        std::vector<Place> glyphs;
        float width, height;
    };
    const Case cases[] = {
        {"AV", 1, {{0, 2, 5}, {1, 5, 5}}, 8, 10},
        // The first line one common height above the second.
        {"A\nB", 1, {{0, 2, 15}, {2, 4, 4}}, 7, 20},
        // A final line feed adds no line.
        {"A\n", 1, {{0, 2, 5}}, 5, 10},
        // Kerned across a line feed and across a glyph the font lacks.
        {"A\nV", 1, {{0, 2, 15}, {2, 0, 5}}, 5, 20},
        {"AxV", 1, {{0, 2, 5}, {2, 5, 5}}, 8, 10},
        // The first glyph is kerned against 0xFFFF.
        {"B", 1, {{0, 5, 4}}, 8, 10},
        // A last glyph narrower in advance than in width widens the content.
        {"AW", 1, {{0, 2, 5}, {1, 9, 5}}, 13, 10},
        {"AV", 2, {{0, 1, 2.5f}, {1, 2.5f, 2.5f}}, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" at factor " << c.factor);
        director->setContentScaleFactor(c.factor);
        CCLabelBMFont* label = CCLabelBMFont::create(c.text, font);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(visibleGlyphs(label), c.glyphs.size());
        for (const Place& p : c.glyphs) {
            CCSprite* g = glyph(label, p.tag);
            ASSERT_NE(g, nullptr) << "tag " << p.tag;
            EXPECT_FLOAT_EQ(g->getPosition().x, p.x) << "tag " << p.tag;
            EXPECT_FLOAT_EQ(g->getPosition().y, p.y) << "tag " << p.tag;
            EXPECT_EQ(g->getZOrder(), p.tag);
        }
        EXPECT_FLOAT_EQ(label->getContentSize().width, c.width);
        EXPECT_FLOAT_EQ(label->getContentSize().height, c.height);
        EXPECT_STREQ(label->getString(), c.text);
    }
    director->setContentScaleFactor(1);
}

TEST_F(LabelBMFontRenderTest, WrappingTable) {
    // Glyph 'a' spans [5k, 5k + 4] at pen 5k; a space advances 3.
    struct Case {
        const char* text;
        float width;
        bool anywhere;
        float scaleX;
        const char* lines;
    };
    const Case cases[] = {
        {"aa aa aa", -1, false, 1, "aa aa aa"},
        {"aa aa aa", 0, false, 1, "aa aa aa"},
        {"aa aa aa", 20, false, 1, "aa\naa\naa"},
        {"aa aa aa", 25, false, 1, "aa aa\naa"},
        // Measured with the label's scale X.
        {"aa aa", 22, false, 1, "aa aa"},
        {"aa aa", 22, false, 2, "aa\naa"},
        // Spaces at the end of a wrapped line go.
        {"aa   aa", 12, false, 1, "aa\naa"},
        // A word wider than the width stays whole on its own line.
        {"aaaa", 6, false, 1, "aaaa"},
        {"a aaaa", 6, false, 1, "a\naaaa"},
        {"aa", 2, false, 1, "aa"},
        // Breaking anywhere: before the first glyph that does not fit, and a
        // glyph wider than the width alone on its line.
        {"aaaa", 12, true, 1, "aa\naa"},
        {"aaa", 2, true, 1, "a\na\na"},
        {"aa aa", 12, true, 1, "aa\naa"},
        {"aa aaa", 20, true, 1, "aa a\naa"},
        // Line feeds, spaces only, glyphs the font lacks and the empty text.
        {"a\n\na", 100, false, 1, "a\n\na"},
        {"aa\naaaa", 12, false, 1, "aa\naaaa"},
        {"   ", 2, false, 1, "   "},
        {"   ", 2, true, 1, "   "},
        {"aa xa", 100, false, 1, "aa xa"},
        {"", 10, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" width " << c.width << " anywhere " << c.anywhere
                                        << " scale " << c.scaleX);
        ProbeLabel* label = ProbeLabel::create("", font);
        label->setScaleX(c.scaleX);
        label->setLineBreakWithoutSpace(c.anywhere);
        label->setWidth(c.width);
        label->setString(c.text);
        EXPECT_EQ(label->shown(), c.lines);
        EXPECT_STREQ(label->getString(), c.text);
    }
}

TEST_F(LabelBMFontRenderTest, OtherChildrenDoNotDisturbWrapping) {
    ProbeLabel* label = ProbeLabel::create("aa aa", font);
    for (int tag : {50, 51, 52}) {
        label->addChild(CCSprite::createWithTexture(label->getTexture(), CCRect(0, 0, 1, 1)), 0, tag);
    }
    label->setWidth(12);
    EXPECT_EQ(label->shown(), "aa\naa");
    label->setLineBreakWithoutSpace(true);
    EXPECT_EQ(label->shown(), "aa\naa");
}

TEST_F(LabelBMFontRenderTest, WrappedLinesAreLaidOutAgain) {
    ProbeLabel* label = ProbeLabel::create("aa aa aa", font, 20);
    ASSERT_EQ(label->shown(), "aa\naa\naa");
    // Tags follow the wrapped text: "aa\naa\naa" puts the third line's glyphs at 6 and 7.
    EXPECT_FLOAT_EQ(glyph(label, 0)->getPosition().y, 25);
    EXPECT_FLOAT_EQ(glyph(label, 3)->getPosition().y, 15);
    EXPECT_FLOAT_EQ(glyph(label, 6)->getPosition().x, 2);
    EXPECT_FLOAT_EQ(glyph(label, 6)->getPosition().y, 5);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 30);
    EXPECT_FALSE(glyph(label, 2)->isVisible()) << "no glyph for the line feed";
}

TEST_F(LabelBMFontRenderTest, AlignmentShiftsEachLine) {
    // "aa" ends at 9, "aaaa" at 19; the content is 20 wide.
    struct Case {
        CCTextAlignment alignment;
        float first, second, third, last;
    };
    const Case cases[] = {
        {kCCTextAlignmentLeft, 2, 7, 2, 17},
        {kCCTextAlignmentCenter, 7.5f, 12.5f, 2.5f, 17.5f},
        {kCCTextAlignmentRight, 13, 18, 3, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment);
        CCLabelBMFont* label = CCLabelBMFont::create("aa\naaaa", font, -1, c.alignment);
        EXPECT_FLOAT_EQ(label->getContentSize().width, 20);
        EXPECT_FLOAT_EQ(glyph(label, 0)->getPosition().x, c.first);
        EXPECT_FLOAT_EQ(glyph(label, 1)->getPosition().x, c.second);
        EXPECT_FLOAT_EQ(glyph(label, 3)->getPosition().x, c.third);
        EXPECT_FLOAT_EQ(glyph(label, 6)->getPosition().x, c.last);
        // Laid out again from scratch: the shift is not applied twice.
        label->setAlignment(c.alignment);
        EXPECT_FLOAT_EQ(glyph(label, 0)->getPosition().x, c.first);
    }
}

TEST_F(LabelBMFontRenderTest, GlyphSpritesAreReusedByTag) {
    CCLabelBMFont* label = CCLabelBMFont::create("aaaa", font);
    ASSERT_EQ(label->getChildrenCount(), 4u);
    CCSprite* first = glyph(label, 0);
    first->setColor(ccc3(255, 0, 0));
    label->setString("a");
    EXPECT_EQ(label->getChildrenCount(), 4u);
    EXPECT_EQ(visibleGlyphs(label), 1u);
    label->setString("aaaaa");
    EXPECT_EQ(label->getChildrenCount(), 5u);
    EXPECT_EQ(visibleGlyphs(label), 5u);
    EXPECT_EQ(glyph(label, 0), first);
    // A reused sprite keeps the colour it was given.
    EXPECT_EQ(first->getDisplayedColor().g, 0);
    label->setString("");
    EXPECT_EQ(visibleGlyphs(label), 0u);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 0);
}

TEST_F(LabelBMFontRenderTest, ColourAndOpacityReachTheGlyphs) {
    CCLabelBMFont* label = CCLabelBMFont::create("aa", font);
    EXPECT_FALSE(label->isCascadeColorEnabled());
    EXPECT_FALSE(label->isCascadeOpacityEnabled());
    EXPECT_TRUE(label->isOpacityModifyRGB()) << "the atlas image is premultiplied";
    label->setColor(ccc3(200, 100, 50));
    label->setOpacity(128);
    // A glyph made after the change takes the label's colour too.
    label->setString("aaa");
    for (int tag = 0; tag < 3; ++tag) {
        SCOPED_TRACE(tag);
        CCSprite* g = glyph(label, tag);
        EXPECT_EQ(g->getDisplayedColor().r, 200);
        EXPECT_EQ(g->getDisplayedColor().g, 100);
        EXPECT_EQ(g->getDisplayedOpacity(), 128);
        ccColor4B corner = g->getQuad().tl.colors;
        EXPECT_EQ(corner.r, 100) << "premultiplied by the opacity";
        EXPECT_EQ(corner.a, 128);
    }
    label->setOpacityModifyRGB(false);
    EXPECT_FALSE(glyph(label, 2)->isOpacityModifyRGB());

    // Under a cascading parent the label's colour is combined with the parent's.
    CCNodeRGBA* parent = CCNodeRGBA::create();
    parent->setCascadeColorEnabled(true);
    parent->setColor(ccc3(128, 128, 128));
    parent->addChild(label);
    label->setColor(ccc3(255, 255, 255));
    EXPECT_EQ(label->getDisplayedColor().r, 128);
    EXPECT_EQ(glyph(label, 0)->getDisplayedColor().r, 128);
    EXPECT_EQ(label->getColor().r, 255);
}

TEST_F(LabelBMFontRenderTest, KernedStringRendersWhereTheMetricsSay) {
    CCLabelBMFont* label = CCLabelBMFont::create("AV", font);
    label->setAnchorPoint(CCPoint(0, 0));
    label->setPosition(CCPoint(1, 1));
    OffscreenTarget target(16, 16);
    ASSERT_TRUE(target.complete());
    unsigned int before = g_uNumberOfDraws;
    renderNodeTree(label, target);
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, clear{0, 0, 0, 0};
    // A covers x 1..4; V, pulled 2 pixels left by the kerning, covers 4..7
    // and is drawn over A. Rows 2..9 hold the glyphs.
    const struct {
        int x, y;
        Pixel expected;
    } probes[] = {
        {0, 5, clear}, {1, 5, red}, {3, 5, red}, {4, 5, green},  {7, 5, green}, {8, 5, clear},
        {2, 1, clear}, {2, 2, red}, {2, 9, red}, {2, 10, clear}, {6, 9, green},
    };
    for (const auto& p : probes) {
        EXPECT_EQ(target.pixel(p.x, p.y), p.expected) << "at " << p.x << ", " << p.y;
    }
}

TEST_F(LabelBMFontRenderTest, LabelsWithoutAUsableFont) {
    // No font: nothing is laid out, whatever the text.
    CCLabelBMFont* bare = CCLabelBMFont::create();
    ASSERT_NE(bare, nullptr);
    bare->setString("aa");
    EXPECT_EQ(bare->getChildrenCount(), 0u);
    EXPECT_FLOAT_EQ(bare->getContentSize().width, 0);
    EXPECT_STREQ(bare->getString(), "aa");
    OffscreenTarget target(8, 8);
    unsigned int before = g_uNumberOfDraws;
    renderNodeTree(bare, target);
    EXPECT_EQ(g_uNumberOfDraws, before);
    // Given a font later, the text shows.
    bare->setFntFile(font);
    EXPECT_EQ(visibleGlyphs(bare), 2u);
    EXPECT_STREQ(bare->getFntFile(), font);

    std::string log = captureStdout([&] { EXPECT_EQ(CCLabelBMFont::create("a", "fonts/missing.fnt"), nullptr); });
    EXPECT_NE(log.find("CCLabelBMFont: Impossible to create font. Please check file: 'fonts/missing.fnt'"),
              std::string::npos);
    // A font whose atlas image is missing cannot be shown either.
    writeFile("fonts/noimage.fnt", "common lineHeight=10 pages=1\npage id=0 file=\"gone.png\"\n"
                                   "char id=97 x=0 y=0 width=4 height=8 xadvance=5\n");
    EXPECT_EQ(CCLabelBMFont::create("a", "fonts/noimage.fnt"), nullptr);

    // An unloadable replacement keeps the current font.
    CCLabelBMFont* label = CCLabelBMFont::create("aa", font);
    log = captureStdout([&] { label->setFntFile("fonts/missing.fnt"); });
    EXPECT_NE(log.find("Assert failed: CCLabelBMFont: Impossible to create font. Please check file"),
              std::string::npos);
    EXPECT_STREQ(label->getFntFile(), font);
    label->setString("aaa");
    EXPECT_EQ(visibleGlyphs(label), 3u);

    // Text that is not UTF-8 shows as nothing but is kept as given.
    label->setString("\xff\xfe");
    EXPECT_EQ(visibleGlyphs(label), 0u);
    EXPECT_STREQ(label->getString(), "\xff\xfe");
}

TEST_F(LabelBMFontRenderTest, LabelMenuItemSetsTheTextAndRecoloursTheGlyphs) {
    CCLabelBMFont* label = CCLabelBMFont::create("a", font);
    CCMenuItemLabel* item = CCMenuItemLabel::create(label);
    item->setString("aaa");
    EXPECT_STREQ(label->getString(), "aaa");
    EXPECT_EQ(visibleGlyphs(label), 3u);
    EXPECT_FLOAT_EQ(item->getContentSize().width, 15);
    EXPECT_FLOAT_EQ(item->getContentSize().height, 10);
    item->setEnabled(false);
    EXPECT_EQ(glyph(label, 2)->getDisplayedColor().r, 126);
    item->setEnabled(true);
    EXPECT_EQ(glyph(label, 2)->getDisplayedColor().r, 255);
}

TEST_F(LabelBMFontRenderTest, MisusedInitialisersAreRefused) {
    ScriptCallScope scope;
    EXPECT_THROW(CCLabelBMFont::create("a", nullptr), ScriptError);
    EXPECT_THROW(CCLabelBMFont::create(nullptr, font), ScriptError);
    CCLabelBMFont* label = CCLabelBMFont::create("a", font);
    EXPECT_THROW(label->initWithString("b", font), ScriptError);
    EXPECT_STREQ(label->getString(), "a");
}

} // namespace
