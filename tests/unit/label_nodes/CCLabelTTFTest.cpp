// The TrueType label: which setters render (a label that counts the textures
// it is given), sizes at content scale 2, lit pixels aligned inside fixed
// dimensions, the create and init alignments, font definitions, and text
// textures in the director's pixel format. DejaVu Sans from the fonts
// packages is the pinned test font; glyph pixels are not compared.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "CCConfiguration.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "label_nodes/CCLabelTTF.h"
#include "support/Checks.h"
#include "textures/CCTexture2D.h"
#include "unit/textures/TextureTestSupport.h"

using namespace engine;
using namespace engine::test;

namespace {

// Shared by the tests as the starting font, so a case that sets this name again counts as no
// change.
constexpr const char* kFont = "DejaVu Sans";

// Every render hands the label one new texture.
class CountingLabel : public CCLabelTTF {
public:
    // Counts first and then forwards; without the call to the base class the label would keep its
    // old texture and the size and identity checks would fail.
    void setTexture(CCTexture2D* texture) override {
        ++renders;
        CCLabelTTF::setTexture(texture);
    }
    int renders = 0;
};

// Lit pixels of the target between rows fromY and toY (GL rows, bottom first).
Ink inkOf(const OffscreenTarget& target, int fromY = 0, int toY = -1) {
    // The default of -1 stands for the top row of the target, so a call without a range covers the
    // whole image.
    if (toY < 0) {
        toY = target.height() - 1;
    }
    std::vector<uint8_t> pixels = target.pixels();
    // The qualified name selects the shared helper that works on raw pixels. Rows are passed on as
    // read back, bottom first, so a large y in the result means near the top of the label.
    return engine::test::inkOf(pixels.data(), target.width(), fromY, toY, 3, 64);
}

// Supplies labels in a known starting state and a way to draw one into a target of exactly its own
// size, so that ink positions can be read as positions inside the label.
class LabelTTFRenderTest : public DirectorRenderTest {
protected:
    void TearDown() override {
        // The default format is static and outlives a single test. One test here switches it to 16
        // bits, so it is put back for whatever runs next.
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        DirectorRenderTest::TearDown();
    }

    // "Ag" (or the given text) in the test font at 14, natural size, centred, top.
    CountingLabel* counting(const char* text = "Ag") {
        auto* label = new CountingLabel();
        // All settings are spelled out because the "same value" cases of the render table repeat
        // exactly these: size 14, no fixed dimensions, centred, top.
        EXPECT_TRUE(
            label->initWithString(text, kFont, 14, CCSizeZero, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop));
        label->autorelease();
        // Reset after initialisation, so that only renders caused by the test's own calls are
        // counted.
        label->renders = 0;
        return label;
    }

    // The label drawn from the bottom-left corner of a target of its size.
    std::unique_ptr<OffscreenTarget> draw(CCLabelTTF* label) {
        // The content size is in points, so at content scale 2 the target keeps the size it has at
        // scale 1. Any fraction is cut off by the casts.
        CCSize size = label->getContentSize();
        auto target = std::make_unique<OffscreenTarget>(static_cast<int>(size.width), static_cast<int>(size.height));
        EXPECT_TRUE(target->complete());
        // The label is left with this anchor and position; tests that draw it do not get the old
        // ones back.
        label->setAnchorPoint(CCPoint(0, 0));
        label->setPosition(CCPoint(0, 0));
        renderNodeTree(label, *target);
        return target;
    }
};

// Each row applies one change to a fresh label and states how many new textures it may cost.
// Setting an equal value costs none, and neither does a change made with the update flag off.
TEST_F(LabelTTFRenderTest, OnlyRealChangesRender) {
    // The last but one group of settings differs from the starting label in nearly every field,
    // yet must render once and not once per field. The lambda captures this object by reference,
    // so it has to stay alive until the loop is done.
    ccFontDefinition definition;
    definition.m_fontName = "DejaVu Serif";
    definition.m_fontSize = 18;
    definition.m_shadow.m_shadowEnabled = true;
    definition.m_shadow.m_shadowOffset = CCSize(2, -2);
    definition.m_shadow.m_shadowOpacity = 1;
    definition.m_shadow.m_shadowBlur = 0;
    definition.m_stroke.m_strokeEnabled = true;
    definition.m_stroke.m_strokeColor = ccRED;
    definition.m_stroke.m_strokeSize = 1;
    definition.m_fontFillColor = ccBLUE;

    const std::string sameFont = kFont; // equal text at another address
    struct Case {
        const char* name;
        std::function<void(CCLabelTTF*)> change;
        int renders;
    };
    // A row that makes two calls gives the sum for both, which shows whether the second call was
    // recognised as a repeat.
    const Case cases[] = {
        {"same string", [](CCLabelTTF* l) { l->setString(std::string("Ag").c_str()); }, 0},
        {"other string", [](CCLabelTTF* l) { l->setString("Bg"); }, 1},
        {"empty string", [](CCLabelTTF* l) { l->setString(""); }, 1},
        {"same font size", [](CCLabelTTF* l) { l->setFontSize(14); }, 0},
        {"other font size", [](CCLabelTTF* l) { l->setFontSize(14.5f); }, 1},
        {"same font name", [&](CCLabelTTF* l) { l->setFontName(sameFont.c_str()); }, 0},
        {"other font name", [](CCLabelTTF* l) { l->setFontName("DejaVu Serif"); }, 1},
        {"same dimensions", [](CCLabelTTF* l) { l->setDimensions(CCSize(0, 0)); }, 0},
        {"other width", [](CCLabelTTF* l) { l->setDimensions(CCSize(40, 0)); }, 1},
        {"other height", [](CCLabelTTF* l) { l->setDimensions(CCSize(0, 40)); }, 1},
        {"same horizontal alignment", [](CCLabelTTF* l) { l->setHorizontalAlignment(kCCTextAlignmentCenter); }, 0},
        {"other horizontal alignment", [](CCLabelTTF* l) { l->setHorizontalAlignment(kCCTextAlignmentRight); }, 1},
        {"same vertical alignment", [](CCLabelTTF* l) { l->setVerticalAlignment(kCCVerticalTextAlignmentTop); }, 0},
        {"other vertical alignment", [](CCLabelTTF* l) { l->setVerticalAlignment(kCCVerticalTextAlignmentBottom); }, 1},
        {"shadow on", [](CCLabelTTF* l) { l->enableShadow(CCSize(2, -2), 1, 0); }, 1},
        {"shadow on without update", [](CCLabelTTF* l) { l->enableShadow(CCSize(2, -2), 1, 0, false); }, 0},
        {"shadow on twice with the same values",
         [](CCLabelTTF* l) {
             // The first call turns the shadow on and renders; the second finds every value equal
             // and does nothing.
             l->enableShadow(CCSize(2, -2), 0.5f, 1);
             l->enableShadow(CCSize(2, -2), 0.5f, 1);
         },
         1},
        {"shadow blur changed",
         [](CCLabelTTF* l) {
             // Offset and opacity stay equal and only the blur goes from 1 to 2, so a comparison
             // that left out the blur would give 1 here instead of 2.
             l->enableShadow(CCSize(2, -2), 0.5f, 1);
             l->enableShadow(CCSize(2, -2), 0.5f, 2);
         },
         2},
        {"shadow off while off", [](CCLabelTTF* l) { l->disableShadow(true); }, 0},
        {"shadow off while on",
         [](CCLabelTTF* l) {
             // The shadow is stored as on without rendering, so the single render counted comes
             // from switching it off.
             l->enableShadow(CCSize(1, 1), 1, 0, false);
             l->disableShadow(true);
         },
         1},
        {"stroke on twice with the same values",
         [](CCLabelTTF* l) {
             // Same rule as for the shadow: equal colour and size make the second call a repeat.
             l->enableStroke(ccRED, 2);
             l->enableStroke(ccRED, 2);
         },
         1},
        {"stroke colour changed",
         [](CCLabelTTF* l) {
             // The size stays at 2, so the second render is due to the colour alone.
             l->enableStroke(ccRED, 2);
             l->enableStroke(ccc3(0, 255, 0), 2);
         },
         2},
        {"stroke off while off", [](CCLabelTTF* l) { l->disableStroke(true); }, 0},
        {"stroke off without update",
         [](CCLabelTTF* l) {
             // Both calls change the stored state but ask for no update, so the label keeps its
             // texture throughout.
             l->enableStroke(ccRED, 2, false);
             l->disableStroke(false);
         },
         0},
        {"same fill colour", [](CCLabelTTF* l) { l->setFontFillColor(ccWHITE); }, 0},
        {"other fill colour", [](CCLabelTTF* l) { l->setFontFillColor(ccc3(255, 255, 254)); }, 1},
        {"other fill colour without update", [](CCLabelTTF* l) { l->setFontFillColor(ccRED, false); }, 0},
        {"a whole definition renders once", [&](CCLabelTTF* l) { l->setTextDefinition(&definition); }, 1},
        {"no definition", [](CCLabelTTF* l) { l->setTextDefinition(nullptr); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingLabel* label = counting();
        CCTexture2D* before = label->getTexture();
        before->retain(); // so a new texture cannot reuse its address
        c.change(label);
        EXPECT_EQ(label->renders, c.renders);
        // Checks the counter against the texture itself: the label still holds the old one exactly
        // when no render was expected.
        EXPECT_EQ(label->getTexture() == before, c.renders == 0);
        // Balances the retain above; after this the old texture lives only as long as the label or
        // the pool keeps it.
        before->release();
    }
}

// With empty text, setters only store their values, and the first real string is rendered with all
// of them. Setting the string itself renders even when the new string is empty.
TEST_F(LabelTTFRenderTest, EmptyTextStoresSettingsWithoutRendering) {
    CountingLabel* label = counting("");
    EXPECT_EQ(label->getContentSize().width, 0);
    EXPECT_EQ(label->getContentSize().height, 0);
    EXPECT_EQ(label->getTextureRect().size.width, 0);

    // Each value differs from the starting one, so on a label with text every one of these five
    // calls would render.
    label->setFontSize(20);
    label->setFontName("DejaVu Serif");
    label->setDimensions(CCSize(80, 30));
    label->setHorizontalAlignment(kCCTextAlignmentRight);
    label->setVerticalAlignment(kCCVerticalTextAlignmentBottom);
    EXPECT_EQ(label->renders, 0);
    EXPECT_EQ(label->getFontSize(), 20);
    EXPECT_STREQ(label->getFontName(), "DejaVu Serif");
    EXPECT_EQ(label->getDimensions().width, 80);
    EXPECT_EQ(label->getHorizontalAlignment(), kCCTextAlignmentRight);
    EXPECT_EQ(label->getVerticalAlignment(), kCCVerticalTextAlignmentBottom);

    label->setString("Ag");
    EXPECT_EQ(label->renders, 1);
    EXPECT_EQ(label->getContentSize().width, 80) << "rendered into the stored dimensions";
    EXPECT_EQ(label->getContentSize().height, 30);
    // The temporary target lives until the end of the full statement, so it is still there while
    // its pixels are read.
    Ink ink = inkOf(*draw(label));
    ASSERT_TRUE(ink.any());
    // The box is 80 wide, so its columns run from 0 to 79 and right-aligned ink has to end within
    // the last four. Rows count from the bottom, hence a small minY for bottom alignment.
    EXPECT_GE(ink.maxX, 76) << "right";
    EXPECT_LE(ink.minY, 4) << "bottom";

    label->setString("");
    EXPECT_EQ(label->renders, 2) << "an empty new text renders too";
    // The fixed dimensions still apply, so empty text gives a blank texture of the box size and
    // not a zero size as at the start of the test.
    EXPECT_EQ(label->getContentSize().width, 80) << "an empty box";

    // A render that fails is not reported: the label shows the empty texture.
    label->setString("Ag");
    label->setFontSize(0);
    // Continues from 2: the new string is the third render and the impossible font size the
    // fourth. The failed attempt counts too, since the label is still handed a texture.
    EXPECT_EQ(label->renders, 4);
    ASSERT_NE(label->getTexture(), nullptr);
    // Name 0 means that no GL texture exists behind the object, and the label's size falls to zero
    // even though fixed dimensions are set.
    EXPECT_EQ(label->getTexture()->getName(), 0u);
    EXPECT_EQ(label->getContentSize().width, 0);
    EXPECT_EQ(label->getContentSize().height, 0);

    // While this scope is alive a failed check throws ScriptError. It lasts to the end of the
    // test, so it comes after the calls that should run without it.
    ScriptCallScope fromScript;
    EXPECT_THROW(label->setString(nullptr), ScriptError);
}

// Compares the label's texture with textures rendered directly from definitions given in pixels,
// which shows what the label passed on after scaling its values in points.
TEST_F(LabelTTFRenderTest, SizesAtContentScaleTwo) {
    director->setContentScaleFactor(2);

    // Renders without a label, so no content scale is applied to the definition. It is taken by
    // value, and the texture is gone when the lambda returns; only its pixel size is kept.
    auto pixelSize = [](ccFontDefinition definition) {
        CCTexture2D texture;
        EXPECT_TRUE(texture.initWithString("Ag", &definition));
        return texture.getContentSizeInPixels();
    };
    ccFontDefinition at25;
    at25.m_fontName = kFont;
    at25.m_fontSize = 25;
    ccFontDefinition at12 = at25;
    at12.m_fontSize = 12;
    // Guards the comparisons below: if both font sizes gave the same height, a label that forgot
    // to scale would pass as well.
    ASSERT_NE(pixelSize(at25).height, pixelSize(at12).height) << "the test cannot tell the sizes apart";

    CCLabelTTF* label = CCLabelTTF::create("Ag", kFont, 12.75f);
    ASSERT_NE(label, nullptr);
    CCSize pixels = label->getTexture()->getContentSizeInPixels();
    // 12.75 x 2 is 25.5, and the fraction is cut off to give 25.
    EXPECT_EQ(pixels.width, pixelSize(at25).width) << "12.75 x 2 rendered at 25";
    EXPECT_EQ(pixels.height, pixelSize(at25).height);
    EXPECT_EQ(label->getContentSize().width, pixels.width / 2);
    EXPECT_EQ(label->getContentSize().height, pixels.height / 2);
    // The caller owns the returned definition, so it goes into a unique_ptr here and in the other
    // tests that ask for one.
    std::unique_ptr<ccFontDefinition> points(label->getTextDefinition());
    // The size is reported from the whole number 25: halved and cut off it is 12, so neither 12.75
    // nor 12.5 comes back.
    EXPECT_EQ(points->m_fontSize, 12) << "in points, the fraction dropped";

    // Dimensions, stroke size and shadow offset scale too; blur and opacity do not.
    label->setDimensions(CCSize(50, 21));
    // 50 x 21 points become 100 x 42 pixels, and the content size below divides by the factor
    // again.
    EXPECT_EQ(label->getTexture()->getPixelsWide(), 100u);
    EXPECT_EQ(label->getTexture()->getPixelsHigh(), 42u);
    EXPECT_EQ(label->getContentSize().width, 50);
    EXPECT_EQ(label->getContentSize().height, 21);

    // Back to the natural size; with the fixed box still set, the texture would not show the room
    // that stroke and shadow need.
    label->setDimensions(CCSizeZero);
    label->enableStroke(ccRED, 1.5f);
    label->enableShadow(CCSize(2, -3), 0.5f, 1);
    // The values the label should hand on at factor 2: stroke 1.5 becomes 3 and the offset (2, -3)
    // becomes (4, -6), while opacity 0.5 and blur 1 stay as they are.
    ccFontDefinition scaled = at25;
    scaled.m_stroke.m_strokeEnabled = true;
    scaled.m_stroke.m_strokeColor = ccRED;
    scaled.m_stroke.m_strokeSize = 3;
    scaled.m_shadow.m_shadowEnabled = true;
    scaled.m_shadow.m_shadowOffset = CCSize(4, -6);
    scaled.m_shadow.m_shadowOpacity = 0.5f;
    scaled.m_shadow.m_shadowBlur = 1;
    CCSize expected = pixelSize(scaled);
    // Makes sure that the effects do enlarge the texture, since otherwise equal sizes would say
    // nothing about them.
    ASSERT_GT(expected.width, pixelSize(at25).width);
    EXPECT_EQ(label->getTexture()->getContentSizeInPixels().width, expected.width);
    EXPECT_EQ(label->getTexture()->getContentSizeInPixels().height, expected.height);

    // Fetched again because the earlier definition is a snapshot taken before the effects were
    // set. The values come back in points: 3 / 2 = 1.5.
    points.reset(label->getTextDefinition());
    EXPECT_EQ(points->m_stroke.m_strokeSize, 1.5f);
    EXPECT_EQ(points->m_shadow.m_shadowOffset.width, 2);
    EXPECT_EQ(points->m_shadow.m_shadowOffset.height, -3);
    EXPECT_EQ(points->m_shadow.m_shadowBlur, 1);
    EXPECT_EQ(points->m_shadow.m_shadowOpacity, 0.5f);
}

// Draws the same short text with all nine pairs of alignments at two content scales and looks only
// at where the lit pixels lie, so the exact glyph shapes do not matter.
TEST_F(LabelTTFRenderTest, LitPixelsFollowTheAlignmentsInsideFixedDimensions) {
    constexpr int kW = 120, kH = 60;
    struct Case {
        CCTextAlignment horizontal;
        CCVerticalTextAlignment vertical;
    };
    const Case cases[] = {
        {kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop},
        {kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop},
        {kCCTextAlignmentRight, kCCVerticalTextAlignmentTop},
        {kCCTextAlignmentLeft, kCCVerticalTextAlignmentCenter},
        {kCCTextAlignmentCenter, kCCVerticalTextAlignmentCenter},
        {kCCTextAlignmentRight, kCCVerticalTextAlignmentCenter},
        {kCCTextAlignmentLeft, kCCVerticalTextAlignmentBottom},
        {kCCTextAlignmentCenter, kCCVerticalTextAlignmentBottom},
        {kCCTextAlignmentRight, kCCVerticalTextAlignmentBottom},
    };
    // The layout is in points whatever the content scale.
    for (float factor : {1.0f, 2.0f}) {
        // Set before the label is created, because the text is rendered during creation with the
        // factor in force at that time.
        director->setContentScaleFactor(factor);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "factor " << factor << ", horizontal " << c.horizontal << ", vertical " << c.vertical);
            CCLabelTTF* label = CCLabelTTF::create("Ag", kFont, 16, CCSize(kW, kH), c.horizontal, c.vertical);
            ASSERT_NE(label, nullptr);
            // These stop the test at once if the box is wrong, as the limits below are measured
            // from its edges.
            ASSERT_EQ(label->getContentSize().width, kW);
            ASSERT_EQ(label->getContentSize().height, kH);
            std::unique_ptr<OffscreenTarget> target = draw(label);
            Ink ink = inkOf(*target);
            ASSERT_TRUE(ink.any()) << "no ink; image at " << target->save("label-ttf-alignment");
            // Keeps the three horizontal checks apart: with ink less than 40 columns wide, text
            // that starts at column 3 or before cannot also be centred near 60 or reach column
            // 116.
            EXPECT_LT(ink.maxX - ink.minX, kW / 3) << "the text is narrower than the box";
            switch (c.horizontal) {
            case kCCTextAlignmentLeft: EXPECT_LE(ink.minX, 3); break;
            // The middle of the ink must lie between columns 57 and 63; for right alignment the
            // last lit column must be 116 or more of 0 to 119.
            case kCCTextAlignmentCenter: EXPECT_NEAR(ink.centreX(), kW / 2.0, 3); break;
            case kCCTextAlignmentRight: EXPECT_GE(ink.maxX, kW - 4); break;
            }
            // GL rows count from the bottom.
            switch (c.vertical) {
            // Top means lit pixels at row 53 or above, centre a middle between rows 25 and 35,
            // bottom a pixel at row 7 or below. The limits are wider than the horizontal ones
            // because a line of text has empty space above and below its glyphs.
            case kCCVerticalTextAlignmentTop: EXPECT_GE(ink.maxY, kH - 7); break;
            case kCCVerticalTextAlignmentCenter: EXPECT_NEAR(ink.centreY(), kH / 2.0, 5); break;
            case kCCVerticalTextAlignmentBottom: EXPECT_LE(ink.minY, 7); break;
            }
        }
    }
}

// The two ways to make a label from three arguments differ in their default horizontal alignment,
// and the test pins this both in the getters and in the drawn pixels.
TEST_F(LabelTTFRenderTest, ThreeArgumentCreateCentresWhileInitAlignsLeft) {
    // The long second line sets the texture width, so the single letter above it has room to move
    // and shows the alignment.
    const char* text = "A\nAAAAAAAAAA";
    CCLabelTTF* created = CCLabelTTF::create(text, kFont, 16);
    auto* initialised = new CCLabelTTF();
    ASSERT_TRUE(initialised->initWithString(text, kFont, 16));
    initialised->autorelease();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getHorizontalAlignment(), kCCTextAlignmentCenter);
    EXPECT_EQ(initialised->getHorizontalAlignment(), kCCTextAlignmentLeft);
    EXPECT_EQ(created->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    EXPECT_EQ(initialised->getVerticalAlignment(), kCCVerticalTextAlignmentTop);

    // The short first line (the upper half of the texture) shows where it
    // goes. One target at a time: the newest is the one bound.
    const int width = static_cast<int>(created->getContentSize().width);
    // Rows from half the height upwards hold the first line, because rows count from the bottom.
    const int half = static_cast<int>(created->getContentSize().height) / 2;
    // The target is destroyed when the lambda returns, before the next call makes another one.
    auto firstLine = [&](CCLabelTTF* label) {
        std::unique_ptr<OffscreenTarget> target = draw(label);
        return inkOf(*target, half, target->height() - 1);
    };
    Ink centredLine = firstLine(created);
    Ink leftLine = firstLine(initialised);
    ASSERT_TRUE(centredLine.any() && leftLine.any());
    EXPECT_NEAR(centredLine.centreX(), width / 2.0, 3);
    EXPECT_LE(leftLine.minX, 3);
    // One letter takes about a tenth of the ten-letter line, so it ends well inside the first
    // quarter; a centred letter would not.
    EXPECT_LT(leftLine.maxX, width / 4);

    // A label made without arguments has empty text and zero size but working defaults, so giving
    // it a string is enough to show something.
    CCLabelTTF* plain = CCLabelTTF::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->getString(), "");
    EXPECT_STREQ(plain->getFontName(), "Helvetica");
    EXPECT_EQ(plain->getFontSize(), 12);
    EXPECT_EQ(plain->getHorizontalAlignment(), kCCTextAlignmentLeft);
    EXPECT_EQ(plain->getContentSize().width, 0);
    plain->setString("Ag");
    EXPECT_GT(plain->getContentSize().width, 0) << "the default family stands in for Helvetica";

    // From script, null text is refused with an exception and not with a null label.
    ScriptCallScope fromScript;
    EXPECT_THROW(CCLabelTTF::create(nullptr, kFont, 12), ScriptError) << "and the half-made label is freed";
}

// Sends a definition through a label and reads it back, checks its fill colour in the pixels, and
// then applies a second definition to see which settings it replaces.
TEST_F(LabelTTFRenderTest, FontDefinitionsApplyAndReport) {
    ccFontDefinition definition;
    definition.m_fontName = kFont;
    definition.m_fontSize = 20;
    definition.m_alignment = kCCTextAlignmentRight;
    definition.m_vertAlignment = kCCVerticalTextAlignmentBottom;
    definition.m_dimensions = CCSize(90, 40);
    definition.m_fontFillColor = ccc3(255, 0, 0);
    definition.m_stroke.m_strokeEnabled = true;
    definition.m_stroke.m_strokeColor = ccc3(0, 255, 0);
    definition.m_stroke.m_strokeSize = 2;

    CCLabelTTF* label = CCLabelTTF::createWithFontDefinition("Ag", definition);
    ASSERT_NE(label, nullptr);
    std::unique_ptr<ccFontDefinition> back(label->getTextDefinition());
    EXPECT_EQ(back->m_fontName, kFont);
    EXPECT_EQ(back->m_fontSize, 20);
    EXPECT_EQ(back->m_alignment, kCCTextAlignmentRight);
    EXPECT_EQ(back->m_vertAlignment, kCCVerticalTextAlignmentBottom);
    EXPECT_EQ(back->m_dimensions.width, 90);
    EXPECT_EQ(back->m_fontFillColor.g, 0);
    EXPECT_TRUE(back->m_stroke.m_strokeEnabled);
    EXPECT_EQ(back->m_stroke.m_strokeColor.g, 255);
    EXPECT_FALSE(back->m_shadow.m_shadowEnabled);
    // Not an exact comparison, since the stroke may make the texture wider than the 90-point box.
    // The next check ties the label's size to whatever the texture became.
    EXPECT_GE(label->getContentSize().width, 90) << "the box, and room for the stroke";
    EXPECT_EQ(label->getContentSize().width, label->getTexture()->getContentSize().width);

    // The fill colour is rendered into the texture: red glyphs, no blue.
    label->disableStroke();
    std::unique_ptr<OffscreenTarget> target = draw(label);
    std::vector<uint8_t> pixels = target->pixels();
    bool red = false;
    // Steps through the four bytes of each pixel. One strongly red pixel is enough to prove the
    // fill colour, while the limit on blue applies to every pixel and would catch white text.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        red = red || (pixels[i] > 200 && pixels[i + 1] < 40 && pixels[i + 2] < 40);
        EXPECT_LT(pixels[i + 2], 40);
    }
    EXPECT_TRUE(red);
    target.reset();

    // A definition with the shadow and stroke off leaves the label's on.
    label->enableStroke(ccc3(0, 255, 0), 2);
    label->enableShadow(CCSize(3, -3), 1, 0);
    // Leaves alignment, dimensions and fill colour at the definition's own defaults.
    ccFontDefinition plain;
    plain.m_fontName = "DejaVu Serif";
    plain.m_fontSize = 11;
    label->setTextDefinition(&plain);
    // Shadow and stroke survive, but the rest is overwritten even where the definition was left at
    // its defaults: the alignment goes from right to centre, and the fill colour's green from 0 to
    // 255.
    back.reset(label->getTextDefinition());
    EXPECT_TRUE(back->m_shadow.m_shadowEnabled);
    EXPECT_EQ(back->m_shadow.m_shadowOffset.width, 3);
    EXPECT_TRUE(back->m_stroke.m_strokeEnabled);
    EXPECT_EQ(back->m_fontName, "DejaVu Serif");
    EXPECT_EQ(back->m_fontSize, 11);
    EXPECT_EQ(back->m_alignment, kCCTextAlignmentCenter) << "the definition's default";
    EXPECT_EQ(back->m_fontFillColor.g, 255);
    EXPECT_EQ(label->getContentSize().width, label->getTexture()->getContentSize().width);
}

TEST_F(LabelTTFRenderTest, TextTexturesTakeTheDirectorsPixelFormat) {
    // The configuration goes with the director: set the format for the next one.
    CCDirector::sharedDirector()->end();
    // end() only marks the director for removal; the next pass of the main loop carries it out.
    // Without this call sharedDirector() would hand back the old director and the new format would
    // not be read.
    CCDirector::sharedDirector()->mainLoop();
    CCDictionary* values = CCConfiguration::sharedConfiguration()->getValueDictionary();
    values->setObject(CCString::create("rgba4444"), "engine.texture.pixel_format_for_png");
    // Creating the new director reads the format from the configuration. The fixture's pointer is
    // replaced as well, since the old director is gone.
    director = CCDirector::sharedDirector();
    // Removed as soon as it has been read, so that directors created later do not pick it up.
    values->removeObjectForKey("engine.texture.pixel_format_for_png");
    ASSERT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA4444);

    CCLabelTTF* label = CCLabelTTF::create("Ag", kFont, 16);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTexture()->getPixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_TRUE(label->getTexture()->hasPremultipliedAlpha());
    // The blend source has to match the premultiplied texture; multiplying by alpha a second time
    // would darken the edges of the glyphs.
    EXPECT_EQ(label->getBlendFunc().src, static_cast<GLenum>(GL_ONE)) << "premultiplied blending";
    Ink ink = inkOf(*draw(label));
    EXPECT_TRUE(ink.any()) << "the 16-bit texture draws";

    // The default is looked up at each render and not kept by the label, so the next change of
    // text switches the same label to 32 bits.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    label->setString("Ab");
    EXPECT_EQ(label->getTexture()->getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
}

} // namespace
