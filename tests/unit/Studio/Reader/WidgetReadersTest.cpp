// The widget readers of both generations: plain widgets anchored at their
// centre, the button's images by resource reference or by plain name (file
// or sheet frame), nine-slice keys only when nine-slice, the title keys, the
// older and newer class names, the labels' texts with null texts read as
// empty, and an atlas label left alone without all its keys.
#include "GUIReaderTestSupport.h"

#include "Studio/GUI/Button.h"
#include "Studio/GUI/ImageView.h"
#include "Studio/GUI/Label.h"
#include "Studio/GUI/LabelAtlas.h"
#include "Studio/GUI/LabelBMFont.h"

namespace engine::test {
namespace {

class WidgetReadersTest : public GUIReaderTest {
protected:
    void SetUp() override {
        GUIReaderTest::SetUp();
        writePng("ui/b.png", 6, 4);
        writePng("ui/sheet.png", 8, 8);
        writeFile("ui/sheet.plist",
                  plistDoc(dict(key("frames") +
                                dict(key("f.png") + dict(key("frame") + str("{{0,0},{8,8}}") + key("offset") +
                                                         str("{0,0}") + key("sourceSize") + str("{8,8}"))) +
                                key("metadata") +
                                dict(key("format") + integer(2) + key("textureFileName") + str("sheet.png")))));
    }
    // The first child of a 100 x 100 root, read from ui/screen.json.
    ui::Widget* readWidget(const char* version, const std::string& cls, const std::string& options) {
        std::string text = "{";
        if (version != nullptr) {
            text += std::string("\"version\":\"") + version + "\",";
        }
        text += R"("textures":["sheet.plist"],"designWidth":100,"designHeight":100,"widgetTree":{"classname":"Panel",
            "options":{"width":100,"height":100},"children":[{"classname":")" +
                cls + R"(","options":)" + options + "}]}}";
        ui::Widget* root = readUiText(text, "ui/screen.json");
        if (root == nullptr || root->getChildrenCount() == 0) {
            return nullptr;
        }
        return dynamic_cast<ui::Widget*>(root->getChildren()->objectAtIndex(0));
    }
    template <typename W> W* readAs(const char* version, const std::string& cls, const std::string& options) {
        return dynamic_cast<W*>(readWidget(version, cls, options));
    }
};

constexpr const char* kNew = "1.0.0.0";
constexpr const char* kOld = nullptr;

TEST_F(WidgetReadersTest, PlainWidgetsAreAnchoredAtTheirCentre) {
    for (const char* version : {kNew, kOld}) {
        ui::Button* button = readAs<ui::Button>(version, "Button", "{}");
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
        button = readAs<ui::Button>(version, "Button", R"({"anchorPointX":1})");
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->getAnchorPoint().equals(CCPoint(1, 0.5f)));
    }
}

TEST_F(WidgetReadersTest, ButtonImagesFollowTheirReferences) {
    const std::string dir = bundle + "ui/";
    struct Case {
        const char* what;
        const char* options;
        std::string normal; // the name loaded, "" for none
        int kind;
    };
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
    const char* keys = R"("capInsetsX":1,"capInsetsY":1,"capInsetsWidth":2,"capInsetsHeight":2,"scale9Width":40,
        "scale9Height":30,"normalData":{"resourceType":0,"path":"b.png"})";
    for (const char* version : {kNew, kOld}) {
        const std::string normal = version ? "" : R"("normal":"b.png",)";
        ui::Button* plain = readAs<ui::Button>(version, "Button", std::string("{") + keys + "}");
        ASSERT_NE(plain, nullptr);
        EXPECT_FALSE(plain->isScale9Enabled());
        EXPECT_TRUE(plain->getCapInsetNormalRenderer().equals(CCRect(0, 0, 0, 0)));
        EXPECT_FALSE(plain->getSize().equals(CCSize(40, 30)));
        ui::Button* sliced =
            readAs<ui::Button>(version, "Button", "{" + normal + R"("scale9Enable":true,)" + keys + "}");
        ASSERT_NE(sliced, nullptr);
        EXPECT_TRUE(sliced->isScale9Enabled());
        EXPECT_TRUE(sliced->getCapInsetNormalRenderer().equals(CCRect(1, 1, 2, 2)));
        EXPECT_TRUE(sliced->getSize().equals(CCSize(40, 30)));
    }
}

TEST_F(WidgetReadersTest, TitlesTextsAndClassNames) {
    for (const char* version : {kNew, kOld}) {
        SCOPED_TRACE(version ? version : "older");
        // The older name of a button: read by the button's reader.
        ui::Button* button = readAs<ui::Button>(
            version, "TextButton", R"({"text":"Jouer ▶","textColorG":0,"fontSize":14,"fontName":"DejaVu Sans"})");
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->getTitleText(), "Jouer ▶");
        EXPECT_EQ(dumpColour(button->getTitleColor()), "255,0,255");
        EXPECT_FLOAT_EQ(button->getTitleFontSize(), 14);
        EXPECT_STREQ(button->getTitleFontName(), "DejaVu Sans");
        // A null title sets nothing; a null font name reads as empty.
        button = readAs<ui::Button>(version, "Button", R"({"text":null,"fontName":null})");
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->getTitleText(), "");

        ui::Label* label =
            readAs<ui::Label>(version, "TextArea", R"({"text":"名前","fontSize":12,"touchScaleEnable":true,
                "hAlignment":1,"vAlignment":7})");
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->getStringValue(), "名前");
        EXPECT_EQ(label->getFontSize(), 12);
        EXPECT_TRUE(label->isTouchScaleChangeEnabled());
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
        EXPECT_STREQ(atlas->getStringValue(), "") << options;
    }
    // The older generation names the map file itself.
    atlas = readAs<ui::LabelAtlas>(kOld, "LabelAtlas",
                                   R"({"stringValue":"12","charMapFile":"b.png","itemWidth":2,"itemHeight":4,
                                       "startCharMap":"0"})");
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->getStringValue(), "12");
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
    image = readAs<ui::ImageView>(kNew, "ImageView",
                                  R"({"fileNameData":{"resourceType":0,"path":""},"scale9Enable":true,
                                      "scale9Width":20,"scale9Height":10,"capInsetsX":1})");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFileName(), "");
    EXPECT_TRUE(image->getSize().equals(CCSize(20, 10)));
    EXPECT_TRUE(image->getCapInsets().equals(CCRect(1, 0, 0, 0)));
}

} // namespace
} // namespace engine::test
