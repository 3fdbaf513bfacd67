// The keys every record shares and the container readers' own, read by
// both generations: defaults, presence rules, low bytes of colours, layout
// parameters, the direction cut to an integer, the window's size for a
// layout that adapts to the screen, and values naming no member of their
// enumeration left unapplied.
#include "GUIReaderTestSupport.h"

#include "CCDirector.h"

#include <functional>

namespace engine::test {
namespace {

// Each test reads records as the child of a fixed root and looks at the widget made, so the same
// keys can be tried on either generation by changing the version alone.
class WidgetKeysTest : public GUIReaderTest {
protected:
    // The first child of a 100 x 100 root: a record of class with options.
    ui::Widget* readChild(const char* version, const std::string& cls, const std::string& options) {
        // cls is put in quotes but options goes in as it stands, so it must be a complete JSON
        // object.
        const std::string child = R"({"classname":")" + cls + R"(","options":)" + options + "}";
        // The root is a Panel because both generations know that name; a Layout root would make
        // nothing in the older one, and no child could be reached.
        ui::Widget* rootWidget = readUiText(uiFile(
            version, R"({"classname":"Panel","options":{"width":100,"height":100},"children":[)" + child + "]}"));
        // Null also stands for a child class the generation doesn't know: the root is made but has
        // no children. The test of the older generation's names relies on this.
        if (rootWidget == nullptr || rootWidget->getChildrenCount() == 0) {
            return nullptr;
        }
        return dynamic_cast<ui::Widget*>(rootWidget->getChildren()->objectAtIndex(0));
    }
};

// These choose the generation: with kCurrent a Layout record makes a widget, with kOlder it makes
// none.
constexpr const char* kCurrent = "1.0.0.0";
constexpr const char* kOlder = "0.2.0.0";

TEST_F(WidgetKeysTest, CommonAndColourKeysTakeTheirDefaultsAndPresenceRules) {
    struct Case {
        const char* what;
        const char* cls;
        const char* options;
        // Gets a widget already known not to be null. A fatal assertion inside leaves just this
        // function, so the loop goes on to the next case.
        std::function<void(ui::Widget*)> check;
    };
    const Case cases[] = {
        {"no keys", "Layout", "{}",
         [](ui::Widget* w) {
             // An absent name gives the text "default", not an empty string.
             EXPECT_STREQ(w->getName(), "default");
             EXPECT_TRUE(w->getAnchorPoint().equals(CCPoint(0, 0))); // a container
             EXPECT_EQ(dumpColour(w->getColor()), "255,255,255");
             EXPECT_EQ(w->getOpacity(), 255);
             EXPECT_FALSE(w->isTouchEnabled());
             EXPECT_TRUE(w->isVisible());
             EXPECT_EQ(w->getLayoutParameter(ui::LAYOUT_PARAMETER_LINEAR), nullptr);
             EXPECT_EQ(w->getLayoutParameter(ui::LAYOUT_PARAMETER_RELATIVE), nullptr);
         }},
        {"one anchor key", "Layout", R"({"anchorPointX":1})",
         [](ui::Widget* w) { EXPECT_TRUE(w->getAnchorPoint().equals(CCPoint(1, 0))); }},
        {"one colour key", "Layout", R"({"colorR":128})",
         [](ui::Widget* w) { EXPECT_EQ(dumpColour(w->getColor()), "128,255,255"); }},
        {"colours keep their low byte", "Layout", R"({"colorR":300,"colorG":-1,"colorB":null,"opacity":300})",
         [](ui::Widget* w) {
             // 300 is 256 + 44, so its low byte is 44, and -1 has the low byte 255. The null takes
             // the default 255. Clamping would instead have turned 300 into 255 and -1 into 0.
             EXPECT_EQ(dumpColour(w->getColor()), "44,255,255");
             EXPECT_EQ(w->getOpacity(), 44);
         }},
        {"transform and flags", "Layout",
         R"({"name":"Ünïcødé ボタン","tag":7,"actiontag":9,"touchAble":true,"x":3.5,"y":-2,"scaleX":2,
             "rotation":45,"visible":false,"ZOrder":4,"flipX":true})",
         [](ui::Widget* w) {
             // The name must come through byte for byte, text outside ASCII included.
             EXPECT_STREQ(w->getName(), "Ünïcødé ボタン");
             EXPECT_EQ(w->getTag(), 7);
             EXPECT_EQ(w->getActionTag(), 9);
             EXPECT_TRUE(w->isTouchEnabled());
             EXPECT_TRUE(w->getPosition().equals(CCPoint(3.5f, -2)));
             EXPECT_FLOAT_EQ(w->getScaleX(), 2);
             // scaleX was given alone; the absent scaleY stays 1, as the absent flipY stays false
             // below.
             EXPECT_FLOAT_EQ(w->getScaleY(), 1);
             EXPECT_FLOAT_EQ(w->getRotation(), 45);
             EXPECT_FALSE(w->isVisible());
             EXPECT_EQ(w->getZOrder(), 4);
             EXPECT_TRUE(w->isFlipX());
             EXPECT_FALSE(w->isFlipY());
         }},
        {"size and position by percent", "Layout",
         R"({"sizeType":1,"sizePercentX":0.5,"sizePercentY":0.25,"positionType":1,"positionPercentX":0.5,
             "positionPercentY":1})",
         [](ui::Widget* w) {
             EXPECT_EQ(w->getSizeType(), ui::SIZE_PERCENT);
             EXPECT_EQ(w->getPositionType(), ui::POSITION_PERCENT);
             // The numbers are stored as read, without being divided by 100.
             EXPECT_TRUE(w->getSizePercent().equals(CCPoint(0.5f, 0.25f)));
             EXPECT_TRUE(w->getPositionPercent().equals(CCPoint(0.5f, 1)));
         }},
        {"enumerations out of range are not applied", "ScrollView",
         R"({"sizeType":7,"positionType":-1,"layoutType":9,"colorType":3,"direction":12,
             "layoutParameter":{"type":1,"gravity":99}})",
         [](ui::Widget* w) {
             auto* scroll = static_cast<ui::ScrollView*>(w);
             // 7 and -1 lie outside their enumerations, one above and one below. They are dropped,
             // not clamped or cast, so the widget keeps its absolute size and position types.
             EXPECT_EQ(w->getSizeType(), ui::SIZE_ABSOLUTE);
             EXPECT_EQ(w->getPositionType(), ui::POSITION_ABSOLUTE);
             EXPECT_EQ(scroll->getDirection(), ui::SCROLLVIEW_DIR_VERTICAL);
             // 1 is solid and 2 is gradient, so 3 is the first value past them, where a range
             // check off by one would let it in.
             EXPECT_EQ(scroll->getBackGroundColorType(), ui::LAYOUT_COLOR_NONE);
             auto* linear =
                 dynamic_cast<ui::LinearLayoutParameter*>(w->getLayoutParameter(ui::LAYOUT_PARAMETER_LINEAR));
             ASSERT_NE(linear, nullptr);
             // A gravity out of range costs just itself: the parameter is still made and attached,
             // with no gravity.
             EXPECT_EQ(linear->getGravity(), ui::LINEAR_GRAVITY_NONE);
         }},
        {"layout parameter of type 0", "Layout", R"({"layoutParameter":{"type":0,"marginLeft":3}})",
         [](ui::Widget* w) {
             // The margin key makes no difference: the type decides whether a parameter is made,
             // and here 0 makes neither a linear one (1) nor a relative one (2).
             EXPECT_EQ(w->getLayoutParameter(ui::LAYOUT_PARAMETER_LINEAR), nullptr);
             EXPECT_EQ(w->getLayoutParameter(ui::LAYOUT_PARAMETER_RELATIVE), nullptr);
         }},
        {"layout parameter of type 3", "Layout", R"({"layoutParameter":{"type":3,"gravity":2}})",
         [](ui::Widget* w) {
             EXPECT_EQ(w->getLayoutParameter(ui::LAYOUT_PARAMETER_LINEAR), nullptr);
             EXPECT_EQ(w->getLayoutParameter(ui::LAYOUT_PARAMETER_RELATIVE), nullptr);
         }},
        {"linear layout parameter", "Layout",
         R"({"layoutParameter":{"type":1,"gravity":2,"marginLeft":1,"marginTop":2,"marginRight":3,"marginDown":4}})",
         [](ui::Widget* w) {
             auto* linear =
                 dynamic_cast<ui::LinearLayoutParameter*>(w->getLayoutParameter(ui::LAYOUT_PARAMETER_LINEAR));
             // dynamic_cast passes a null on, so this one check covers both an absent parameter
             // and one of the wrong class.
             ASSERT_NE(linear, nullptr);
             EXPECT_EQ(linear->getGravity(), ui::LINEAR_GRAVITY_TOP);
             // Margin takes left, top, right and bottom, so marginDown is the last number.
             EXPECT_TRUE(linear->getMargin().equals(ui::Margin(1, 2, 3, 4)));
         }},
        {"relative layout parameter", "Layout",
         R"({"layoutParameter":{"type":2,"relativeName":"me","relativeToName":"you","align":11,"marginDown":5}})",
         [](ui::Widget* w) {
             auto* relative =
                 dynamic_cast<ui::RelativeLayoutParameter*>(w->getLayoutParameter(ui::LAYOUT_PARAMETER_RELATIVE));
             ASSERT_NE(relative, nullptr);
             EXPECT_STREQ(relative->getRelativeName(), "me");
             EXPECT_STREQ(relative->getRelativeToWidgetName(), "you");
             EXPECT_EQ(relative->getAlign(), ui::RELATIVE_LOCATION_ABOVE_CENTER);
             // Margins the record doesn't name are 0.
             EXPECT_TRUE(relative->getMargin().equals(ui::Margin(0, 0, 0, 5)));
         }},
        {"scroll direction is cut to an integer", "ScrollView",
         R"({"direction":2.9,"innerWidth":300,"innerHeight":400,"bounceEnable":true})",
         [](ui::Widget* w) {
             auto* scroll = static_cast<ui::ScrollView*>(w);
             // 2.9 is cut to 2, which is horizontal; rounding would give 3 and miss it.
             EXPECT_EQ(scroll->getDirection(), ui::SCROLLVIEW_DIR_HORIZONTAL);
             EXPECT_TRUE(scroll->getInnerContainerSize().equals(CCSize(300, 400)));
             EXPECT_TRUE(scroll->isBounceEnabled());
         }},
        {"list view keys", "ListView", R"({"direction":2,"gravity":2,"itemMargin":6.5})",
         [](ui::Widget* w) {
             auto* list = static_cast<ui::ListView*>(w);
             EXPECT_EQ(list->getDirection(), ui::SCROLLVIEW_DIR_HORIZONTAL);
             EXPECT_FLOAT_EQ(list->getItemsMargin(), 6.5f);
         }},
        {"layout background keys", "Layout",
         R"({"clipAble":true,"colorType":2,"bgColorR":1,"bgColorG":2,"bgColorB":3,"bgStartColorR":10,
             "bgStartColorG":20,"bgStartColorB":30,"bgEndColorR":40,"bgEndColorG":50,"bgEndColorB":60,
             "vectorX":0.5,"vectorY":-1,"bgColorOpacity":200,"layoutType":1})",
         [](ui::Widget* w) {
             auto* layout = static_cast<ui::Layout*>(w);
             EXPECT_TRUE(layout->isClippingEnabled());
             EXPECT_EQ(layout->getBackGroundColorType(), ui::LAYOUT_COLOR_GRADIENT);
             EXPECT_EQ(dumpColour(layout->getBackGroundColor()), "1,2,3");
             EXPECT_EQ(dumpColour(layout->getBackGroundStartColor()), "10,20,30");
             EXPECT_EQ(dumpColour(layout->getBackGroundEndColor()), "40,50,60");
             // The vector's parts are kept as read, sign included.
             EXPECT_TRUE(layout->getBackGroundColorVector().equals(CCPoint(0.5f, -1)));
             EXPECT_EQ(layout->getBackGroundColorOpacity(), 200);
             EXPECT_EQ(layout->getLayoutType(), ui::LAYOUT_LINEAR_VERTICAL);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Widget* widget = readChild(kCurrent, c.cls, c.options);
        // Has to be fatal, since the checks dereference the widget at once.
        ASSERT_NE(widget, nullptr);
        c.check(widget);
    }
}

// Both records ask for 30 by 40 and differ in adaptScreen alone. The first shows the flag
// overriding width and height, the second that its value counts and not the mere presence of the
// key.
TEST_F(WidgetKeysTest, ALayoutThatAdaptsToTheScreenTakesTheWindowSize) {
    ui::Widget* adapted = readChild(kCurrent, "Layout", R"({"adaptScreen":true,"width":30,"height":40})");
    ASSERT_NE(adapted, nullptr);
    EXPECT_TRUE(adapted->getSize().equals(director->getWinSize()));
    ui::Widget* sized = readChild(kCurrent, "Layout", R"({"adaptScreen":false,"width":30,"height":40})");
    ASSERT_NE(sized, nullptr);
    EXPECT_TRUE(sized->getSize().equals(CCSize(30, 40)));
}

// Keys the current generation applies, such as sizeType and layoutParameter, must have no effect
// here. They stand next to keys both generations read, because a record ignored as a whole would
// otherwise pass too.
TEST_F(WidgetKeysTest, TheOlderGenerationHasNoTypesPercentagesOrParameters) {
    ui::Widget* widget = readChild(kOlder, "Panel",
                                   R"({"sizeType":1,"sizePercentX":0.5,"positionType":1,"width":30,"height":40,
                                       "layoutParameter":{"type":1,"gravity":2},"layoutType":1,"adaptScreen":true,
                                       "name":"old","colorG":7,"opacity":300})");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getSizeType(), ui::SIZE_ABSOLUTE);
    EXPECT_EQ(widget->getPositionType(), ui::POSITION_ABSOLUTE);
    EXPECT_TRUE(widget->getSizePercent().equals(CCPoint(0, 0)));
    // Shows two things: width and height were read, and adaptScreen was ignored, or else the
    // window's size would be here.
    EXPECT_TRUE(widget->getSize().equals(CCSize(30, 40)));
    EXPECT_EQ(widget->getLayoutParameter(ui::LAYOUT_PARAMETER_LINEAR), nullptr);
    EXPECT_EQ(static_cast<ui::Layout*>(widget)->getLayoutType(), ui::LAYOUT_ABSOLUTE);
    // The colour keys are the same as the current ones.
    EXPECT_STREQ(widget->getName(), "old");
    EXPECT_EQ(dumpColour(widget->getColor()), "255,7,255");
    EXPECT_EQ(widget->getOpacity(), 44);
    EXPECT_TRUE(widget->getAnchorPoint().equals(CCPoint(0, 0)));
}

TEST_F(WidgetKeysTest, TheOlderGenerationNamesAndClipping) {
    struct Case {
        const char* cls;
        const char* description; // null: no widget
    };
    // The description tells the class made, so DragPanel ends as a ScrollView. Layout, ListView
    // and PageView give nothing here though the current generation knows them, and "panel" fails
    // on its case.
    const Case cases[] = {
        {"Panel", "Layout"},   {"ScrollView", "ScrollView"}, {"DragPanel", "ScrollView"}, {"Layout", nullptr},
        {"ListView", nullptr}, {"PageView", nullptr},        {"panel", nullptr},          {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        ui::Widget* widget = readChild(kOlder, c.cls, R"({"clipAble":true})");
        if (c.description == nullptr) {
            EXPECT_EQ(widget, nullptr);
            continue;
        }
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->getDescription(), c.description);
    }
    // A panel clips as told; the layout setter leaves a scroll view's own
    // clipping as it is, whatever the file says.
    EXPECT_TRUE(static_cast<ui::Layout*>(readChild(kOlder, "Panel", R"({"clipAble":true})"))->isClippingEnabled());
    // Taken from a fresh scroll view, so the check doesn't depend on which default that class has.
    const bool ownClipping = ui::ScrollView::create()->isClippingEnabled();
    // Both values are tried because one of them equals the default, and with that one alone a
    // setter that applied the key would go unnoticed.
    for (const char* clip : {R"({"clipAble":true})", R"({"clipAble":false})"}) {
        EXPECT_EQ(static_cast<ui::Layout*>(readChild(kOlder, "ScrollView", clip))->isClippingEnabled(), ownClipping);
    }
    // The current generation applies it to a scroll view too.
    EXPECT_FALSE(
        static_cast<ui::Layout*>(readChild(kCurrent, "ScrollView", R"({"clipAble":false})"))->isClippingEnabled());
}

} // namespace
} // namespace engine::test
