// The keyboard half of the Linux view: the notices' conversion into design
// points for each orientation, scale and viewport, the caret, the move
// distance; and through the real view, the four notices on opening and
// closing, the stored will-show notice sent again, typed text reaching one
// receiver (the attached text receiver, the edit box's, or none), the
// provisional text kept back, touches swallowed while the keyboard is shown,
// the move of frame and touches; and Escape and Menu as the director's
// keypad keys while nothing holds the keyboard.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "CCDirector.h"
#include "GLTestContext.h"
#include "KeyboardEvents.h"
#include "cocoa/CCSet.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/linux/CCAccelerometer.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/KeyboardNotice.h"
#include "support/Settings.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/EGLTouchDelegate.h"
#include "touch_dispatcher/ModalOverlay.h"

using namespace engine;
using namespace engine::test;

namespace {

::testing::AssertionResult rectNear(const CCRect& actual, const CCRect& expected, float tolerance = 1e-3f) {
    // Both rectangles are flattened to x, y, width, height so that one loop can compare them and
    // the message can print all four numbers of each.
    const float a[4] = {actual.origin.x, actual.origin.y, actual.size.width, actual.size.height};
    const float e[4] = {expected.origin.x, expected.origin.y, expected.size.width, expected.size.height};
    for (int i = 0; i < 4; ++i) {
        // The test is written as a negated "within tolerance" and not as "too far apart", because
        // a NaN makes each comparison false: negated, it counts as a failure, where the plain form
        // would let it pass.
        if (!(a[i] - e[i] <= tolerance && e[i] - a[i] <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") is not (" << e[0] << ", "
                   << e[1] << ", " << e[2] << ", " << e[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// --- the conversion alone --------------------------------------------------

KeyboardViewMetrics phone(int orientation = 1, float contentScale = 2, float scale = 2, float viewPortY = 0) {
    // The defaults describe an upright phone whose content scale and engine scale cancel out, so
    // design points equal view points and a case names just what it changes. Orientations 1 to 4
    // are portrait, upside down, landscape right and landscape left in the cases below; 0 and 7
    // serve as unknown ones. viewPortY is in pixels, the other lengths are in points.
    KeyboardViewMetrics m;
    m.viewSize = CCSize(320, 568);
    m.orientation = orientation;
    m.contentScaleFactor = contentScale;
    m.scaleX = scale;
    m.scaleY = scale;
    m.viewPortY = viewPortY;
    return m;
}

// The device measures from the top left, the design from the bottom left, so portrait flips y: 568
// - 352 - 216 = 0 for the end and 568 - 568 - 216 = -216 for the begin. Upside down mirrors x
// instead and leaves y alone: 320 - 5 - 300 = 15. Landscape swaps the axes and the view's sides:
// on the right the device's x becomes y as it is, on the left y is 320 - 158 - 162 = 0. An unknown
// orientation passes the rectangles through.
TEST(KeyboardNoticeTest, FramesBecomeDesignPointsFromTheBottomLeft) {
    struct Case {
        const char* name;
        KeyboardViewMetrics metrics;
        CCRect begin, end;
        CCRect wantBegin, wantEnd;
        CCSize wantView;
    } cases[] = {
        // 320 x 568 points at content scale 2 and engine scale 2: the
        // keyboard at the bottom edge starts at design y 0.
        {"portrait", phone(), CCRect(0, 568, 320, 216), CCRect(0, 352, 320, 216), CCRect(0, -216, 320, 216),
         CCRect(0, 0, 320, 216), CCSize(320, 568)},
        // A viewport 58.67 pixels below the frame: the heights grow by those
        // pixels before the scale, the end's y stays, the begin's moves.
        {"viewport below the frame", phone(1, 2, 2, -58.67f), CCRect(0, 568, 320, 216), CCRect(0, 352, 320, 216),
         CCRect(0, (-432 - 58.67f) / 2, 320, (432 + 58.67f) / 2), CCRect(0, 0, 320, (432 + 58.67f) / 2),
         CCSize(320, 568)},
        // A viewport above the frame changes nothing.
        {"viewport above the frame", phone(1, 2, 2, 40), CCRect(0, 568, 320, 216), CCRect(0, 352, 320, 216),
         CCRect(0, -216, 320, 216), CCRect(0, 0, 320, 216), CCSize(320, 568)},
        // Content scale 1: points are pixels, so the engine scale halves them.
        {"content scale 1", phone(1, 1, 2), CCRect(0, 568, 320, 216), CCRect(0, 352, 320, 216),
         CCRect(0, -108, 160, 108), CCRect(0, 0, 160, 108), CCSize(320, 568)},
        // Only a factor of exactly 2 counts in pixels, as on the device.
        {"content scale 3", phone(1, 3, 1), CCRect(0, 568, 320, 216), CCRect(0, 352, 320, 216),
         CCRect(0, -216, 320, 216), CCRect(0, 0, 320, 216), CCSize(320, 568)},
        {"upside down", phone(2, 1, 1), CCRect(10, 0, 300, 216), CCRect(10, 0, 300, 216), CCRect(10, 0, 300, 216),
         CCRect(10, 0, 300, 216), CCSize(320, 568)},
        {"upside down, off centre", phone(2, 1, 1), CCRect(0, 0, 300, 216), CCRect(5, 0, 300, 216),
         CCRect(20, 0, 300, 216), CCRect(15, 0, 300, 216), CCSize(320, 568)},
        // Landscape: the keyboard at the device's side is the interface's bottom.
        {"landscape right", phone(3, 1, 1), CCRect(-162, 0, 162, 568), CCRect(0, 0, 162, 568),
         CCRect(0, -162, 568, 162), CCRect(0, 0, 568, 162), CCSize(568, 320)},
        {"landscape left", phone(4, 1, 1), CCRect(320, 0, 162, 568), CCRect(158, 0, 162, 568),
         CCRect(0, 320 - 320 - 162, 568, 162), CCRect(0, 320 - 158 - 162, 568, 162), CCSize(568, 320)},
        {"unknown orientation", phone(0, 1, 1), CCRect(1, 2, 3, 4), CCRect(5, 6, 7, 8), CCRect(1, 2, 3, 4),
         CCRect(5, 6, 7, 8), CCSize(320, 568)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardFrames frames{c.begin, c.end, 0.25};
        KeyboardNotice notice;
        // The conversion prints its offset on each call, so it runs inside the capture and hands
        // its result out through the captured reference.
        std::string out = captureStdout([&] { notice = convertKeyboardFrames(frames, c.metrics); });
        EXPECT_TRUE(rectNear(notice.info.begin, c.wantBegin));
        EXPECT_TRUE(rectNear(notice.info.end, c.wantEnd));
        EXPECT_FLOAT_EQ(notice.info.duration, 0.25f);
        // The view size turns with the interface: 320 x 568 becomes 568 x 320 for orientations 3
        // and 4. The caret's place is later counted down from this height, so it must match the
        // orientation of the rectangles.
        EXPECT_FLOAT_EQ(notice.viewSize.width, c.wantView.width);
        EXPECT_FLOAT_EQ(notice.viewSize.height, c.wantView.height);
        // The offset line is expected for each case, also where the viewport offset is zero or the
        // orientation is unknown.
        EXPECT_NE(out.find("offestY = "), std::string::npos) << out;
    }
}

TEST(KeyboardNoticeTest, OffsetIsLoggedWithAPointWhateverTheLocale) {
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a string before the locale changes.
    const std::string previous = setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so a plain printf of the offset would give -58,500000 under
    // it. Without the locale the test would prove nothing, hence an assertion and not a skipped
    // check.
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing: run tools/install-deps.sh";
    // -58.5 is exact in binary, so the six printed decimals are fixed and the text can be compared
    // literally.
    std::string out = captureStdout([&] { convertKeyboardFrames(KeyboardFrames{}, phone(1, 2, 2, -58.5f)); });
    // The locale belongs to the whole process. It is put back before the check, so that a failure
    // here cannot carry the comma into other tests.
    setlocale(LC_ALL, previous.c_str());
    EXPECT_NE(out.find("offestY = -58.500000"), std::string::npos) << out;
}

// The caret's y counts from the top of the view, while the end rectangle counts from the bottom:
// 568 - (0 + 216 + 12) = 340. x and width are taken over from the keyboard, and the height is 0.
TEST(KeyboardNoticeTest, CaretLiesAlongTheKeyboardsTopEdge) {
    // The device's example: 320 x 568 points, the end rectangle (0, 0, 320,
    // 216), the small system font 12.
    EXPECT_TRUE(
        rectNear(caretRectAfterShow(CCRect(0, 0, 320, 216), CCSize(320, 568), 12), CCRect(0, 568 - 216 - 12, 320, 0)));
    // A keyboard that doesn't start at the origin shows that its own y counts too: 300 - (10 + 50
    // + 14) = 226.
    EXPECT_TRUE(rectNear(caretRectAfterShow(CCRect(4, 10, 100, 50), CCSize(200, 300), 14),
                         CCRect(4, 300 - (10 + 50 + 14), 100, 0)));
}

// The distance comes in design points and leaves in view points: times the engine scale, then
// halved if the content scale is exactly 2. So 100 gives 100 x 2 / 2 = 100, at content scale 1 it
// gives 200, and at content scale 3 with scale 1.5 it gives 150 with no division. A negative
// distance gives 0, not a negative move.
TEST(KeyboardNoticeTest, MoveDistanceFollowsScaleAndOrientation) {
    struct Case {
        float distance;
        KeyboardViewMetrics metrics;
        float want;
    } cases[] = {
        {100, phone(1, 2, 2), 100}, // x scale 2, / 2 at content scale 2
        {100, phone(1, 1, 2), 200}, {100, phone(1, 3, 1.5f), 150}, {-40, phone(1, 2, 2), 0}, // back to rest
        {100, phone(2, 1, 1), 100}, {100, phone(3, 1, 1), 100},    {100, phone(4, 1, 1), 100},
        {100, phone(7, 1, 1), 0}, // an unknown orientation does not move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Most rows share the distance 100, so the orientation is traced as well to tell them
        // apart in a failure.
        SCOPED_TRACE(c.metrics.orientation);
        EXPECT_FLOAT_EQ(keyboardMoveDistance(c.distance, c.metrics), c.want);
    }
}

// --- through the real view ---------------------------------------------------

class TouchLog : public EGLTouchDelegate {
public:
    // The four phases go through one recorder, so a test can compare the order across began,
    // moved, ended and cancelled in a single list.
    void touchesBegan(CCSet* t, CCEvent*) override { record("began", t); }
    void touchesMoved(CCSet* t, CCEvent*) override { record("moved", t); }
    void touchesEnded(CCSet* t, CCEvent*) override { record("ended", t); }
    void touchesCancelled(CCSet* t, CCEvent*) override { record("cancelled", t); }
    std::vector<std::string> phases;
    std::vector<CCPoint> locations;

private:
    // One entry is added for each touch in the set, not for each call, and both lists grow
    // together: phases[i] and locations[i] describe the same touch. The cast relies on the set
    // holding nothing but CCTouch objects.
    void record(const char* phase, CCSet* touches) {
        for (CCObject* o : *touches) {
            phases.push_back(phase);
            locations.push_back(static_cast<CCTouch*>(o)->getLocationInView());
        }
    }
};

class EditBoxReceiver : public TextInputReceiver {
public:
    // The string is built from the pointer and the given length, so the log shows exactly the
    // bytes the length covers and doesn't depend on a terminator.
    void insertText(const char* text, int len) override { log.push_back("insert " + std::string(text, len)); }
    void deleteBackward() override { log.push_back("delete"); }
    std::vector<std::string> log;
};

class KeyboardViewRenderTest : public RenderTest {
protected:
    // An assertion that fails in the base SetUp returns from that function alone, so the failure
    // has to be checked here before the view is used.
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The device's example: 320 x 568 points at content scale 2, the
        // design size 320 x 568, so the engine scale is 2 on both axes.
        Settings::shared().set("device.screen_scale", "2");
        // The keyboard's resting frame in view points from the top left: 352 + 216 = 568, so it
        // sits flush with the bottom edge.
        Settings::shared().set("keyboard.frame", "{{0,352},{320,216}}");
        AccelerometerDispatcher::sharedAccelerometerDispather()->setOrientation(kCCInterfaceOrientationPortrait);
        // The frame is in pixels: 320 x 2 = 640 and 568 x 2 = 1136. Stretching each axis to the
        // design size then gives 640 / 320 = 2 and 1136 / 568 = 2. The rectangles expected in
        // these tests rest on these numbers.
        view->setFrameSize(640, 1136);
        view->setDesignResolutionSize(320, 568, kResolutionStretchAxes);
        view->setTouchDelegate(&touches);
    }
    // The view outlives the fixture, so whatever a test may have set on it is undone here: the
    // open keyboard, the text receiver, the hook and the touch delegate, which would otherwise
    // point at members or locals that are gone.
    void TearDown() override {
        view->setIMEKeyboardState(false);
        view->setTextInputReceiver(nullptr);
        view->setKeyboardTouchHook(nullptr);
        // A negative distance brings the view back to rest, whatever move a test left behind.
        view->doAnimationWhenKeyboardMoveWithDuration(0, -1);
        view->setTouchDelegate(nullptr);
        Settings::shared().reset();
        RenderTest::TearDown();
    }

    // SDL_Event is a union, and the zero initialisation leaves no stray values in the fields not
    // set here. A which of 0 is an ordinary mouse, as opposed to SDL_TOUCH_MOUSEID, which marks
    // mouse events that SDL makes out of touches.
    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = 0;
        e.button.x = x;
        e.button.y = y;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        }
        return e;
    }
    // SDL gives finger positions as fractions of the window from 0 to 1, not as pixels. The touch
    // and finger ids are fixed, so a down, a motion and an up made here belong to one and the same
    // finger.
    static SDL_Event finger(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // Quietly: the notices log their offset and the touch table its refusals.
    template <typename Fn> void quietly(Fn&& fn) { captureStdout(fn); }

    // It receives the keyboard notices without being attached. The tests that expect typed text in
    // it call attachWithIME first.
    LoggingReceiver receiver;
    TouchLog touches;
};

// First of the view's tests: the view keeps its last will-show notice for the
// rest of the process.
TEST_F(KeyboardViewRenderTest, AnotherEditBoxClickedSendsTheStoredWillShowNotice) {
    // Nothing is stored yet, so the call must send nothing. This holds as long as no earlier test
    // in the process has opened the keyboard.
    quietly([&] { view->doAnimationWhenAnotherEditBeClicked(); });
    EXPECT_TRUE(receiver.notices.empty()) << "no keyboard has shown yet";

    quietly([&] { view->setIMEKeyboardState(true); });
    quietly([&] { view->setIMEKeyboardState(false); });
    receiver.notices.clear();
    // Kept after the keyboard went, and the same notice each time.
    Settings::shared().set("keyboard.frame", "{{0,0},{1,1}}");
    // The frame setting now says 1 x 1, yet the notice must still end at 320 x 216: that shows it
    // is the stored one and not a fresh conversion of the settings.
    quietly([&] { view->doAnimationWhenAnotherEditBeClicked(); });
    ASSERT_EQ(noticeKinds(receiver), std::vector<std::string>{"willShow"});
    EXPECT_TRUE(rectNear(receiver.notices[0].info.end, CCRect(0, 0, 320, 216)));
    quietly([&] { view->doAnimationWhenAnotherEditBeClicked(); });
    // The list wasn't cleared in between, so two entries mean one further notice for the second
    // call.
    EXPECT_EQ(receiver.notices.size(), 2u);
}

// Opening and closing are mirror images: the hide notices carry the show notices' begin and end
// swapped. Repeating a state that already holds must send nothing, which the unchanged counts
// check.
TEST_F(KeyboardViewRenderTest, OpeningAndClosingSendTheFourNotices) {
    EXPECT_FALSE(SDL_IsTextInputActive());
    quietly([&] { view->setIMEKeyboardState(true); });
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_TRUE(view->isKeyboardShown());
    ASSERT_EQ(noticeKinds(receiver), (std::vector<std::string>{"willShow", "didShow"}));
    for (const auto& notice : receiver.notices) {
        SCOPED_TRACE(notice.kind);
        // It slides in from its own height below the view.
        EXPECT_TRUE(rectNear(notice.info.begin, CCRect(0, -216, 320, 216)));
        EXPECT_TRUE(rectNear(notice.info.end, CCRect(0, 0, 320, 216)));
        // keyboard.duration_seconds is not set in this test, so the duration falls back to 0.
        EXPECT_FLOAT_EQ(notice.info.duration, 0);
    }
    // 568 - 216 - 12 puts the caret at y 340. The 12 is the small font size used when no setting
    // gives one.
    EXPECT_TRUE(rectNear(view->getCaretRect(), CCRect(0, 568 - 216 - 12, 320, 0)));

    // Open again: nothing new.
    quietly([&] { view->setIMEKeyboardState(true); });
    EXPECT_EQ(receiver.notices.size(), 2u);

    receiver.notices.clear();
    quietly([&] { view->setIMEKeyboardState(false); });
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_FALSE(view->isKeyboardShown());
    ASSERT_EQ(noticeKinds(receiver), (std::vector<std::string>{"willHide", "didHide"}));
    EXPECT_TRUE(rectNear(receiver.notices[0].info.begin, CCRect(0, 0, 320, 216)));
    EXPECT_TRUE(rectNear(receiver.notices[0].info.end, CCRect(0, -216, 320, 216)));
    EXPECT_TRUE(rectNear(view->getCaretRect(), CCRectZero));
    quietly([&] { view->setIMEKeyboardState(false); });
    EXPECT_EQ(receiver.notices.size(), 2u);
}

// Filling the frame takes the larger of the two scales: 640 / 320 = 2 against 1136 / 626.67 =
// 1.81. The design is then 1253.33 pixels high in a frame of 1136, and centring it puts the
// viewport at (1136 - 1253.33) / 2 = -58.67.
TEST_F(KeyboardViewRenderTest, NoticesTakeTheSettingsAndTheViewport) {
    Settings::shared().set("keyboard.duration_seconds", "0.25");
    Settings::shared().set("device.small_system_font_size", "14");
    // A fill-frame design whose viewport starts 58.67 pixels below the frame.
    view->setDesignResolutionSize(320, 626.6667f, kResolutionFillFrame);
    // These two are preconditions: if the viewport or the scale came out differently, the
    // rectangles expected below would no longer follow.
    ASSERT_NEAR(view->getViewPortRect().origin.y, -58.67f, 0.01f);
    ASSERT_FLOAT_EQ(view->getScaleY(), 2);
    quietly([&] { view->setIMEKeyboardState(true); });
    ASSERT_EQ(receiver.notices.size(), 2u);
    const CCIMEKeyboardNotificationInfo& info = receiver.notices[1].info;
    // (432 + 58.67) / 2 is about 245.33 design points. The tolerance is wider than elsewhere
    // because 58.67 is itself rounded.
    EXPECT_TRUE(rectNear(info.end, CCRect(0, 0, 320, (432 + 58.67f) / 2), 0.01f));
    EXPECT_FLOAT_EQ(info.duration, 0.25f);
    // The caret uses both the grown height and the font setting: 568 - 245.33 - 14 is about
    // 308.67.
    EXPECT_NEAR(view->getCaretRect().origin.y, 568 - (432 + 58.67f) / 2 - 14, 0.01f);
}

TEST_F(KeyboardViewRenderTest, WithoutAFrameSettingTheKeyboardHasNoHeight) {
    Settings::shared().reset();
    // The reset dropped the fixture's screen scale together with the keyboard frame, so the scale
    // is set again to leave the frame as the one thing missing.
    Settings::shared().set("device.screen_scale", "2");
    quietly([&] { view->setIMEKeyboardState(true); });
    ASSERT_EQ(receiver.notices.size(), 2u);
    EXPECT_TRUE(rectNear(receiver.notices[1].info.end, CCRect(0, 0, 320, 0)));
    // With a height of 0 the caret lies just the font size above the bottom: 568 - 12 = 556.
    EXPECT_TRUE(rectNear(view->getCaretRect(), CCRect(0, 568 - 12, 320, 0)));
}

TEST_F(KeyboardViewRenderTest, TypedTextReachesOneReceiver) {
    EditBoxReceiver editBox;
    // Five events give four log entries: Return and the keypad's Enter both insert a newline,
    // while the key press of "a" adds nothing, since characters arrive through text input events
    // and not through key presses.
    auto type = [&] {
        pushEvents(view, {textInputEvent("ab"), keyDownEvent(SDLK_BACKSPACE), keyDownEvent(SDLK_RETURN),
                          keyDownEvent(SDLK_KP_ENTER), keyDownEvent(SDLK_a)});
    };
    const std::vector<std::string> typed = {"insert ab", "delete", "insert \n", "insert \n"};
    struct Step {
        const char* name;
        bool engineHolds;
        bool editBoxEdits;
        bool toReceiver;
        bool toEditBox;
    } steps[] = {
        {"nobody holds the keyboard", false, false, false, false},
        {"the edit box edits", false, true, false, true},
        {"an engine field holds it", true, false, true, false},
        {"an engine field holds it while the edit box edits", true, true, true, false},
    };
    // The receiver stays attached through all the steps, also those where it must get nothing.
    // Being attached is thus not enough: the engine's keyboard state decides, and it wins over the
    // edit box when both are set.
    ASSERT_TRUE(receiver.attachWithIME());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        quietly([&] {
            view->setIMEKeyboardState(s.engineHolds);
            view->setTextInputReceiver(s.editBoxEdits ? &editBox : nullptr);
        });
        // SDL's text input has to run if either side wants text, so it must not be stopped just
        // because the engine's own keyboard is closed.
        EXPECT_EQ(SDL_IsTextInputActive() == SDL_TRUE, s.engineHolds || s.editBoxEdits);
        receiver.log.clear();
        editBox.log.clear();
        type();
        // Both logs are compared whole at each step, so text reaching both receivers fails just as
        // text reaching the wrong one does.
        EXPECT_EQ(receiver.log, s.toReceiver ? typed : std::vector<std::string>{});
        EXPECT_EQ(editBox.log, s.toEditBox ? typed : std::vector<std::string>{});
    }
    receiver.detachWithIME();
}

// The cases run one after the other on the same view. The first leaves "ka" marked on purpose, and
// the next one's editing event replaces it, so the order of the rows matters.
TEST_F(KeyboardViewRenderTest, ProvisionalTextIsKeptBackUntilCommitted) {
    ASSERT_TRUE(receiver.attachWithIME());
    quietly([&] { view->setIMEKeyboardState(true); });
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::string> reached;
        std::string marked;
    } cases[] = {
        {"composing", {textEditingEvent("k"), textEditingEvent("ka")}, {}, "ka"},
        {"its commit is one insertion",
         {textEditingEvent("k"), textEditingEvent("ka"), textInputEvent("\xE3\x81\x8B"), textEditingEvent("")},
         {"insert \xE3\x81\x8B"},
         ""},
        {"other text replaces it", {textEditingEvent("xy"), textInputEvent("Z")}, {"insert Z"}, ""},
        {"a deletion drops it", {textEditingEvent("xy"), keyDownEvent(SDLK_BACKSPACE)}, {"delete"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiver.log.clear();
        quietly([&] { pushEvents(view, c.events); });
        // While composing, nothing may reach the receiver. A backspace both clears the provisional
        // text and is passed on as a deletion.
        EXPECT_EQ(receiver.log, c.reached);
        EXPECT_EQ(view->getMarkedText(), c.marked);
    }
    // Taking the focus again drops it too.
    quietly([&] { pushEvents(view, {textEditingEvent("q")}); });
    // Closing the keyboard with "q" still uncommitted must discard it, or it would turn up as
    // marked text at the next opening.
    quietly([&] { view->setIMEKeyboardState(false); });
    EXPECT_EQ(view->getMarkedText(), "");
    receiver.detachWithIME();
}

TEST_F(KeyboardViewRenderTest, TouchesAreSwallowedWhileTheKeyboardIsShown) {
    int hookCalls = 0;
    // The hook counts into a local variable by reference, so it must not outlive the test; the
    // fixture's TearDown removes it.
    view->setKeyboardTouchHook([&] { ++hookCalls; });
    quietly([&] {
        // A press and a finger down when the keyboard appears end as cancelled.
        view->handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
        view->handleEvent(finger(SDL_FINGERDOWN, 0.5f, 0.5f));
        view->setIMEKeyboardState(true);
    });
    // Each touch that began gets exactly one ending. Without the cancellations the delegate would
    // wait for an end that is swallowed from here on.
    EXPECT_EQ(touches.phases, (std::vector<std::string>{"began", "began", "cancelled", "cancelled"}));
    touches.phases.clear();
    quietly([&] {
        // These finish the two touches already cancelled. They must neither reach the delegate
        // again nor call the hook, since neither is a new start.
        view->handleEvent(mouse(SDL_MOUSEMOTION, 110, 210));
        view->handleEvent(mouse(SDL_MOUSEBUTTONUP, 110, 210));
        view->handleEvent(finger(SDL_FINGERUP, 0.5f, 0.5f));
        // New touches call the hook at their start and reach nothing.
        view->handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
        view->handleEvent(mouse(SDL_MOUSEMOTION, 12, 22));
        view->handleEvent(finger(SDL_FINGERDOWN, 0.1f, 0.1f));
        view->handleEvent(finger(SDL_FINGERMOTION, 0.2f, 0.2f));
        view->handleEvent(finger(SDL_FINGERUP, 0.2f, 0.2f));
        view->handleEvent(mouse(SDL_MOUSEBUTTONUP, 12, 22));
    });
    EXPECT_TRUE(touches.phases.empty());
    // Two calls for the two new starts, one mouse press and one finger down; motions and releases
    // don't count.
    EXPECT_EQ(hookCalls, 2);

    quietly([&] { view->setIMEKeyboardState(false); });
    quietly([&] {
        view->handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
        view->handleEvent(mouse(SDL_MOUSEBUTTONUP, 10, 20));
    });
    // After closing, a press goes through to the delegate again and leaves the hook's count at 2.
    EXPECT_EQ(touches.phases, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(hookCalls, 2);
}

TEST_F(KeyboardViewRenderTest, MovingOutOfTheKeyboardsWayMovesFrameAndTouches) {
    view->setViewPortInPoints(0, 0, 320, 568);
    // The value is read back from OpenGL, so the test sees what was really applied and not what
    // the view remembers.
    auto viewportY = [] {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        return viewport[1];
    };
    ASSERT_EQ(viewportY(), 0);
    // 100 design points x scale 2 / content scale 2: 100 view points, 200 pixels.
    quietly([&] { view->doAnimationWhenKeyboardMoveWithDuration(0.3f, 100); });
    EXPECT_FLOAT_EQ(view->getKeyboardMove(), 100);
    // The viewport is expected to have moved as soon as the call returns, in spite of the 0.3
    // seconds given, and without setting it again.
    EXPECT_EQ(viewportY(), 200);
    view->setScissorInPoints(0, 10, 50, 50);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The box in pixels is 10 x 2 + 200 = 220, so the move is added on the way to OpenGL. The view
    // still reports the 10 that was asked for, or a caller that saves and restores the scissor
    // would add the move twice.
    EXPECT_EQ(box[1], 220);
    EXPECT_TRUE(rectNear(view->getScissorRect(), CCRect(0, 10, 50, 50)));
    quietly([&] {
        view->handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 100, 500));
        view->handleEvent(mouse(SDL_MOUSEBUTTONUP, 100, 500));
    });
    // Asserted, because the lines below index into the list.
    ASSERT_EQ(touches.locations.size(), 2u);
    // What shows at window row 500 is 200 pixels lower in the view.
    EXPECT_FLOAT_EQ(touches.locations[0].y, (500 + 200) / 2.0f);
    // The move is vertical only: x is just 100 / 2 = 50.
    EXPECT_FLOAT_EQ(touches.locations[0].x, 50);

    quietly([&] { view->doAnimationWhenKeyboardMoveWithDuration(0.3f, -100); });
    EXPECT_FLOAT_EQ(view->getKeyboardMove(), 0);
    EXPECT_EQ(viewportY(), 0);
}

// --- the keypad keys ------------------------------------------------------

class KeypadLog : public CCObject, public CCKeypadDelegate {
public:
    // Both keys write to one list, so a test can check their order as well as their number.
    void keyBackClicked() override { keys.push_back("back"); }
    void keyMenuClicked() override { keys.push_back("menu"); }
    std::vector<std::string> keys;
};

// An overlay that is open and takes nothing.
class OpenOverlay : public ModalOverlay {
public:
    // Being open is what should silence the keypad keys, even though this overlay does nothing
    // with any input.
    bool isOpen() const override { return true; }
    void confirmKey() override {}
    void visit() override {}
    void clear() override {}
    void touchesBegan(CCSet*, CCEvent*) override {}
    void touchesMoved(CCSet*, CCEvent*) override {}
    void touchesEnded(CCSet*, CCEvent*) override {}
    void touchesCancelled(CCSet*, CCEvent*) override {}
};

class KeypadKeysRenderTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        captureStdout([&] { director->setOpenGLView(view); });
        // On the fixture: it starts with a reference the handler's never ends.
        director->getKeypadDispatcher()->addDelegate(&keys);
    }
    // The delegate is taken out first, while the director is still up and before the fixture's
    // keys member is destroyed.
    void TearDown() override {
        director->getKeypadDispatcher()->removeDelegate(&keys);
        view->setIMEKeyboardState(false);
        view->setTextInputReceiver(nullptr);
        DirectorRenderTest::TearDown();
    }
    // SDL marks the key presses it sends while a key is held with a non-zero repeat.
    static SDL_Event repeated(SDL_Keycode key) {
        SDL_Event e = keyDownEvent(key);
        e.key.repeat = 1;
        return e;
    }
    KeypadLog keys;
};

TEST_F(KeypadKeysRenderTest, EscapeAndMenuAreTheKeypadsKeysWhileNothingHoldsTheKeyboard) {
    LoggingReceiver field;
    EditBoxReceiver editBox;
    OpenOverlay overlay;
    // Escape, the PC keyboard's Menu key (SDL's Application), a keyboard's
    // own Menu key, a held Escape's repeat, and keys that are no keypad's.
    const std::vector<SDL_Event> pressed = {keyDownEvent(SDLK_ESCAPE), keyDownEvent(SDLK_APPLICATION),
                                            keyDownEvent(SDLK_MENU),   repeated(SDLK_ESCAPE),
                                            keyDownEvent(SDLK_a),      keyDownEvent(SDLK_BACKSPACE)};
    // Three of the six presses count: Escape is back and both Menu keys are menu. The held
    // Escape's repeat must not add a second back.
    const std::vector<std::string> all = {"back", "menu", "menu"};
    struct Step {
        const char* name;
        bool fieldHolds;
        bool editBoxEdits;
        bool alertOpen;
        bool toKeypad;
    } steps[] = {
        {"nothing holds the keyboard", false, false, false, true},
        {"an engine field holds it", true, false, false, false},
        {"the edit box edits", false, true, false, false},
        {"an alert is open", false, false, true, false},
    };
    // The field stays attached in all steps, also in the one where the keypad gets the keys: it is
    // the open keyboard that withholds them, not the attachment.
    ASSERT_TRUE(field.attachWithIME());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        captureStdout([&] {
            view->setIMEKeyboardState(step.fieldHolds);
            view->setTextInputReceiver(step.editBoxEdits ? &editBox : nullptr);
        });
        // The layer's present overlay is remembered and put back after each step, before the
        // check, because the overlay used here is a local and must not stay registered once the
        // test ends.
        ModalOverlay* before = ModalOverlay::at(ModalOverlay::kFullViewLayer);
        if (step.alertOpen) {
            ModalOverlay::setAt(ModalOverlay::kFullViewLayer, &overlay);
        }
        keys.keys.clear();
        pushEvents(view, pressed);
        ModalOverlay::setAt(ModalOverlay::kFullViewLayer, before);
        EXPECT_EQ(keys.keys, step.toKeypad ? all : std::vector<std::string>{});
    }
    field.detachWithIME();
}

} // namespace
