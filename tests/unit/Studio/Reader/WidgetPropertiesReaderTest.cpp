// The current generation's tree walk: children as pages of a page view, as
// items of a list view, as plain children elsewhere; widget classes of the
// game's own read by the reader of the nearest known class, with their
// "customProperty" text parsed for the custom-widget callbacks.
#include "GUIReaderTestSupport.h"

#include "Studio/GUI/Button.h"
#include "Studio/GUI/CheckBox.h"
#include "Studio/GUI/ImageView.h"
#include "Studio/GUI/LabelAtlas.h"
#include "Studio/GUI/LabelBMFont.h"
#include "Studio/GUI/LoadingBar.h"
#include "Studio/GUI/Slider.h"
#include "Studio/GUI/TextField.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/WidgetPropertiesReader0300.h"
#include "Studio/Trigger/ObjectFactory.h"

#include <vector>

namespace engine::test {
namespace {

using extension::DictionaryHelper;
using extension::ObjectFactory;

// A game widget whose record is read as a layout. createInstance has the signature the factory
// record takes and returns the object as a CCObject. The class has its own create because the
// inherited one would make a plain Layout.
class PropsTestCustomPanel : public ui::Layout {
public:
    static CCObject* createInstance() { return create(); }
    static PropsTestCustomPanel* create() {
        auto* made = new PropsTestCustomPanel();
        made->init();
        // Hands the single reference from new to the autorelease pool, so the widget lives on only
        // if something, such as a parent taking it as a child, retains it before the pool is
        // drained.
        made->autorelease();
        return made;
    }
};

// Derives from ScrollView and so also from Layout, which is what decides its reader: it gets the
// layout reader, not the scroll view's.
class PropsTestCustomScroll : public ui::ScrollView {
public:
    static CCObject* createInstance() {
        auto* made = new PropsTestCustomScroll();
        made->init();
        made->autorelease();
        return made;
    }
};

class PropsTestCustomButton : public ui::Button {
public:
    static CCObject* createInstance() {
        auto* made = new PropsTestCustomButton();
        made->init();
        made->autorelease();
        return made;
    }
};

// The name must equal the classname in the records below, since that is how a record finds its
// creation function.
const ObjectFactory::TInfo kPropsCustomButton("PropsTestCustomButton", &PropsTestCustomButton::createInstance);
const ObjectFactory::TInfo kPropsCustomPanel("PropsTestCustomPanel", &PropsTestCustomPanel::createInstance);
const ObjectFactory::TInfo kPropsCustomScroll("PropsTestCustomScroll", &PropsTestCustomScroll::createInstance);

// The game's own widget classes, registered as its code does.
void registerPropsTestClasses() {
    // Both tests that use these classes register them themselves, so neither depends on the other
    // having run.
    for (const ObjectFactory::TInfo* record : {&kPropsCustomButton, &kPropsCustomPanel, &kPropsCustomScroll}) {
        ObjectFactory::getInstance()->registerType(*record);
    }
}

// Records what reaches the custom-widget step.
class RecordingReader0300 : public extension::WidgetPropertiesReader0300 {
public:
    // The base class runs first and the call is logged afterwards. The widget's name is already
    // readable here, so the record's common options must have been applied before the custom step.
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override {
        WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(classType, widget, customOptions);
        // Joins class, name and power, with -1 when there is no power to read and "null" at the
        // end when the text gave no value. {"power":3} on panel gives "PropsTestCustomPanel panel
        // 3"; a record without customProperty gives "PropsTestCustomPanel bare -1 null".
        calls.push_back(classType + " " + widget->getName() + " " +
                        std::to_string(DictionaryHelper::getIntValue_json(customOptions, "power", -1)) +
                        (customOptions.IsNull() ? " null" : ""));
    }
    std::vector<std::string> calls;
};

// Gives the names in child order. The cast is unchecked, so this suits only a parent whose
// children are all widgets.
std::vector<std::string> childNames(ui::Widget* widget) {
    std::vector<std::string> names;
    CCArray* children = widget->getChildren();
    for (unsigned int i = 0; i < children->count(); ++i) {
        names.push_back(static_cast<ui::Widget*>(children->objectAtIndex(i))->getName());
    }
    return names;
}

// Makes four records, the third of a class the reader doesn't know. Gadget stands before the last
// one so that the test can tell skipping a record from stopping at it.
std::string childRecords(const char* cls) {
    return std::string(R"([{"classname":")") + cls + R"(","options":{"name":"one"}},)" + R"({"classname":")" + cls +
           R"(","options":{"name":"two"}},)" + R"({"classname":"Gadget","options":{"name":"none"}},)" +
           R"({"classname":")" + cls + R"(","options":{"name":"three"}}])";
}

TEST_F(GUIReaderTest, ChildrenBecomePagesItemsOrChildrenByTheContainer) {
    for (const char* container : {"PageView", "ListView", "ScrollView", "Layout"}) {
        SCOPED_TRACE(container);
        ui::Widget* rootWidget = readUiText(
            uiFile("1.0.0.0", std::string(R"({"classname":")") + container +
                                  R"(","options":{"width":50,"height":50},"children":)" + childRecords("Panel") + "}"));
        ASSERT_NE(rootWidget, nullptr);
        const std::vector<std::string> inOrder = {"one", "two", "three"};
        EXPECT_EQ(childNames(rootWidget), inOrder);
        // Page and list views keep a further list to check; for the other two containers both
        // casts give null. Index 2 is the third widget made, not the third record, as Gadget takes
        // no slot.
        if (auto* pages = dynamic_cast<ui::PageView*>(rootWidget)) {
            ASSERT_EQ(pages->getPages()->count(), 3u);
            EXPECT_STREQ(pages->getPage(2)->getName(), "three");
        }
        if (auto* list = dynamic_cast<ui::ListView*>(rootWidget)) {
            ASSERT_EQ(list->getItems()->count(), 3u);
            EXPECT_STREQ(list->getItem(1)->getName(), "two");
            EXPECT_EQ(list->getIndex(list->getItem(2)), 2u);
        }
    }
}

TEST_F(GUIReaderTest, CustomClassesAreReadByTheNearestKnownReaderAndGetTheirProperties) {
    registerPropsTestClasses();
    // The readers a custom class's run-time class chooses.
    EXPECT_STREQ(extension::WidgetPropertiesReader0300::readerNameForCustomWidget(ui::Layout::create()),
                 "LayoutReader");
    EXPECT_STREQ(extension::WidgetPropertiesReader0300::readerNameForCustomWidget(ui::ListView::create()),
                 "LayoutReader");
    EXPECT_STREQ(extension::WidgetPropertiesReader0300::readerNameForCustomWidget(ui::Widget::create()),
                 "WidgetReader");
    EXPECT_STREQ(extension::WidgetPropertiesReader0300::readerNameForCustomWidget(ui::Button::create()),
                 "ButtonReader");

    // The same text is read twice: here by a recorder that shows what reaches the custom step, and
    // at the end through the shared reader.
    rapidjson::Document tree;
    // customProperty is JSON held in a string. The raw literal keeps the backslashes, so the first
    // parse yields the text {"power":3}, which is then parsed again. The records cover valid text,
    // text that is not JSON, an absent key and a null.
    const std::string text = R"({"classname":"Layout","options":{"name":"root"},"children":[
        {"classname":"PropsTestCustomPanel","options":{"name":"panel","colorType":1,"bgColorR":9,
            "customProperty":"{\"power\":3}"}},
        {"classname":"PropsTestCustomScroll","options":{"name":"scroll","innerWidth":500,"innerHeight":500,
            "width":20,"height":20,"customProperty":"not json"}},
        {"classname":"PropsTestCustomPanel","options":{"name":"bare"}},
        {"classname":"PropsTestCustomPanel","options":{"name":"nulled","customProperty":null}},
        {"classname":"PropsTestCustomButton","options":{"name":"pressed","text":"Tap","customProperty":"{\"power\":9}"}}]})";
    DictionaryHelper::parse(tree, text.data(), text.size());
    auto* reader = new RecordingReader0300();
    ui::Widget* rootWidget = reader->widgetFromJsonDictionary(tree);
    ASSERT_NE(rootWidget, nullptr);
    ASSERT_EQ(rootWidget->getChildrenCount(), 5u);
    // The calls come in record order. Broken text, an absent key and a null all arrive as a null
    // value, so the custom step is still taken for those widgets.
    const std::vector<std::string> expected = {
        "PropsTestCustomPanel panel 3", "PropsTestCustomScroll scroll -1 null", "PropsTestCustomPanel bare -1 null",
        "PropsTestCustomPanel nulled -1 null", "PropsTestCustomButton pressed 9"};
    EXPECT_EQ(reader->calls, expected);
    // The calls go with the reader, so they are compared before this. The widgets are looked at
    // afterwards and must not need the reader.
    reader->release();

    // The panel's background keys came through the layout reader.
    auto* panel = dynamic_cast<PropsTestCustomPanel*>(rootWidget->getChildByName("panel"));
    // The cast to the game's own class shows that the factory made the widget, not the built-in
    // Layout.
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBackGroundColorType(), ui::LAYOUT_COLOR_SOLID);
    EXPECT_EQ(dumpColour(panel->getBackGroundColor()), "9,0,0");
    // A custom button is read by the button's reader.
    auto* button = dynamic_cast<PropsTestCustomButton*>(rootWidget->getChildByName("pressed"));
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getTitleText(), "Tap");
    EXPECT_TRUE(button->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    // A custom scroll view is read as a layout: its inner size stays that of
    // its own size.
    auto* scroll = dynamic_cast<PropsTestCustomScroll*>(rootWidget->getChildByName("scroll"));
    ASSERT_NE(scroll, nullptr);
    // The scroll view's own reader would apply the 500 by 500 of innerWidth and innerHeight; here
    // the inner size is the 20 by 20 of width and height.
    EXPECT_TRUE(scroll->getInnerContainerSize().equals(CCSize(20, 20)));

    // Through the shared reader no callback is registered: nothing happens.
    ui::Widget* read = readUiText(uiFile("1.0.0.0", text));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getChildrenCount(), 5u);
}

TEST_F(GUIReaderTest, EachKnownClassChoosesItsOwnReaderForACustomWidget) {
    registerPropsTestClasses();
    // The first match wins: a list view is a layout first, a plain widget
    // has only the common reader.
    struct Case {
        ui::Widget* widget;
        const char* reader;
    };
    // PageView gives LayoutReader here, although a record whose classname is PageView goes to
    // PageViewReader: this choice is made by run-time class, and a page view is already a layout.
    const Case cases[] = {
        {ui::Button::create(), "ButtonReader"},           {ui::CheckBox::create(), "CheckBoxReader"},
        {ui::ImageView::create(), "ImageViewReader"},     {ui::LabelAtlas::create(), "LabelAtlasReader"},
        {ui::LabelBMFont::create(), "LabelBMFontReader"}, {ui::Label::create(), "LabelReader"},
        {ui::LoadingBar::create(), "LoadingBarReader"},   {ui::Slider::create(), "SliderReader"},
        {ui::TextField::create(), "TextFieldReader"},     {ui::Layout::create(), "LayoutReader"},
        {ui::PageView::create(), "LayoutReader"},         {ui::Widget::create(), "WidgetReader"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.widget, nullptr) << c.reader;
        EXPECT_STREQ(extension::WidgetPropertiesReader0300::readerNameForCustomWidget(c.widget), c.reader)
            << c.widget->getDescription();
        // Every chosen name has its registered reader.
        EXPECT_NE(ObjectFactory::getInstance()->createWidgetReaderProtocol(c.reader), nullptr) << c.reader;
    }
}

} // namespace
} // namespace engine::test
