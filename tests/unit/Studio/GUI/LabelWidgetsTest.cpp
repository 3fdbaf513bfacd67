// The label widgets: the TrueType label's stored and drawn fonts, its fit
// to the widget's size and its pressed growth; the atlas label drawn pixel
// by pixel from a generated 16-cell map (first codes, no map, item sizes of
// 0 or less, flips, clones); the bitmap-font label's text waiting for its
// font and its renderer replaced per font; and the object factory's records.
#include "WidgetTestSupport.h"

#include "Studio/GUI/Label.h"
#include "Studio/GUI/LabelAtlas.h"
#include "Studio/GUI/LabelBMFont.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"

#include <fstream>
#include <memory>
#include <sstream>

namespace engine::test {
namespace {

using namespace engine::ui;

// Tests that check a font name or refit to a font change set this name, so they don't depend on
// the two default names a new label starts with.
constexpr const char* kLabelTestFont = "DejaVu Sans";

// Cell i of the generated map: 8 x 8 pixels, four cells a row from the top
// left, each of its own colour.
Pixel atlasCellColour(int cell) {
    // Cell 5 gives (80, 175, 255) and cell 15 gives (240, 15, 255). Red moves by 16 per cell, far
    // more than the tolerance of 2 used when comparing, so no two cells can be confused. Keep
    // cells within 0 to 15: at 16 the red byte would wrap to 0 and repeat cell 0's.
    return Pixel{static_cast<uint8_t>(cell * 16), static_cast<uint8_t>(255 - cell * 16),
                 static_cast<uint8_t>((cell % 2) * 255), 255};
}

class LabelWidgetsTest : public WidgetTouchTest {
protected:
    void SetUp() override {
        WidgetTouchTest::SetUp();
        // Integer division turns a pixel into its cell: (9, 10) lies in row 1, column 1, so 1 * 4
        // + 1 = cell 5.
        writePng("digits.png", 32, 32, [](int x, int y) { return atlasCellColour((y / 8) * 4 + x / 8); });
    }
    // Gives null when the renderer is missing or of another class, so callers use it on labels
    // from create() or clone(). It asks the label again on every call and so never holds on to an
    // old renderer.
    static CCLabelTTF* ttf(Label* label) { return dynamic_cast<CCLabelTTF*>(label->getVirtualRenderer()); }
    // The widget drawn centred in a target of w x h.
    static std::unique_ptr<OffscreenTarget> drawCentred(Widget* widget, int w, int h) {
        // A target exactly as large as the widget is filled by it, which puts character i of an
        // atlas label at x = 8 * i. The widget stays at the new position afterwards; the caller
        // owns the returned target.
        auto target = std::make_unique<OffscreenTarget>(w, h);
        // An ASSERT macro can't be used here, because it returns without a value and this function
        // has one to return.
        EXPECT_TRUE(target->complete());
        widget->setPosition(CCPoint(w / 2.0f, h / 2.0f));
        renderNodeTree(widget, *target);
        return target;
    }
    // Looks at the alpha byte of each pixel alone, starting at offset 3 in steps of 4, so a pixel
    // with colour but zero alpha still counts as nothing drawn.
    static bool drawsNothing(const OffscreenTarget& target) {
        std::vector<uint8_t> rgba = target.pixels();
        for (size_t i = 3; i < rgba.size(); i += 4) {
            if (rgba[i] != 0) {
                return false;
            }
        }
        return true;
    }
    // The cells the text shows, read at the centre of each 8-pixel quad.
    static ::testing::AssertionResult showsCells(const OffscreenTarget& target, const std::vector<int>& cells) {
        // Character 2 is read at x = 2 * 8 + 4 = 20, y = 4. This holds for an unscaled single row
        // that starts at the target's left edge. Anything drawn beyond the listed cells isn't
        // looked at.
        for (size_t i = 0; i < cells.size(); ++i) {
            auto got = pixelNear(target.pixel(static_cast<int>(i) * 8 + 4, 4), atlasCellColour(cells[i]), 2);
            if (!got) {
                return got << " at character " << i;
            }
        }
        return ::testing::AssertionSuccess();
    }
    // A bitmap font's description names its page image, which cocos2d looks for beside it, so both
    // files go into the same folder. Call this before the first setFntFile.
    void copyFontIntoBundle() {
        for (const char* file : {"blocks.fnt", "blocks.png"}) {
            std::ifstream in(std::string(VELMO_SOURCE_ROOT) + "/tests/script/cc/res/" + file, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            writeFile(std::string("fonts/") + file, bytes.str());
        }
    }
};

TEST_F(LabelWidgetsTest, ALabelReportsItsStoredFontWhileTheRendererKeepsItsOwnUntilSet) {
    // The widget and its renderer each hold a font name and size, and they disagree at first:
    // getFontSize() says 10 while the text is drawn at 12. The setters below write both, which
    // brings them together.
    Label* label = Label::create();
    EXPECT_STREQ(label->getFontName(), "Thonburi");
    EXPECT_EQ(label->getFontSize(), 10);
    EXPECT_STREQ(ttf(label)->getFontName(), "Helvetica");
    EXPECT_EQ(ttf(label)->getFontSize(), 12.0f);
    EXPECT_FALSE(label->isTouchEnabled());
    EXPECT_STREQ(label->getDescription(), "Label");

    label->setText("Wide text");
    // A copy, so the refits caused by the font setters can't change the value compared against.
    CCSize before = label->getSize();
    label->setFontName(kLabelTestFont);
    label->setFontSize(30);
    EXPECT_STREQ(ttf(label)->getFontName(), kLabelTestFont);
    EXPECT_EQ(ttf(label)->getFontSize(), 30.0f);
    // Following its text, the widget refits to the larger font.
    EXPECT_GT(label->getSize().width, before.width);
    EXPECT_TRUE(label->getSize().equals(ttf(label)->getContentSize()));
    // Three characters of three bytes each.
    label->setText("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    // The length counts the bytes of the UTF-8 text, 3 * 3 = 9, not its three characters.
    EXPECT_EQ(label->getStringLength(), 9);
}

TEST_F(LabelWidgetsTest, TheFitFollowsTheTextOrStretchesToTheWidgetAndReplacesTheTextArea) {
    Label* label = Label::create();
    label->setFontName(kLabelTestFont);
    label->setText("Hello");
    EXPECT_TRUE(label->getSize().equals(ttf(label)->getContentSize()));
    EXPECT_GT(label->getSize().width, 0);
    EXPECT_EQ(ttf(label)->getScaleX(), 1.0f);
    label->setTextAreaSize(CCSize(300, 100));
    EXPECT_TRUE(label->getTextAreaSize().equals(CCSizeZero)) << "the fit replaced the area";

    label->ignoreContentAdaptWithSize(false);
    label->setSize(CCSize(200, 50));
    // With a size of its own, the widget passes that size on as the text area and then scales
    // whatever was drawn to fill it.
    EXPECT_TRUE(ttf(label)->getDimensions().equals(CCSize(200, 50)));
    CCSize drawn = ttf(label)->getContentSize();
    ASSERT_GT(drawn.width, 0);
    // The expected scale comes from the measured content size, since the drawn text need not have
    // exactly the requested dimensions. The assertion above keeps a zero width out of the
    // division.
    EXPECT_FLOAT_EQ(ttf(label)->getScaleX(), 200 / drawn.width);
    EXPECT_FLOAT_EQ(ttf(label)->getScaleY(), 50 / drawn.height);
    label->setTextAreaSize(CCSize(300, 100));
    // The setter refits at once, and the fit writes the widget's size over the 300 x 100 just
    // given.
    EXPECT_TRUE(label->getTextAreaSize().equals(CCSize(200, 50)));
    label->setTextHorizontalAlignment(kCCTextAlignmentRight);
    label->setTextVerticalAlignment(kCCVerticalTextAlignmentBottom);
    EXPECT_EQ(label->getTextHorizontalAlignment(), kCCTextAlignmentRight);
    EXPECT_EQ(label->getTextVerticalAlignment(), kCCVerticalTextAlignmentBottom);
}

TEST_F(LabelWidgetsTest, PressingGrowsTheLabelByHalfOnlyWhileTouchScaleChangeIsOn) {
    struct Case {
        bool scaleChange;
        bool ignoreSize;
        float pressedX, releasedX;
    };
    run(group);
    // The last case leaves its expected scales at 0 because they aren't used: a stretched label's
    // normal scale depends on the font and is measured in the loop.
    for (const Case& c : {Case{true, true, 1.5f, 1.0f}, Case{false, true, 1.0f, 1.0f}, Case{true, false, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.scaleChange << c.ignoreSize);
        Label* label = Label::create();
        label->setFontName(kLabelTestFont);
        label->setText("Tap");
        label->setName("label");
        label->setTouchEnabled(true);
        label->setTouchScaleChangeEnabled(c.scaleChange);
        float normalX = 1.0f;
        float normalY = 1.0f;
        if (!c.ignoreSize) {
            label->ignoreContentAdaptWithSize(false);
            label->setSize(CCSize(120, 60));
            // Measured before the touch, since pressing changes the very scale read here.
            normalX = ttf(label)->getScaleX();
            normalY = ttf(label)->getScaleY();
        }
        label->setPosition(CCPoint(100, 100));
        group->addWidget(label);
        touch(0, 100, 100);
        // At a normal scale of 1, adding 0.5 and multiplying by 1.5 both give 1.5. The stretched
        // case tells them apart: a normal scale of 2 would become 2.5, not 3.
        float expectX = c.ignoreSize ? c.pressedX : normalX + 0.5f; // added, not multiplied
        EXPECT_FLOAT_EQ(ttf(label)->getScaleX(), expectX);
        if (!c.ignoreSize) {
            EXPECT_FLOAT_EQ(ttf(label)->getScaleY(), normalY + 0.5f);
        }
        touch(2, 100, 100);
        EXPECT_FLOAT_EQ(ttf(label)->getScaleX(), c.ignoreSize ? c.releasedX : normalX);
        // All the labels sit at the same point, so this one has to go before the next is touched
        // there.
        group->removeWidget(label);
    }
}

TEST_F(LabelWidgetsTest, ACloneTakesTheFontSizeCutToAnIntegerAndTheRest) {
    Label* label = Label::create();
    label->setFontName(kLabelTestFont);
    label->setText("copy me");
    label->setTouchScaleChangeEnabled(true);
    label->setTextHorizontalAlignment(kCCTextAlignmentRight);
    label->setFlipX(true);
    // Set on the renderer directly, past the label, whose own stored size is still 10. That the
    // copy gets 12 shows that clone() reads the renderer's size and cuts 12.7 to an integer.
    ttf(label)->setFontSize(12.7f);
    auto* copy = dynamic_cast<Label*>(label->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFontSize(), 12);
    EXPECT_EQ(ttf(copy)->getFontSize(), 12.0f);
    EXPECT_STREQ(copy->getFontName(), kLabelTestFont);
    EXPECT_STREQ(copy->getStringValue(), "copy me");
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());
    EXPECT_EQ(copy->getTextHorizontalAlignment(), kCCTextAlignmentRight);
    EXPECT_TRUE(ttf(copy)->isFlipX()) << "the flip reaches the renderer";
}

TEST_F(LabelWidgetsTest, AnAtlasLabelDrawsItsCellsFromTheFirstCode) {
    // A cell is the character's code minus the first code: with "0" (48), '5' (53) gives 5 and '?'
    // (63) gives 15. For bytes above 127 both codes must be read with the same signedness, or 0xF1
    // - 0xF0 would not come out as 1.
    struct Case {
        const char* start;
        const char* text;
        std::vector<int> cells;
    } cases[] = {
        {"0", "05?", {0, 5, 15}},
        {".", "./", {0, 1}},          // a full stop is code 46
        {"", "\x01\x0F", {1, 15}},    // no first code: 0
        {"\xF0", "\xF1\xF0", {1, 0}}, // a signed first byte
        {"05", "6", {6}},             // only the first byte counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LabelAtlas* label = LabelAtlas::create();
        label->setProperty(c.text, "digits.png", 8, 8, c.start);
        EXPECT_STREQ(label->getStringValue(), c.text);
        // Three characters make a label 24 pixels wide, and the target takes the same width so
        // that the sampling points meet the cells.
        int width = static_cast<int>(c.cells.size()) * 8;
        EXPECT_TRUE(label->getSize().equals(CCSize(static_cast<float>(width), 8)));
        auto target = drawCentred(label, width, 8);
        EXPECT_TRUE(showsCells(*target, c.cells));
    }
}

TEST_F(LabelWidgetsTest, AnAtlasLabelWithoutAMapOrWithItemSizesOfZeroOrLessDrawsNothing) {
    LabelAtlas* fresh = LabelAtlas::create();
    fresh->setStringValue("05");
    EXPECT_STREQ(fresh->getStringValue(), "05");
    EXPECT_TRUE(drawsNothing(*drawCentred(fresh, 16, 8)));

    struct Case {
        // Every row has at least one side of zero or less. The last one loads a valid map first,
        // so the bad size has to clear what was already there, not merely refuse to load.
        int w, h;
        bool mappedBefore;
    } cases[] = {{0, 8, false}, {8, 0, false}, {0, 0, false}, {-8, 8, false}, {8, -1, false}, {0, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.mappedBefore ? " after a map" : ""));
        LabelAtlas* label = LabelAtlas::create();
        if (c.mappedBefore) {
            label->setProperty("05", "digits.png", 8, 8, "0");
        }
        label->setProperty("05", "digits.png", c.w, c.h, "0");
        EXPECT_STREQ(label->getStringValue(), "05");
        EXPECT_TRUE(label->getSize().equals(CCSizeZero));
        // A new text after the bad size is stored and read back, but must not bring any drawing
        // back.
        label->setStringValue("0123");
        EXPECT_STREQ(label->getStringValue(), "0123");
        EXPECT_TRUE(drawsNothing(*drawCentred(label, 32, 8)));
        // The clone of such a label is just as empty.
        Widget* copy = label->clone();
        EXPECT_TRUE(drawsNothing(*drawCentred(copy, 32, 8)));
    }
}

TEST_F(LabelWidgetsTest, AnAtlasLabelStretchesToItsSizeIgnoresFlipsAndClonesItsMap) {
    LabelAtlas* label = LabelAtlas::create();
    label->setProperty("05", "digits.png", 8, 8, "0");
    label->ignoreContentAdaptWithSize(false);
    label->setSize(CCSize(32, 16));
    CCNode* renderer = label->getVirtualRenderer();
    // Two 8-pixel cells are 16 x 8 by nature, so 32 x 16 stretches them by 32 / 16 and 16 / 8.
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(renderer->getScaleY(), 2.0f);
    label->ignoreContentAdaptWithSize(true);
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 1.0f);

    label->setFlipX(true);
    label->setFlipY(true);
    // The widget remembers the flip although the cells keep their order and place.
    EXPECT_TRUE(label->isFlipX());
    EXPECT_TRUE(showsCells(*drawCentred(label, 16, 8), {0, 5})) << "flips change nothing drawn";

    auto* copy = dynamic_cast<LabelAtlas*>(label->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getStringValue(), "05");
    EXPECT_TRUE(showsCells(*drawCentred(copy, 16, 8), {0, 5}));
    // Drawing a different text proves that the copy took over the map, the item size and the first
    // code, not just the string.
    copy->setStringValue("5?0");
    EXPECT_TRUE(showsCells(*drawCentred(copy, 24, 8), {5, 15, 0}));

    // A cascaded opacity replaces the renderer's own.
    auto* atlas = dynamic_cast<UICCLabelAtlas*>(renderer);
    ASSERT_NE(atlas, nullptr);
    atlas->setOpacity(200);
    // The value passed down overwrites the 200; multiplying the two would have given 200 * 100 /
    // 255, about 78.
    atlas->updateDisplayedOpacity(100);
    EXPECT_EQ(atlas->getOpacity(), 100);
    label->setOpacity(50);
    EXPECT_EQ(atlas->getOpacity(), 50);
}

TEST_F(LabelWidgetsTest, ABitmapFontLabelKeepsItsTextUntilAFontArrivesAndRenewsItsRenderer) {
    copyFontIntoBundle();
    LabelBMFont* label = LabelBMFont::create();
    CCNode* first = label->getVirtualRenderer();
    label->setText("AB");
    // A null text is ignored and the earlier one stays. The widget holds the text itself, so it
    // can hand it to a renderer made later.
    label->setText(nullptr);
    EXPECT_STREQ(label->getStringValue(), "AB");
    EXPECT_STREQ(dynamic_cast<CCLabelBMFont*>(first)->getString(), "") << "no font yet";
    EXPECT_TRUE(label->getSize().equals(CCSizeZero));

    label->setFntFile("");
    label->setFntFile(nullptr);
    EXPECT_EQ(label->getVirtualRenderer(), first);

    // Replacing the renderer drops the tree's hold on it. This extra reference keeps it alive for
    // the parent check and keeps its address from being reused, which the comparison of the two
    // pointers needs.
    first->retain();
    captureStdout([&] { label->setFntFile("fonts/blocks.fnt"); });
    auto* second = dynamic_cast<CCLabelBMFont*>(label->getVirtualRenderer());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->getParent(), nullptr) << "the first renderer was removed";
    first->release();
    EXPECT_STREQ(second->getString(), "AB");
    EXPECT_TRUE(label->getSize().equals(second->getContentSize()));
    EXPECT_GT(label->getSize().width, 0);

    label->setColor(ccc3(10, 20, 30));
    // Naming the same file again still makes a new renderer, so pointers to the old one must not
    // be kept across this call. The new one takes over the text but starts out white.
    captureStdout([&] { label->setFntFile("fonts/blocks.fnt"); });
    auto* third = dynamic_cast<CCLabelBMFont*>(label->getVirtualRenderer());
    EXPECT_NE(third, second);
    EXPECT_EQ(third->getColor().r, 255) << "the colour arrives at the next colour change";
    label->setText("BA");
    EXPECT_STREQ(third->getString(), "BA");

    auto* copy = dynamic_cast<LabelBMFont*>(label->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getStringValue(), "BA");
    EXPECT_STREQ(dynamic_cast<CCLabelBMFont*>(copy->getVirtualRenderer())->getString(), "BA");
}

TEST_F(LabelWidgetsTest, TheFactoryMakesEachLabelByItsNameAndTheOlderTextAreaName) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    struct Case {
        const char* name;
        const char* description;
    } cases[] = {
        {"Label", "Label"}, {"TextArea", "Label"}, {"LabelAtlas", "LabelAtlas"}, {"LabelBMFont", "LabelBMFont"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* widget = factory->createGUI(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->getDescription(), c.description);
        // A widget made by plain new has no renderer yet, as the next test shows for Label, so a
        // renderer here means that init ran.
        EXPECT_NE(widget->getVirtualRenderer(), nullptr) << "made with its init";
    }
    // The description is just a string; the cast confirms that the older name yields the same
    // class.
    EXPECT_NE(dynamic_cast<Label*>(factory->createGUI("TextArea")), nullptr);
}

TEST_F(LabelWidgetsTest, LabelsMadeByNewAnswerAndDieCleanly) {
    copyFontIntoBundle();
    // Without init there is no renderer, and the setters have to cope with that. Label then keeps
    // no text, while the atlas and bitmap-font labels store theirs in the widget and still return
    // it. Objects from new belong to the test, so each needs its own release().
    auto* label = new Label();
    label->setText("x");
    label->setFontName(kLabelTestFont);
    EXPECT_STREQ(label->getStringValue(), "");
    EXPECT_EQ(label->getVirtualRenderer(), nullptr);
    label->release();
    auto* atlas = new LabelAtlas();
    atlas->setProperty("05", "digits.png", 8, 8, "0");
    atlas->setStringValue("1");
    EXPECT_STREQ(atlas->getStringValue(), "1");
    atlas->release();
    auto* bmfont = new LabelBMFont();
    bmfont->setText("A");
    bmfont->setFntFile("fonts/blocks.fnt");
    EXPECT_STREQ(bmfont->getStringValue(), "A");
    bmfont->release();
}

} // namespace
} // namespace engine::test
