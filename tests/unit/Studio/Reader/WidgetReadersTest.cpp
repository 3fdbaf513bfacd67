// The widget readers of both generations: plain widgets anchored at their
// centre, the button's images by resource reference or by plain name (file
// or sheet frame), nine-slice keys only when nine-slice, the title keys, the
// older and newer class names, the labels' texts with null texts read as
// empty, an atlas label left alone without all its keys, the check box's
// five images, the slider's bar only with "barFileName", the loading bar's
// direction and percent and the text field's settings.
#include "GUIReaderTestSupport.h"

#include "Studio/GUI/Button.h"
#include "Studio/GUI/CheckBox.h"
#include "Studio/GUI/ImageView.h"
#include "Studio/GUI/Label.h"
#include "Studio/GUI/LabelAtlas.h"
#include "Studio/GUI/LabelBMFont.h"
#include "Studio/GUI/LoadingBar.h"
#include "Studio/GUI/Slider.h"
#include "Studio/GUI/TextField.h"

namespace engine::test {
namespace {

// Each test writes a widget's options as JSON, has the reader build it as the child of a small
// panel, then compares what the widget's getters report with what the keys should have set. The
// same options are often read twice, with a version string and without one, because that choice
// decides which generation of readers is used. The fixture's files must exist before any read,
// since image keys are checked by what actually got loaded. The two images differ in size, so a
// renderer's content size tells which one it holds.
class WidgetReadersTest : public GUIReaderTest {
protected:
    void SetUp() override {
        GUIReaderTest::SetUp();
        // The tests recognise this image by its 6 x 4 size, and the sheet's by its 8 x 8. Giving
        // both the same size would make a wrongly chosen image pass unnoticed.
        writePng("ui/b.png", 6, 4);
        writePng("ui/sheet.png", 8, 8);
        // The sheet holds one frame, "f.png", that covers the whole 8 x 8 texture. There is no
        // file of that name beside it, so a widget showing "f.png" must have found it as a frame.
        writeFile("ui/sheet.plist",
                  plistDoc(dict(key("frames") +
                                dict(key("f.png") + dict(key("frame") + str("{{0,0},{8,8}}") + key("offset") +
                                                         str("{0,0}") + key("sourceSize") + str("{8,8}"))) +
                                key("metadata") +
                                dict(key("format") + integer(2) + key("textureFileName") + str("sheet.png")))));
    }
    // The first child of a 100 x 100 root, read from ui/screen.json.
    ui::Widget* readWidget(const char* version, const std::string& cls, const std::string& options) {
        // The class name and options are pasted in unescaped, so options must be a complete JSON
        // object, braces included. A slip there breaks the whole document and shows up as a null
        // widget, not as a failed key.
        std::string text = "{";
        // A null version leaves the key out altogether instead of writing an empty one. Its
        // absence is what selects the older readers.
        if (version != nullptr) {
            text += std::string("\"version\":\"") + version + "\",";
        }
        text += R"("textures":["sheet.plist"],"designWidth":100,"designHeight":100,"widgetTree":{"classname":"Panel",
            "options":{"width":100,"height":100},"children":[{"classname":")" +
                cls + R"(","options":)" + options + "}]}}";
        ui::Widget* rootWidget = readUiText(text, "ui/screen.json");
        // A failed read and a panel without its child both end as null, which the tests catch with
        // ASSERT_NE before they touch the widget.
        if (rootWidget == nullptr || rootWidget->getChildrenCount() == 0) {
            return nullptr;
        }
        return dynamic_cast<ui::Widget*>(rootWidget->getChildren()->objectAtIndex(0));
    }
    // The result is null as well when a widget was made but is of another class, so the null check
    // in each test also proves that the class name led to the expected type.
    template <typename W> W* readAs(const char* version, const std::string& cls, const std::string& options) {
        return dynamic_cast<W*>(readWidget(version, cls, options));
    }
};

constexpr const char* kNew = "1.0.0.0";
// This is a null pointer and not a string, so it must be tested before it is streamed or joined to
// text.
constexpr const char* kOld = nullptr;

TEST_F(WidgetReadersTest, PlainWidgetsAreAnchoredAtTheirCentre) {
    for (const char* version : {kNew, kOld}) {
        ui::Button* button = readAs<ui::Button>(version, "Button", "{}");
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
        // With just the x key given, x becomes 1 while y must stay at the centre's 0.5. This shows
        // that each axis falls back on its own.
        button = readAs<ui::Button>(version, "Button", R"({"anchorPointX":1})");
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->getAnchorPoint().equals(CCPoint(1, 0.5f)));
    }
}

TEST_F(WidgetReadersTest, ButtonImagesFollowTheirReferences) {
    // A file reference is expected as the screen file's directory plus the path, while a frame
    // keeps its bare name. "b.png" therefore becomes dir + "b.png", but "f.png" stays as it is.
    const std::string dir = bundle + "ui/";
    struct Case {
        const char* what;
        const char* options;
        std::string normal; // the name loaded, "" for none
        int kind;
    };
    // The rows after the first two must all leave the button without an image: a frame name found
    // in no sheet, a resource type other than 0 or 1, an empty or null path, and no reference at
    // all. None of them may stop the button itself from being made.
    const Case cases[] = {
        {"a file", R"({"normalData":{"resourceType":0,"path":"b.png"}})", dir + "b.png", 0},
        {"a sheet frame", R"({"normalData":{"resourceType":1,"path":"f.png"}})", "f.png", 1},
        {"a frame the sheets lack", R"({"normalData":{"resourceType":1,"path":"gone.png"}})", "", 0},
        {"another kind", R"({"normalData":{"resourceType":2,"path":"b.png"}})", "", 0},
        {"an empty path", R"({"normalData":{"resourceType":0,"path":""}})", "", 0},
        {"a null path", R"({"normalData":{"path":null}})", "", 0},
        {"no reference", R"({})", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Button* button = readAs<ui::Button>(kNew, "Button", c.options);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getNormalFileName(), c.normal);
        // The texture type means something just where an image was loaded, so the kind of the rows
        // with an empty name is a filler that is not compared.
        if (!c.normal.empty()) {
            EXPECT_EQ(button->getNormalTextureType(), c.kind);
            EXPECT_TRUE(button->isNormalTextureLoaded());
        }
    }
    // The older generation: plain names, frames when the textures are merged.
    ui::Button* merged = readAs<ui::Button>(kOld, "Button", R"({"useMergedTexture":true,"normal":"f.png"})");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->getNormalFileName(), "f.png");
    EXPECT_EQ(merged->getNormalTextureType(), ui::UI_TEX_TYPE_PLIST);
    ui::Button* files = readAs<ui::Button>(kOld, "Button", R"({"normal":"b.png","pressed":""})");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->getNormalFileName(), dir + "b.png");
    EXPECT_EQ(files->getNormalTextureType(), ui::UI_TEX_TYPE_LOCAL);
    EXPECT_FALSE(files->isPressedTextureLoaded()) << "an empty name is passed as null";
}

TEST_F(WidgetReadersTest, NineSliceKeysActOnlyOnANineSliceButton) {
    // The text has no outer braces so that each use can put further keys in front of it. The brace
    // at its end closes "normalData", not the options.
    const char* keys = R"("capInsetsX":1,"capInsetsY":1,"capInsetsWidth":2,"capInsetsHeight":2,"scale9Width":40,
        "scale9Height":30,"normalData":{"resourceType":0,"path":"b.png"})";
    for (const char* version : {kNew, kOld}) {
        // The older reader takes the image from "normal" instead of "normalData", so the
        // nine-slice button needs this extra key in the older pass. The trailing comma joins it to
        // the keys that follow.
        const std::string normal = version ? "" : R"("normal":"b.png",)";
        ui::Button* plain = readAs<ui::Button>(version, "Button", std::string("{") + keys + "}");
        ASSERT_NE(plain, nullptr);
        // The keys are all present but "scale9Enable" is not, so the insets must stay zero and the
        // size must not become 40 x 30.
        EXPECT_FALSE(plain->isScale9Enabled());
        EXPECT_TRUE(plain->getCapInsetNormalRenderer().equals(CCRect(0, 0, 0, 0)));
        EXPECT_FALSE(plain->getSize().equals(CCSize(40, 30)));
        ui::Button* sliced =
            readAs<ui::Button>(version, "Button", "{" + normal + R"("scale9Enable":true,)" + keys + "}");
        ASSERT_NE(sliced, nullptr);
        EXPECT_TRUE(sliced->isScale9Enabled());
        // The insets lie inside the 6 x 4 image: they start at (1, 1) and end at (3, 3).
        EXPECT_TRUE(sliced->getCapInsetNormalRenderer().equals(CCRect(1, 1, 2, 2)));
        EXPECT_TRUE(sliced->getSize().equals(CCSize(40, 30)));
    }
}

TEST_F(WidgetReadersTest, TitlesTextsAndClassNames) {
    for (const char* version : {kNew, kOld}) {
        // The older version is a null pointer, so the trace gets a readable word for it.
        SCOPED_TRACE(version ? version : "older");
        // The older name of a button: read by the button's reader.
        ui::Button* button = readAs<ui::Button>(
            version, "TextButton", R"({"text":"Jouer ▶","textColorG":0,"fontSize":14,"fontName":"DejaVu Sans"})");
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->getTitleText(), "Jouer ▶");
        // Just the green key is given. Red and blue fall back to 255, which makes 255,0,255 and
        // shows that a missing channel does not read as 0.
        EXPECT_EQ(dumpColour(button->getTitleColor()), "255,0,255");
        EXPECT_FLOAT_EQ(button->getTitleFontSize(), 14);
        EXPECT_STREQ(button->getTitleFontName(), "DejaVu Sans");
        // A null title sets nothing; a null font name reads as empty.
        button = readAs<ui::Button>(version, "Button", R"({"text":null,"fontName":null})");
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->getTitleText(), "");

        // "TextArea" is the other class name that must give a label, as "TextButton" gives a
        // button above.
        ui::Label* label =
            readAs<ui::Label>(version, "TextArea", R"({"text":"名前","fontSize":12,"touchScaleEnable":true,
                "hAlignment":1,"vAlignment":7})");
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->getStringValue(), "名前");
        EXPECT_EQ(label->getFontSize(), 12);
        EXPECT_TRUE(label->isTouchScaleChangeEnabled());
        // The value 1 is a valid horizontal alignment and gives the centre, whereas the vertical
        // value 7 lies outside the enumeration and must fall back to the top instead of being
        // stored as it is.
        EXPECT_EQ(label->getTextHorizontalAlignment(), kCCTextAlignmentCenter);
        EXPECT_EQ(label->getTextVerticalAlignment(), kCCVerticalTextAlignmentTop) << "7 names no alignment";
        // Missing and null texts read as empty.
        for (const char* options : {"{}", R"({"text":null,"fontName":null})"}) {
            label = readAs<ui::Label>(version, "Label", options);
            ASSERT_NE(label, nullptr);
            EXPECT_STREQ(label->getStringValue(), "");
        }
        ui::LabelBMFont* font = readAs<ui::LabelBMFont>(version, "LabelBMFont", R"({"text":null})");
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->getStringValue(), "");
    }
}

TEST_F(WidgetReadersTest, AnAtlasLabelNeedsAllItsKeys) {
    // For the current generation "charMapFile" just has to be present: its value "x" names no file
    // written here, and the image comes from "charMapFileData". The two variants below each change
    // one thing, the missing "startCharMap" or a map given as a sheet frame.
    const char* full = R"({"stringValue":"12","charMapFile":"x","itemWidth":4,"itemHeight":4,"startCharMap":"0",
        "charMapFileData":{"resourceType":0,"path":"b.png"}})";
    const char* noStart = R"({"stringValue":"12","charMapFile":"x","itemWidth":4,"itemHeight":4,
        "charMapFileData":{"resourceType":0,"path":"b.png"}})";
    const char* frameMap = R"({"stringValue":"12","charMapFile":"x","itemWidth":4,"itemHeight":4,"startCharMap":"0",
        "charMapFileData":{"resourceType":1,"path":"f.png"}})";
    ui::LabelAtlas* atlas = readAs<ui::LabelAtlas>(kNew, "LabelAtlas", full);
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->getStringValue(), "12");
    for (const char* options : {noStart, frameMap}) {
        atlas = readAs<ui::LabelAtlas>(kNew, "LabelAtlas", options);
        ASSERT_NE(atlas, nullptr);
        // The label is still created, but its string stays empty although "stringValue" was given.
        // The text and the map are set together or not at all.
        EXPECT_STREQ(atlas->getStringValue(), "") << options;
    }
    // The older generation names the map file itself.
    atlas = readAs<ui::LabelAtlas>(kOld, "LabelAtlas",
                                   R"({"stringValue":"12","charMapFile":"b.png","itemWidth":2,"itemHeight":4,
                                       "startCharMap":"0"})");
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->getStringValue(), "12");
    // All the keys are present here, but an empty map name counts as none, so the string is again
    // left alone.
    atlas = readAs<ui::LabelAtlas>(kOld, "LabelAtlas",
                                   R"({"stringValue":"12","charMapFile":"","itemWidth":2,"itemHeight":4,
                                       "startCharMap":"0"})");
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->getStringValue(), "");
}

TEST_F(WidgetReadersTest, AnImageViewSkipsAnEmptyPath) {
    ui::ImageView* image =
        readAs<ui::ImageView>(kNew, "ImageView", R"({"fileNameData":{"resourceType":0,"path":"b.png"}})");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFileName(), bundle + "ui/b.png");
    // The empty path skips just the image. The nine-slice keys after it must still act, so the
    // view has no file name but does get its 20 x 10 size.
    image = readAs<ui::ImageView>(kNew, "ImageView",
                                  R"({"fileNameData":{"resourceType":0,"path":""},"scale9Enable":true,
                                      "scale9Width":20,"scale9Height":10,"capInsetsX":1})");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFileName(), "");
    EXPECT_TRUE(image->getSize().equals(CCSize(20, 10)));
    // One inset key is enough to set the rectangle; the three that are missing read as 0.
    EXPECT_TRUE(image->getCapInsets().equals(CCRect(1, 0, 0, 0)));
}

// Whether a renderer holds an image of w x h.
bool readersTestShows(CCSprite* renderer, float w, float h) {
    // A missing renderer or texture counts as not showing. A false answer for 6 x 4 says that
    // b.png is not there, not that the renderer is empty.
    return renderer != nullptr && renderer->getTexture() != nullptr && renderer->getContentSize().equals(CCSize(w, h));
}

TEST_F(WidgetReadersTest, ACheckBoxLoadsEachOfItsFiveImages) {
    // The current generation: each image from its own reference.
    ui::CheckBox* box = readAs<ui::CheckBox>(kNew, "CheckBox", R"({
        "backGroundBoxData":{"resourceType":1,"path":"f.png"},
        "backGroundBoxSelectedData":{"resourceType":0,"path":""},
        "frontCrossData":{"resourceType":2,"path":"b.png"},
        "frontCrossDisabledData":{"resourceType":0,"path":"b.png"}})");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(readersTestShows(box->getBackGroundRenderer(), 8, 8)) << "a sheet frame";
    EXPECT_FALSE(readersTestShows(box->getBackGroundSelectedRenderer(), 6, 4)) << "an empty path";
    EXPECT_FALSE(readersTestShows(box->getFrontCrossRenderer(), 6, 4)) << "another kind";
    EXPECT_FALSE(readersTestShows(box->getBackGroundDisabledRenderer(), 6, 4)) << "no reference";
    EXPECT_TRUE(readersTestShows(box->getFrontCrossDisabledRenderer(), 6, 4)) << "the directory + its path";
    EXPECT_TRUE(box->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    // The older generation: five plain names in one call.
    box = readAs<ui::CheckBox>(kOld, "CheckBox", R"({"backGroundBox":"b.png","frontCross":"b.png",
        "frontCrossDisabled":""})");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(readersTestShows(box->getBackGroundRenderer(), 6, 4));
    EXPECT_TRUE(readersTestShows(box->getFrontCrossRenderer(), 6, 4));
    EXPECT_FALSE(readersTestShows(box->getFrontCrossDisabledRenderer(), 6, 4));
    // The selected image is the only one named, and it must load without a normal box image.
    box = readAs<ui::CheckBox>(kOld, "CheckBox", R"({"useMergedTexture":true,"backGroundBoxSelected":"f.png"})");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(readersTestShows(box->getBackGroundSelectedRenderer(), 8, 8));
}

TEST_F(WidgetReadersTest, ASliderLoadsItsBarOnlyWhenTheBarIsNamed) {
    struct Case {
        const char* what;
        const char* version;
        const char* options;
        // A slider without a bar image reports a length of 0, so this flag is compared with
        // whether the length is above 0.
        bool bar;        // a bar image loaded
        float barLength; // 0: not checked
        int percent;
    };
    // In the current generation "barFileName" works as a switch: its value "x" is not loaded, but
    // without the key "barFileNameData" is ignored. The expected lengths follow from the image: 6
    // is the width of b.png, and 50 is the "length" key, which counts just for a nine-slice bar.
    // Each generation has its own nine-slice flag, so the older flag in a current file leaves the
    // length at 6.
    const Case cases[] = {
        {"no bar name", kNew, R"({"barFileNameData":{"resourceType":0,"path":"b.png"},"percent":30})", false, 0, 30},
        {"a bar name", kNew, R"({"barFileName":"x","barFileNameData":{"resourceType":0,"path":"b.png"}})", true, 6, 0},
        {"a nine-slice bar takes the length", kNew,
         R"({"scale9Enable":true,"length":50,"barFileName":"x","barFileNameData":{"resourceType":0,"path":"b.png"},
             "percent":40})",
         true, 50, 40},
        {"the older flag is not the current one", kNew,
         R"({"barTextureScale9Enable":true,"length":50,"barFileName":"x",
             "barFileNameData":{"resourceType":0,"path":"b.png"}})",
         true, 6, 0},
        {"older, no bar name", kOld, R"({"barFileNameData":{"resourceType":0,"path":"b.png"},"percent":30})", false, 0,
         30},
        {"older, a plain bar name, the percent clamped", kOld, R"({"barFileName":"b.png","percent":101})", true, 6,
         100},
        {"older, a nine-slice bar", kOld, R"({"barTextureScale9Enable":true,"length":50,"barFileName":"b.png"})", true,
         50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Slider* slider = readAs<ui::Slider>(c.version, "Slider", c.options);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->getBarLength() > 0, c.bar);
        if (c.barLength > 0) {
            EXPECT_FLOAT_EQ(slider->getBarLength(), c.barLength);
        }
        // The percent is read whether or not there is a bar, so the rows without a bar name still
        // expect 30. A value of 101 is cut to 100.
        EXPECT_EQ(slider->getPercent(), c.percent);
    }
    // The balls and the progress bar, after the percent.
    ui::Slider* slider = readAs<ui::Slider>(kNew, "Slider", R"({"barFileName":"x",
        "barFileNameData":{"resourceType":0,"path":"b.png"},"ballNormalData":{"resourceType":1,"path":"f.png"},
        "ballDisabledData":{"resourceType":0,"path":"b.png"},"progressBarData":{"resourceType":0,"path":"b.png"},
        "percent":50})");
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(readersTestShows(slider->getSlidBallNormalRenderer(), 8, 8));
    // No reference for the pressed ball is given, so it must not pick up the image of either
    // neighbour.
    EXPECT_FALSE(readersTestShows(slider->getSlidBallPressedRenderer(), 6, 4));
    EXPECT_TRUE(readersTestShows(slider->getSlidBallDisabledRenderer(), 6, 4));
    // Loading the progress bar and the balls must not reset the percent.
    EXPECT_EQ(slider->getPercent(), 50);
    slider = readAs<ui::Slider>(kOld, "Slider", R"({"barFileName":"b.png","ballNormal":"b.png","ballPressed":"b.png",
        "progressBarFileName":"b.png","percent":20})");
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(readersTestShows(slider->getSlidBallNormalRenderer(), 6, 4));
    EXPECT_TRUE(readersTestShows(slider->getSlidBallPressedRenderer(), 6, 4));
    EXPECT_EQ(slider->getPercent(), 20);
}

TEST_F(WidgetReadersTest, ALoadingBarTakesItsImageDirectionAndPercent) {
    struct Case {
        const char* what;
        const char* version;
        const char* options;
        int direction;
        int percent;
        float width; // 0: not checked
    };
    // The expected percent depends on the image. With b.png loaded a missing "percent" reads as 0,
    // as in the nine-slice row, but without an image even -3 leaves the bar at 100. The expected
    // width is the image's own 6 unless the current reader sees "scale9Enable" and takes 40 from
    // "width". The older reader ignores that flag, so its last row stays at 6.
    const Case cases[] = {
        // Without an image the bar keeps its full percent: there is nothing to cut.
        {"no keys", kNew, "{}", 0, 100, 0},
        {"a file, right to left", kNew,
         R"({"textureData":{"resourceType":0,"path":"b.png"},"direction":1,"percent":25})", 1, 25, 6},
        {"a direction naming none", kNew, R"({"direction":5,"percent":-3})", 0, 100, 0},
        {"nine-slice takes width and height", kNew,
         R"({"textureData":{"resourceType":0,"path":"b.png"},"scale9Enable":true,"width":40,"height":8,
             "capInsetsX":1})",
         0, 0, 40},
        {"not nine-slice ignores them", kNew,
         R"({"textureData":{"resourceType":0,"path":"b.png"},"width":40,"height":8})", 0, 0, 6},
        {"older, a plain name", kOld, R"({"texture":"b.png","direction":1,"percent":75})", 1, 75, 6},
        {"older, no nine-slice keys", kOld, R"({"texture":"b.png","scale9Enable":true,"width":40,"height":8})", 0, 0,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::LoadingBar* bar = readAs<ui::LoadingBar>(c.version, "LoadingBar", c.options);
        ASSERT_NE(bar, nullptr);
        // A direction of 5 matches no known value and must leave the bar at 0.
        EXPECT_EQ(bar->getDirection(), c.direction);
        EXPECT_EQ(bar->getPercent(), c.percent);
        if (c.width > 0) {
            EXPECT_FLOAT_EQ(bar->getTotalLength(), c.width);
        }
    }
    ui::LoadingBar* bar = readAs<ui::LoadingBar>(kNew, "LoadingBar",
                                                 R"({"textureData":{"resourceType":0,"path":"b.png"},
                                                     "scale9Enable":true,"capInsetsX":1,"capInsetsWidth":2})");
    ASSERT_NE(bar, nullptr);
    // Insets are applied even when width and height are missing, and the two inset keys left out
    // read as 0.
    EXPECT_TRUE(bar->getCapInsets().equals(CCRect(1, 0, 2, 0)));
}

TEST_F(WidgetReadersTest, ATextFieldTakesItsTextLimitsAndPassword) {
    for (const char* version : {kNew, kOld}) {
        SCOPED_TRACE(version ? version : "older");
        // The text is shorter than the limit of 5, so it must come back whole with the limit
        // switched on.
        ui::TextField* field = readAs<ui::TextField>(version, "TextField", R"({"placeHolder":"Nom…","text":"Zoé",
            "fontSize":16,"fontName":"DejaVu Sans","touchSizeWidth":30,"touchSizeHeight":12,
            "maxLengthEnable":true,"maxLength":5})");
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(field->getPlaceHolder(), "Nom…");
        EXPECT_STREQ(field->getStringValue(), "Zoé");
        EXPECT_EQ(field->getFontSize(), 16);
        EXPECT_STREQ(field->getFontName(), "DejaVu Sans");
        EXPECT_TRUE(field->getTouchSize().equals(CCSize(30, 12)));
        EXPECT_TRUE(field->isMaxLengthEnabled());
        EXPECT_EQ(field->getMaxLength(), 5);
        EXPECT_FALSE(field->isPasswordEnabled());
        EXPECT_TRUE(field->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
        // The limit only when enabled; the style only with a password.
        field = readAs<ui::TextField>(version, "TextField", R"({"maxLength":3,"passwordEnable":true,
            "passwordStyleText":"#","touchSizeWidth":30})");
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->isMaxLengthEnabled());
        EXPECT_TRUE(field->isPasswordEnabled());
        EXPECT_STREQ(field->getPasswordStyleText(), "#");
        EXPECT_FALSE(field->getTouchSize().equals(CCSize(30, 0))) << "a touch size needs both keys";
        field = readAs<ui::TextField>(version, "TextField", R"({"passwordStyleText":"#"})");
        ASSERT_NE(field, nullptr);
        // The style is compared for inequality because the test is just about "#" not being taken
        // over without "passwordEnable", whatever the field's own default is.
        EXPECT_STRNE(field->getPasswordStyleText(), "#");
        // Missing and null texts read as empty.
        field = readAs<ui::TextField>(version, "TextField", R"({"placeHolder":null,"fontName":null})");
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(field->getStringValue(), "");
        EXPECT_STREQ(field->getPlaceHolder(), "");
    }
}

} // namespace
} // namespace engine::test
