// Colour conversion and the colour picker: greys get hue 0 and black -1,
// saturation 0 gives the grey of the value whatever the hue, NaN and
// negative hues start at red; the union of rectangles; and the picker on its
// sheet: a new picker's slider at the left and disc pure red, setColor of
// green moving both parts without an event, touches on the ring, the disc
// and the bare panel, and a grey that stays grey when the ring is touched.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "ControlTestSupport.h"
#include "GUI/CCControlExtension/CCControlColourPicker.h"
#include "GUI/CCControlExtension/CCControlHuePicker.h"
#include "GUI/CCControlExtension/CCControlSaturationBrightnessPicker.h"
#include "GUI/CCControlExtension/CCControlUtils.h"

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ControlUtilsTest, HSVfromRGB) {
    struct Case {
        RGBA rgb;
        HSV hsv;
    } const cases[] = {
        {{0.5, 0.5, 0.5, 1}, {0, 0, 0.5}}, // a grey: hue 0
        {{0, 0, 0, 1}, {-1, 0, 0}},        // black: hue -1
        {{0, 1, 0, 1}, {120, 1, 1}},       {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 0, 1, 1}, {240, 1, 1}},       {{1, 0, 0.5, 1}, {330, 1, 1}},
    };
    for (const Case& c : cases) {
        HSV out = CCControlUtils::HSVfromRGB(c.rgb);
        EXPECT_DOUBLE_EQ(out.h, c.hsv.h) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
        EXPECT_DOUBLE_EQ(out.s, c.hsv.s);
        EXPECT_DOUBLE_EQ(out.v, c.hsv.v);
    }
}

TEST(ControlUtilsTest, RGBfromHSV) {
    struct Case {
        HSV hsv;
        RGBA rgb;
    } const cases[] = {
        {{0, 0, 0.5}, {0.5, 0.5, 0.5, 1}},    {{200, 0, 0.5}, {0.5, 0.5, 0.5, 1}},
        {{kNaN, 0, 0.5}, {0.5, 0.5, 0.5, 1}}, {{90, -1, 0.25}, {0.25, 0.25, 0.25, 1}},
        {{kNaN, 1, 1}, {1, 0, 0, 1}},         {{-1, 1, 1}, {1, 0, 0, 1}},
        {{360, 1, 1}, {1, 0, 0, 1}},          {{120, 1, 1}, {0, 1, 0, 1}},
        {{240, 1, 1}, {0, 0, 1, 1}},          {{300, 1, 1}, {1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        RGBA out = CCControlUtils::RGBfromHSV(c.hsv);
        EXPECT_EQ(out.r, c.rgb.r) << c.hsv.h << " " << c.hsv.s << " " << c.hsv.v;
        EXPECT_EQ(out.g, c.rgb.g) << c.hsv.h;
        EXPECT_EQ(out.b, c.rgb.b) << c.hsv.h;
        EXPECT_EQ(out.a, 1);
    }
}

TEST(ControlUtilsTest, RectUnion) {
    CCRect u = CCControlUtils::CCRectUnion(CCRect(0, 0, 10, 10), CCRect(5, 20, 10, 10));
    EXPECT_TRUE(u.equals(CCRect(0, 0, 15, 30)));
}

// The picker from the sample bundle's sheet, centred at (160, 120) of the
// window; positions below are relative to that centre.
class ColourPickerTest : public ControlTouchTest {
protected:
    void SetUp() override {
        ControlTouchTest::SetUp();
        std::filesystem::path sheet = std::filesystem::path(VELMO_SOURCE_ROOT) / "samples/res/extensions";
        std::filesystem::create_directories(bundle + "extensions");
        for (const char* ext : {".plist", ".png"}) {
            std::filesystem::copy_file(sheet / (std::string("CCControlColourPickerSpriteSheet") + ext),
                                       bundle + "extensions/CCControlColourPickerSpriteSheet" + ext);
        }
    }
    CCControlColourPicker* runningPicker() {
        CCControlColourPicker* picker = CCControlColourPicker::create();
        EXPECT_NE(picker, nullptr);
        picker->setPosition(CCPoint(160, 120));
        run(picker);
        recorder.listenTo(picker, kControlEventValueChanged);
        return picker;
    }
    void at(int phase, float dx, float dy) { touch(phase, 160 + dx, 120 + dy); }
    // The hue slider's angle about the ring's centre (-10, 0), in degrees.
    static double sliderAngle(CCControlHuePicker* hue) {
        CCPoint p = hue->getSlider()->getPosition();
        return std::atan2(p.y - 0, p.x + 10) * 180 / M_PI;
    }
    EventRecorder recorder;
};

TEST_F(ColourPickerTest, NewPickerIsBlackWithTheSliderLeftAndTheDiscRed) {
    CCControlColourPicker* picker = runningPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->getContentSize().equals(CCSize(180, 160)));
    EXPECT_NEAR(std::fabs(sliderAngle(picker->getHuePicker())), 180, 1e-3);
    const ccColor3B& disc = picker->getcolourPicker()->getBackground()->getColor();
    EXPECT_EQ(disc.r, 255);
    EXPECT_EQ(disc.g, 0);
    EXPECT_EQ(disc.b, 0);
}

TEST_F(ColourPickerTest, SetColorMovesBothPartsAndSendsNothing) {
    CCControlColourPicker* picker = runningPicker();
    picker->setColor(ccc3(0, 255, 0));
    EXPECT_DOUBLE_EQ(picker->getHSV().h, 120);
    EXPECT_DOUBLE_EQ(picker->getHSV().s, 1);
    EXPECT_DOUBLE_EQ(picker->getHSV().v, 1);
    EXPECT_FLOAT_EQ(picker->getHuePicker()->getHue(), 120);
    EXPECT_EQ(picker->getcolourPicker()->getBackground()->getColor().g, 255);
    EXPECT_EQ(picker->getcolourPicker()->getBackground()->getColor().r, 0);
    // The dragger at full saturation (left edge of the box) and value (top).
    EXPECT_FLOAT_EQ(picker->getcolourPicker()->getSaturation(), 1);
    EXPECT_FLOAT_EQ(picker->getcolourPicker()->getBrightness(), 1);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ColourPickerTest, TouchTable) {
    CCControlColourPicker* picker = runningPicker();
    picker->setColor(ccc3(255, 0, 0));
    struct Case {
        const char* what;
        float dx, dy;
        bool sends;
        double hue; // NaN: the hue is not asked about
    } const cases[] = {
        {"ring, right of the centre", 60, 0, true, 180},
        {"ring, straight down", -10, -70, true, 90},
        {"ring, straight up", -10, 70, true, 270},
        {"panel corner, off the ring and the disc", 85, 75, false, 270},
        {"inside the ring's hole, off the disc", -10 + 55, 0, false, 270},
    };
    for (const Case& c : cases) {
        recorder.events.clear();
        at(0, c.dx, c.dy);
        at(2, c.dx, c.dy);
        EXPECT_EQ(recorder.events.size(), c.sends ? 1u : 0u) << c.what;
        EXPECT_NEAR(picker->getHSV().h, c.hue, 1e-3) << c.what;
    }
    // The disc: its centre is the ring's (-10, 0), its selection box from
    // (-62 + 35, -52 + 35) with a side of 52.
    recorder.events.clear();
    at(0, -27 + 13, -17 + 39); // a quarter in from the left, three quarters up
    EXPECT_EQ(recorder.events.size(), 1u);
    EXPECT_NEAR(picker->getcolourPicker()->getSaturation(), 1 - 13.0 / 52, 1e-5);
    EXPECT_NEAR(picker->getcolourPicker()->getBrightness(), 39.0 / 52, 1e-5);
    // Dragged off the disc: the touch is kept, nothing changes.
    at(1, 85, 75);
    EXPECT_EQ(recorder.events.size(), 1u);
    at(2, 85, 75);
}

TEST_F(ColourPickerTest, GreyStaysGreyWhenTheRingIsTouched) {
    CCControlColourPicker* picker = runningPicker();
    picker->setColor(ccc3(128, 128, 128));
    EXPECT_DOUBLE_EQ(picker->getHSV().h, 0);
    EXPECT_NEAR(std::fabs(sliderAngle(picker->getHuePicker())), 180, 1e-3); // at the left
    at(0, -10, 70);
    at(2, -10, 70);
    EXPECT_EQ(recorder.events.size(), 1u);
    const ccColor3B& colour = picker->getColor();
    EXPECT_EQ(colour.r, 128);
    EXPECT_EQ(colour.g, 128);
    EXPECT_EQ(colour.b, 128);
}

TEST_F(ColourPickerTest, HandlersIgnoreASenderOfTheWrongKind) {
    CCControlColourPicker* picker = runningPicker();
    picker->setColor(ccc3(0, 0, 255));
    picker->hueSliderValueChanged(picker->getcolourPicker(), kControlEventValueChanged);
    picker->colourSliderValueChanged(picker->getHuePicker(), kControlEventValueChanged);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_DOUBLE_EQ(picker->getHSV().h, 240);
    picker->hueSliderValueChanged(picker->getHuePicker(), kControlEventValueChanged);
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(ColourPickerTest, WithoutItsSheetThereIsNoPicker) {
    std::filesystem::remove(bundle + "extensions/CCControlColourPickerSpriteSheet.png");
    std::filesystem::remove(bundle + "extensions/CCControlColourPickerSpriteSheet.plist");
    captureStdout([&] { EXPECT_EQ(CCControlColourPicker::create(), nullptr); });
}

} // namespace
