// The UI reader's top level: the version table and the generation it
// picks, design sizes, the file directory, sprite sheets, and files that are
// missing, empty, NUL-led, not JSON, treeless, nested too deep or full of
// null texts, which give null or a partial tree and never a crash.
#include "GUIReaderTestSupport.h"

#include "Studio/Action/CCActionObject.h"
#include "Studio/Reader/WidgetPropertiesReader.h"
#include "Studio/Reader/WidgetReader/WidgetReaderProtocol.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "base_nodes/component/CCComponent.h"

namespace engine::test {
namespace {

using extension::GUIReader;

TEST_F(GUIReaderTest, VersionTextsGiveTheirNumbersAndPickTheGeneration) {
    struct Case {
        const char* version; // null: no version key
        int number;
        bool current;
    };
    const Case cases[] = {
        {"0.2.4.0", 240, false}, {"0.2.5.0", 250, true},   {"1.0.0.0", 1000, true}, {"1.0.0", 0, false},
        {"1.2.0.0", 1200, true}, {"1.10.0.0", 2000, true}, {"0.3.0.0", 300, true},  {"0.2.4.9", 249, false},
        {"abcdefg", 0, false},   {"", 0, false},           {nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(no version)");
        EXPECT_EQ(GUIReader::shareReader()->getVersionInteger(c.version), c.number);
        // Only the current generation knows the class name "Layout".
        ui::Widget* rootWidget = readUiText(uiFile(c.version, R"({"classname":"Layout","options":{}})"));
        EXPECT_EQ(rootWidget != nullptr, c.current);
        // Both know the older name.
        EXPECT_NE(readUiText(uiFile(c.version, R"({"classname":"Panel","options":{}})")), nullptr);
    }
    // Parts at the ends of int saturate instead of overflowing.
    EXPECT_EQ(GUIReader::shareReader()->getVersionInteger("99999999999.0.0.0"), INT_MAX);
}

TEST_F(GUIReaderTest, DesignSizesAreStoredPerFileAndGivenToARootWithoutSize) {
    ui::Widget* rootWidget = readUiText(R"({"designWidth":480,"designHeight":320,
        "widgetTree":{"classname":"Panel","options":{}}})",
                                        "a.json");
    ASSERT_NE(rootWidget, nullptr);
    EXPECT_EQ(printed, "");
    EXPECT_STREQ(GUIReader::shareReader()->getFileDesignSizeText("a.json"), "{480.000000,320.000000}");
    EXPECT_TRUE(rootWidget->getSize().equals(CCSize(480, 320)));

    // A root with a size keeps it; the same name read again replaces its size.
    rootWidget = readUiText(R"({"designWidth":100.5,"designHeight":50,
        "widgetTree":{"classname":"Panel","options":{"width":20,"height":10}}})",
                            "a.json");
    ASSERT_NE(rootWidget, nullptr);
    EXPECT_STREQ(GUIReader::shareReader()->getFileDesignSizeText("a.json"), "{100.500000,50.000000}");
    EXPECT_TRUE(rootWidget->getSize().equals(CCSize(20, 10)));

    // No design size: a message, the window's size stored, and a root
    // without size gets the size that was read, also when not positive.
    const CCSize window = director->getWinSize();
    struct NoDesign {
        const char* top;
        CCSize rootSize;
    };
    const NoDesign noDesign[] = {
        {R"({"widgetTree":{"classname":"Panel","options":{}}})", CCSize(0, 0)},
        {R"({"designWidth":0,"designHeight":320,"widgetTree":{"classname":"Panel","options":{}}})", CCSize(0, 320)},
        {R"({"designWidth":-5,"designHeight":"9","widgetTree":{"classname":"Panel","options":{}}})", CCSize(-5, 0)},
    };
    for (const NoDesign& c : noDesign) {
        SCOPED_TRACE(c.top);
        rootWidget = readUiText(c.top, "b.json");
        ASSERT_NE(rootWidget, nullptr);
        EXPECT_EQ(printed, "Read design size error!\n");
        EXPECT_TRUE(rootWidget->getSize().equals(c.rootSize));
        char expected[64];
        {
            CLocaleScope cLocale;
            std::snprintf(expected, sizeof expected, "{%f,%f}", window.width, window.height);
        }
        EXPECT_STREQ(GUIReader::shareReader()->getFileDesignSizeText("b.json"), expected);
    }
    // The earlier file's entry stays.
    EXPECT_STREQ(GUIReader::shareReader()->getFileDesignSizeText("a.json"), "{100.500000,50.000000}");
    EXPECT_EQ(GUIReader::shareReader()->getFileDesignSizeText("c.json"), nullptr);
}

TEST_F(GUIReaderTest, TheFileDirectoryIsThatOfTheLastFileReadAndSheetsLoadFromIt) {
    EXPECT_EQ(GUIReader::shareReader()->getFilePath(), "");
    writePng("ui/sheet.png", 8, 8);
    writeFile(
        "ui/sheet.plist",
        plistDoc(dict(key("frames") +
                      dict(key("dot.png") + dict(key("frame") + str("{{0,0},{4,4}}") + key("offset") + str("{0,0}") +
                                                 key("sourceSize") + str("{4,4}"))) +
                      key("metadata") + dict(key("format") + integer(2) + key("textureFileName") + str("sheet.png")))));
    writeFile("ui/deep/screen.json", R"({"textures":["../sheet.plist",null,7],"designWidth":10,"designHeight":10,
        "widgetTree":{"classname":"Panel","options":{}}})");
    ASSERT_NE(readUi("ui/deep/screen.json"), nullptr);
    EXPECT_EQ(GUIReader::shareReader()->getFilePath(), bundle + "ui/deep/");
    EXPECT_NE(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("dot.png"), nullptr);

    // A file at the top of the bundle: the bundle itself.
    ASSERT_NE(readUiText(R"({"widgetTree":{"classname":"Panel"}})", "top.json"), nullptr);
    EXPECT_EQ(GUIReader::shareReader()->getFilePath(), bundle);
    // A name found nowhere has no directory part.
    EXPECT_EQ(readUi("missing.json"), nullptr);
    EXPECT_EQ(GUIReader::shareReader()->getFilePath(), "");
    EXPECT_EQ(readUi(bundle + "ui/missing.json"), nullptr);
    EXPECT_EQ(GUIReader::shareReader()->getFilePath(), bundle + "ui/");
}

TEST_F(GUIReaderTest, TheFilesTimelineGoesToTheActionManagerOverItsTree) {
    ui::Widget* rootWidget = readUiText(R"({"version":"1.0.0.0","designWidth":8,"designHeight":8,
        "widgetTree":{"classname":"Panel","options":{"actiontag":1},"children":[
            {"classname":"Panel","options":{"name":"turning","actiontag":2}}]},
        "animation":{"actionlist":[{"name":"turn","loop":false,"unittime":0.1,"actionnodelist":[
            {"ActionTag":2,"actionframelist":[{"frameid":0,"rotation":0},{"frameid":10,"rotation":90}]}]}]}})",
                                        "anim.json");
    ASSERT_NE(rootWidget, nullptr);
    extension::ActionObject* turn = extension::ActionManager::shareManager()->getActionByName("anim.json", "turn");
    ASSERT_NE(turn, nullptr);
    EXPECT_FLOAT_EQ(turn->getTotalTime(), 1.0f);
    turn->updateToFrameByTime(0.5f);
    EXPECT_NEAR(rootWidget->getChildByName("turning")->getRotation(), 45, 1e-4);

    // A file without a timeline stores an empty one under its name, which
    // replaces the earlier list.
    ASSERT_NE(readUiText(uiFile("1.0.0.0", R"({"classname":"Panel"})"), "anim.json"), nullptr);
    EXPECT_EQ(extension::ActionManager::shareManager()->getActionByName("anim.json", "turn"), nullptr);
}

TEST_F(GUIReaderTest, UnreadableEmptyAndNulLedFilesGiveNullWithTheMessage) {
    writeFile("empty.json", "");
    writeFile("nul.json", std::string("\0{\"widgetTree\":{}}", 18));
    for (const char* name : {"empty.json", "nul.json", "missing.json"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readUi(name), nullptr);
        // The reader's own line comes last (the file utilities may log
        // their own before it).
        EXPECT_TRUE(printed.ends_with(std::string("read json file[") + name + "] error!\n")) << printed;
    }
    EXPECT_EQ(readUi(""), nullptr);
    EXPECT_TRUE(printed.ends_with("\nread json file[] error!\n") || printed == "read json file[] error!\n") << printed;
}

// What a file leaves out is told in one line naming the file, and the rest
// is read: a widget of a class the generation does not know, or of none,
// with its children; a file that is no JSON gives nothing.
TEST_F(GUIReaderTest, MalformedFilesGiveNullOrAPartialTree) {
    const std::string at = bundle + "screen.json: ";
    const std::string unknown = "\", which the UI reader does not know; it is left out with its children";
    const std::string noFrame = "screen.json: UI file: no sprite frame \"absent.png\" is loaded";
    const std::string classless = " has no classname; it is left out with its children";
    const std::string kept = "Layout \"default\" #0 a0 at (0,0) size (8,8) anchor (0,0) z0 rgb=255,255,255/255\n"
                             "  Layout \"kept\" #0 a0 at (0,0) size (0,0) anchor (0,0) z0 rgb=255,255,255/255\n";
    struct Case {
        const char* what;
        std::string text;
        const char* dump;               // null: no widget
        std::vector<std::string> lines; // after "Input refused: "
    };
    const Case cases[] = {
        {"not JSON",
         "{\"widgetTree\":{\"classname\":\"Panel\"",
         nullptr,
         {at + "the UI file is no JSON: Missing a comma or '}' after an object member at line 1, column 35"}},
        {"JSON but no object", "[1,2,3]", nullptr, {}},
        {"no tree", R"({"designWidth":4,"designHeight":4})", nullptr, {}},
        {"tree of another kind", R"({"widgetTree":[{"classname":"Panel"}]})", nullptr, {}},
        {"no class name",
         R"({"version":"1.0.0.0","widgetTree":{"options":{}}})",
         nullptr,
         {at + "a widget" + classless}},
        {"null class name",
         R"({"version":"1.0.0.0","widgetTree":{"classname":null}})",
         nullptr,
         {at + "a widget" + classless}},
        {"unknown class",
         R"({"version":"1.0.0.0","widgetTree":{"classname":"Gadget","children":[
            {"classname":"Panel"}]}})",
         nullptr,
         {at + "a widget has the classname \"Gadget" + unknown}},
        {"a registered name that is no widget",
         R"({"version":"1.0.0.0","widgetTree":{"classname":"LayoutReader"}})",
         nullptr,
         {at + "a widget has the classname \"LayoutReader" + unknown}},
        {"older generation, unknown class",
         R"({"widgetTree":{"classname":"ListView"}})",
         nullptr,
         {at + "a widget has the classname \"ListView" + unknown}},
        // Children that give nothing are skipped (a record that is no
        // object without a line); options of another kind read as empty.
        {"bad children",
         R"({"version":"1.0.0.0","designWidth":8,"designHeight":8,"widgetTree":{"classname":"Panel",
            "options":[1],"children":[null,7,{"classname":"Gadget","options":{"name":"g"},"children":[
            {"classname":"Panel"}]},{"options":{"name":"n"}},{"classname":"Panel","options":{"name":"kept"}}]}})",
         kept.c_str(),
         {at + "the widget \"g\" has the classname \"Gadget" + unknown, at + "the widget \"n\"" + classless}},
        {"bad children, older generation",
         R"({"designWidth":8,"designHeight":8,"widgetTree":{"classname":"Panel",
            "children":[{"classname":"ListView"},{"options":{}},{"classname":"Panel","options":{"name":"kept"}}]}})",
         kept.c_str(),
         {at + "a widget has the classname \"ListView" + unknown, at + "a widget" + classless}},
        // Images the file names but nothing holds: no image, no stop (the
        // sprite frame's line names the file as the game gave it).
        {"a frame the sheets lack",
         R"({"version":"1.0.0.0","designWidth":8,"designHeight":8,"widgetTree":{
            "classname":"Panel","options":{"backGroundImageData":{"resourceType":1,"path":"absent.png"}}}})",
         "Layout \"default\" #0 a0 at (0,0) size (8,8) anchor (0,0) z0 rgb=255,255,255/255\n",
         {noFrame}},
        {"an older frame the sheets lack",
         R"({"designWidth":8,"designHeight":8,"widgetTree":{"classname":"Panel",
            "options":{"useMergedTexture":true,"backGroundImage":"absent.png"}}})",
         "Layout \"default\" #0 a0 at (0,0) size (8,8) anchor (0,0) z0 rgb=255,255,255/255\n",
         {noFrame}},
        {"a file that is missing",
         R"({"version":"1.0.0.0","designWidth":8,"designHeight":8,"widgetTree":{
            "classname":"Panel","options":{"backGroundImageData":{"resourceType":0,"path":"absent.png"}}}})",
         "Layout \"default\" #0 a0 at (0,0) size (8,8) anchor (0,0) z0 rgb=255,255,255/255 image=(0,0)\n",
         {}},
        // Null texts read as empty, a null name as the default.
        {"null texts",
         R"({"version":"1.0.0.0","designWidth":8,"designHeight":8,"widgetTree":{"classname":"Layout",
            "options":{"name":null,"customProperty":null,"layoutParameter":{"type":2,"relativeName":null,
            "relativeToName":null,"align":null}}}})",
         "Layout \"default\" #0 a0 at (0,0) size (8,8) anchor (0,0) z0 rgb=255,255,255/255 relative=0:>[0,0,0,0]\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Widget* rootWidget = readUiText(c.text);
        if (c.dump == nullptr) {
            EXPECT_EQ(rootWidget, nullptr);
        } else {
            EXPECT_EQ(dumpWidgetTree(rootWidget), c.dump);
        }
        std::vector<std::string> lines;
        for (const std::string& line : c.lines) {
            lines.push_back("Input refused: " + line);
        }
        EXPECT_EQ(linesFrom(printed, "Input refused: "), lines) << printed;
    }
}

// count records, each the only child of the one before.
std::string nestedPanels(int count, const char* version) {
    std::string text = std::string("{\"version\":\"") + version + "\",\"widgetTree\":";
    for (int i = 0; i < count; ++i) {
        text += "{\"classname\":\"Panel\",\"options\":{\"tag\":" + std::to_string(i + 1) + "},\"children\":[";
    }
    for (int i = 0; i < count; ++i) {
        text += "]}";
    }
    return text + "}";
}

int treeDepth(ui::Widget* widget, int* deepestTag) {
    int depth = 0;
    while (widget != nullptr) {
        ++depth;
        *deepestTag = widget->getTag();
        CCArray* children = widget->getChildren();
        widget = children->count() ? dynamic_cast<ui::Widget*>(children->objectAtIndex(0)) : nullptr;
    }
    return depth;
}

TEST_F(GUIReaderTest, NestingStopsAtTheLimitInBothGenerations) {
    constexpr int limit = extension::WidgetPropertiesReader::kMaxNesting;
    EXPECT_EQ(limit, 128);
    for (const char* version : {"0.2.0.0", "1.0.0.0"}) {
        SCOPED_TRACE(version);
        int tag = 0;
        EXPECT_EQ(treeDepth(readUiText(nestedPanels(limit, version)), &tag), limit);
        EXPECT_EQ(tag, limit);
        // Deeper records are left out; the tree above them stays.
        EXPECT_EQ(treeDepth(readUiText(nestedPanels(limit + 40, version)), &tag), limit);
        EXPECT_EQ(tag, limit);
        // Far deeper than any stack would take.
        EXPECT_EQ(treeDepth(readUiText(nestedPanels(20000, version)), &tag), limit);
    }
}

// The records past the depth are told once a file, in both generations, and
// a time line whose action tag no widget has once a time line; the rest is
// read.
TEST_F(GUIReaderTest, RecordsPastTheDepthAndTimeLinesWithoutAWidgetAreTold) {
    const std::string refused = "Input refused: " + bundle + "screen.json: ";
    for (const char* version : {"0.2.0.0", "1.0.0.0"}) {
        SCOPED_TRACE(version);
        int tag = 0;
        EXPECT_EQ(treeDepth(readUiText(nestedPanels(130, version)), &tag), 128);
        EXPECT_EQ(linesFrom(printed, "Input refused: "),
                  std::vector<std::string>{refused + "the widget tree nests deeper than 128 levels; the widgets "
                                                     "below level 128 are left out"});
        EXPECT_EQ(treeDepth(readUiText(nestedPanels(128, version)), &tag), 128);
        EXPECT_EQ(linesFrom(printed, "Input refused: "), std::vector<std::string>{});
    }
    ui::Widget* rootWidget = readUiText(R"({"version":"1.0.0.0","designWidth":8,"designHeight":8,"widgetTree":{
        "classname":"Panel","options":{"actiontag":1}},"animation":{"actionlist":[{"name":"turn","actionnodelist":[
        {"ActionTag":1,"actionframelist":[{"frameid":0,"rotation":0}]},
        {"ActionTag":9,"actionframelist":[{"frameid":0,"rotation":0}]},
        {"ActionTag":7,"actionframelist":[]}]}]}})");
    EXPECT_EQ(dumpWidgetTree(rootWidget),
              "Layout \"default\" #0 a1 at (0,0) size (8,8) anchor (0,0) z0 rgb=255,255,255/255\n");
    const std::string timeLine = "\" has a time line for the action tag ";
    EXPECT_EQ(
        linesFrom(printed, "Input refused: "),
        (std::vector<std::string>{
            refused + "the animation \"turn" + timeLine + "9, which no widget of the file has; it moves nothing",
            refused + "the animation \"turn" + timeLine + "7, which no widget of the file has; it moves nothing"}));
    EXPECT_NE(extension::ActionManager::shareManager()->getActionByName("screen.json", "turn"), nullptr);
}

TEST_F(GUIReaderTest, PurgeMakesANewReaderThatStartsEmpty) {
    GUIReader* first = GUIReader::shareReader();
    EXPECT_EQ(GUIReader::shareReader(), first);
    ASSERT_NE(readUiText(uiFile(nullptr, R"({"classname":"Panel"})")), nullptr);
    EXPECT_NE(first->getFileDesignSizeText("screen.json"), nullptr);
    GUIReader::purge();
    GUIReader::purge();
    GUIReader* second = GUIReader::shareReader();
    EXPECT_EQ(second->getFilePath(), "");
    EXPECT_EQ(second->getFileDesignSizeText("screen.json"), nullptr);
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

// Before any reader is made (each test runs in a process of its own), the
// studio's registrations alone put every widget and reader name in the
// factory.
class ReaderFactoryNamesTest : public RenderTest {};

TEST_F(ReaderFactoryNamesTest, EveryWidgetAndReaderNameExistsBeforeAnyReaderRuns) {
    registerStudio();
    extension::ObjectFactory* factory = extension::ObjectFactory::getInstance();
    for (const char* widget : {"Button", "CheckBox", "ImageView", "Label", "LabelAtlas", "LabelBMFont", "LoadingBar",
                               "Slider", "TextField", "Layout", "ScrollView", "ListView", "PageView"}) {
        SCOPED_TRACE(widget);
        ui::Widget* made = factory->createGUI(widget);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getDescription(), widget);
        // Its reader: one shared instance.
        const std::string reader = std::string(widget) + "Reader";
        extension::WidgetReaderProtocol* shared = factory->createWidgetReaderProtocol(reader);
        ASSERT_NE(shared, nullptr) << reader;
        EXPECT_EQ(factory->createWidgetReaderProtocol(reader), shared);
    }
    EXPECT_NE(factory->createWidgetReaderProtocol("WidgetReader"), nullptr);
    // And the components a scene file names.
    for (const char* component : {"CCComAttribute", "CCComAudio", "CCComController", "CCComRender"}) {
        CCComponent* made = factory->createComponent(component);
        ASSERT_NE(made, nullptr) << component;
        EXPECT_STREQ(made->getName(), component);
    }
}

} // namespace
} // namespace engine::test
