// One hand-written screen in both generations of the UI file: a panel with
// a solid background and a sheet frame as its image, a button of a sheet
// frame with a title, a text label, a check box, a loading bar cut to half,
// a slider and a text field, a scroll view with a gradient and a
// panel inside, under non-ASCII names; the current
// generation adds a list view, a page view and layout parameters. Each
// gives its expected tree, the shared part the same in both, and one frame
// by pixels. The fixtures are also the UI reader's fuzz seeds.
#include "GUIReaderTestSupport.h"

namespace engine::test {
namespace {

// The older screen's tree, which the current one shares.
const char* const kSharedTree =
    "Layout \"画面 root\" #1 a101 at (0,0) size (64,64) anchor (0,0) z0 rgb=255,255,255/255 solid=200,0,0/255 "
    "image=(8,8)\n"
    "  Button \"play\" #6 a0 at (52,52) size (8,8) anchor (0.5,0.5) z0 rgb=255,255,255/255 touch normal=bg.png/1 "
    "title=\"Go\"@255,255,0\n"
    "  Label \"title\" #7 a0 at (20,58) size (41,12) anchor (0.5,0.5) z0 rgb=255,255,255/255 text=\"Ünïcødé\"@10\n"
    "  CheckBox \"check\" #8 a0 at (30,44) size (8,8) anchor (0.5,0.5) z0 rgb=255,255,255/255 touch images=10100\n"
    "  LoadingBar \"bar\" #9 a0 at (30,12) size (8,8) anchor (0.5,0.5) z0 rgb=255,255,255/255 bar=50%dir0/8\n"
    "  Slider \"slider\" #10 a0 at (44,20) size (8,8) anchor (0.5,0.5) z0 rgb=255,255,255/255 touch slider=40%/8\n"
    "  TextField \"field\" #11 a0 at (14,44) size (18,9) anchor (0.5,0.5) z0 rgb=255,255,255/255 touch field=\"\" "
    "hint=\"nom\"@8 max=6\n"
    "  ScrollView \"scroll\" #2 a102 at (4,4) size (16,16) anchor (0,0) z1 rgb=255,255,255/255 clip "
    "gradient=0,0,255-0,0,255/255@(0,-1) inner=(16,40) dir=1 bounce\n"
    "    Layout \"inner\" #3 a0 at (10,30) size (12,8) anchor (0,0) z0 rgb=255,255,255/255 solid=255,255,0/255\n";

class GUIReaderScreenRenderTest : public GUIReaderRenderTest {
protected:
    void SetUp() override {
        GUIReaderRenderTest::SetUp();
        // The sheet: one green 8 x 8 frame "bg.png".
        writePng("ui/sheet.png", 8, 8, [](int, int) { return Pixel{0, 200, 0, 255}; });
        writeFile("ui/sheet.plist",
                  plistDoc(dict(key("frames") +
                                dict(key("bg.png") + dict(key("frame") + str("{{0,0},{8,8}}") + key("offset") +
                                                          str("{0,0}") + key("sourceSize") + str("{8,8}"))) +
                                key("metadata") +
                                dict(key("format") + integer(2) + key("textureFileName") + str("sheet.png")))));
        for (const char* name : {"screen_0250.json", "screen_0300.json"}) {
            writeFile(std::string("ui/") + name, readUiFixture(name));
        }
    }

    // The screen drawn into a 64 x 64 target.
    void expectScreenPixels(ui::Widget* rootWidget, const std::string& name) {
        rootWidget->retain();
        rootWidget->onEnter();
        OffscreenTarget target(64, 64);
        ASSERT_TRUE(target.complete());
        renderNodeTree(rootWidget, target);
        struct Probe {
            int x, y;
            Pixel expected;
            const char* what;
        };
        const Probe probes[] = {
            {60, 60, {200, 0, 0, 255}, "the panel's colour"},
            {2, 40, {200, 0, 0, 255}, "the panel's colour"},
            {32, 32, {0, 200, 0, 255}, "the sheet frame, centred"},
            {29, 29, {0, 200, 0, 255}, "the sheet frame's corner"},
            {27, 27, {200, 0, 0, 255}, "beside the frame"},
            {6, 6, {0, 0, 255, 255}, "the scroll view's gradient"},
            {16, 12, {255, 255, 0, 255}, "the panel inside the scroll view, scrolled to the top"},
            {52, 52, {0, 200, 0, 255}, "the button's frame"},
            {49, 49, {0, 200, 0, 255}, "the button's frame, its corner"},
            {30, 44, {0, 200, 0, 255}, "the check box's background"},
            {27, 12, {0, 200, 0, 255}, "the loading bar's left half"},
            {33, 12, {200, 0, 0, 255}, "beside the loading bar's left half"},
            {44, 20, {0, 200, 0, 255}, "the slider's bar"},
        };
        for (const Probe& p : probes) {
            EXPECT_TRUE(pixelNear(target.pixel(p.x, p.y), p.expected, 2))
                << name << ": " << p.what << " at " << p.x << "," << p.y;
        }
        rootWidget->onExit();
        rootWidget->release();
    }
};

TEST_F(GUIReaderScreenRenderTest, TheOlderScreenGivesItsTreeAndPixels) {
    ui::Widget* rootWidget = readUi("ui/screen_0250.json");
    ASSERT_NE(rootWidget, nullptr);
    EXPECT_EQ(printed, "");
    // Drawn first, so the containers have placed their children.
    expectScreenPixels(rootWidget, "older");
    EXPECT_EQ(dumpWidgetTree(rootWidget), kSharedTree);
}

TEST_F(GUIReaderScreenRenderTest, TheCurrentScreenAddsListAndPageViewsAndLayoutParameters) {
    ui::Widget* rootWidget = readUi("ui/screen_0300.json");
    ASSERT_NE(rootWidget, nullptr);
    EXPECT_EQ(printed, "");
    // Drawn, the containers have placed their children and sorted them by
    // z order: the list places its items from the top with its margin, the
    // relative page puts the badge at its right bottom, less its margin.
    const std::string expected =
        "Layout \"画面 root\" #1 a101 at (0,0) size (64,64) anchor (0,0) z0 rgb=255,255,255/255 solid=200,0,0/255 "
        "image=(8,8)\n"
        "  Button \"play\" #6 a0 at (52,52) size (8,8) anchor (0.5,0.5) z0 rgb=255,255,255/255 touch normal=bg.png/1 "
        "title=\"Go\"@255,255,0\n"
        "  Label \"title\" #7 a0 at (20,58) size (41,12) anchor (0.5,0.5) z0 rgb=255,255,255/255 text=\"Ünïcødé\"@10\n"
        "  CheckBox \"check\" #8 a0 at (30,44) size (8,8) anchor (0.5,0.5) z0 rgb=255,255,255/255 touch images=10100\n"
        "  LoadingBar \"bar\" #9 a0 at (30,12) size (8,8) anchor (0.5,0.5) z0 rgb=255,255,255/255 bar=50%dir0/8\n"
        "  Slider \"slider\" #10 a0 at (44,20) size (8,8) anchor (0.5,0.5) z0 rgb=255,255,255/255 touch slider=40%/8\n"
        "  TextField \"field\" #11 a0 at (14,44) size (18,9) anchor (0.5,0.5) z0 rgb=255,255,255/255 touch field=\"\" "
        "hint=\"nom\"@8 max=6 password=*\n"
        "  ListView \"list\" #4 a0 at (40,30) size (20,30) anchor (0,0) z0 rgb=255,255,255/255 layout=1 "
        "inner=(20,30) dir=1 items=2 margin=2\n"
        "    Layout \"item 1\" #0 a0 at (5,25) size (10,5) anchor (0,0) z0 rgb=255,255,255/255 linear=6[0,0,0,0]\n"
        "    Layout \"item 2\" #0 a0 at (5,18) size (10,5) anchor (0,0) z1 rgb=255,255,255/255 linear=6[0,2,0,0]\n"
        "  PageView \"pages\" #5 a0 at (40,4) size (20,10) anchor (0,0) z0 rgb=255,255,255/255 pages=2\n"
        "    Layout \"page 1\" #0 a0 at (0,0) size (20,10) anchor (0,0) z0 rgb=255,255,255/255 layout=3\n"
        "      Layout \"badge\" #0 a0 at (15,0) size (4,4) anchor (0,0) z0 rgb=255,255,255/255 "
        "relative=9:badge>[0,0,1,0]\n"
        "    Layout \"page 2\" #0 a0 at (20,0) size (20,10) anchor (0,0) z0 rgb=255,255,255/255\n"
        "  ScrollView \"scroll\" #2 a102 at (4,4) size (16,16) anchor (0,0) z1 rgb=255,255,255/255 clip "
        "gradient=0,0,255-0,0,255/255@(0,-1) inner=(16,40) dir=1 bounce\n"
        "    Layout \"inner\" #3 a0 at (10,30) size (12,8) anchor (0,0) z0 rgb=255,255,255/255 solid=255,255,0/255\n";
    expectScreenPixels(rootWidget, "current");
    EXPECT_EQ(dumpWidgetTree(rootWidget), expected);
}

// The fuzz target's seeds are the fixtures, byte for byte.
TEST(GUIReaderFuzzSeedsTest, EveryFixtureIsASeed) {
    const std::filesystem::path corpus =
        std::filesystem::path(VELMO_TEST_FIXTURES) / ".." / ".." / "fuzz" / "corpus" / "gui_reader";
    int fixtures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(uiFixturesDir())) {
        SCOPED_TRACE(entry.path().filename().string());
        ++fixtures;
        std::ifstream seed(corpus / entry.path().filename(), std::ios::binary);
        ASSERT_TRUE(seed.good()) << "no seed for it in " << corpus;
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(seed), {}),
                  readUiFixture(entry.path().filename().string()));
    }
    EXPECT_GE(fixtures, 2);
}

} // namespace
} // namespace engine::test
