// Under Xvfb: a real window opens, and a mouse press and drag injected with
// xdotool become the expected engine touches. Starts its own X server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "XvfbTestSupport.h"
#include "cocoa/CCSet.h"
#include "platform/linux/CCEGLView.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/EGLTouchDelegate.h"

using namespace engine;
using namespace engine::test;

namespace {

// One touch as a callback delivered it, copied out so the checks can run after the pumping without
// going back to the engine's touch objects.
struct Event {
    std::string phase;
    int id;
    float x, y;
};

class TouchRecorder : public EGLTouchDelegate {
public:
    void touchesBegan(CCSet* t, CCEvent*) override { record("began", t); }
    void touchesMoved(CCSet* t, CCEvent*) override { record("moved", t); }
    void touchesEnded(CCSet* t, CCEvent*) override { record("ended", t); }
    void touchesCancelled(CCSet* t, CCEvent*) override { record("cancelled", t); }
    std::vector<Event> events;

private:
    // Adds one entry for each touch in the set rather than one per callback, so the counts waited
    // for in the test are counts of touches. The cast relies on the set holding nothing but
    // CCTouch objects.
    void record(const char* phase, CCSet* touches) {
        for (CCObject* o : *touches) {
            auto* touch = static_cast<CCTouch*>(o);
            events.push_back({phase, touch->getID(), touch->getLocationInView().x, touch->getLocationInView().y});
        }
    }
};

class XvfbWindowRenderTest : public XvfbDisplayTest {
protected:
    // Pumps events until the recorder has n events (bounded, not timed).
    void pumpUntil(CCEGLView* view, const TouchRecorder& recorder, size_t n) {
        // The base is named because this overload hides its pumpUntil. The base gives up after 400
        // rounds, so a return does not prove that n events came; the caller checks that.
        XvfbDisplayTest::pumpUntil(view, [&] { return recorder.events.size() >= n; });
    }
};

TEST_F(XvfbWindowRenderTest, InjectedMouseDragBecomesEngineTouches) {
    EGLViewOptions options;
    options.width = 320;
    options.height = 240;
    options.headless = false;
    CCEGLView::setStartupOptions(options);
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    ASSERT_TRUE(view->isOpenGLReady());
    EXPECT_FALSE(view->isHeadless());
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 320);
    TouchRecorder recorder;
    view->setTouchDelegate(&recorder);
    // Let the window map before the pointer moves over it.
    for (int i = 0; i < 20; ++i) {
        // Twenty rounds of 10 ms give the window about 200 ms, with its events handled meanwhile.
        view->pollEvents();
        usleep(10 * 1000);
    }
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(view->getWindow(), &wx, &wy);
    // xdotool moves the pointer in screen coordinates, while the touches are checked in window
    // coordinates. With the window at (10, 20), at(40, 50) gives "50" and "70".
    auto at = [&](int x, int y) { return std::vector<std::string>{std::to_string(wx + x), std::to_string(wy + y)}; };
    // The pointer moves before the button goes down, so the first touch begins at (40, 50) and not
    // wherever the pointer was.
    std::vector<std::string> cmd = {"xdotool", "mousemove", at(40, 50)[0], at(40, 50)[1], "mousedown", "1"};
    ASSERT_EQ(runProgram(cmd), 0);
    pumpUntil(view, recorder, 1);
    ASSERT_EQ(runProgram({"xdotool", "mousemove", at(100, 80)[0], at(100, 80)[1]}), 0);
    pumpUntil(view, recorder, 2);
    // Four entries are hoped for: began, moved to (100, 80), moved to (160, 120), ended. With
    // fewer, the pumping runs to its bound and the checks below decide.
    ASSERT_EQ(runProgram({"xdotool", "mousemove", at(160, 120)[0], at(160, 120)[1], "mouseup", "1"}), 0);
    pumpUntil(view, recorder, 4);

    ASSERT_GE(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events.front().phase, "began");
    EXPECT_EQ(recorder.events.front().id, 0);
    EXPECT_FLOAT_EQ(recorder.events.front().x, 40);
    EXPECT_FLOAT_EQ(recorder.events.front().y, 50);
    EXPECT_EQ(recorder.events.back().phase, "ended");
    EXPECT_FLOAT_EQ(recorder.events.back().x, 160);
    EXPECT_FLOAT_EQ(recorder.events.back().y, 120);
    bool sawMove = false;
    // Leaves out the first and the last entry, checked above. With four entries, i takes 1 and 2.
    for (size_t i = 1; i + 1 < recorder.events.size(); ++i) {
        EXPECT_EQ(recorder.events[i].phase, "moved");
        EXPECT_EQ(recorder.events[i].id, 0);
        sawMove = sawMove || (recorder.events[i].x == 100 && recorder.events[i].y == 80);
    }
    EXPECT_TRUE(sawMove);
    // The recorder is a local and the shared view lives on until TearDown, so the view must not
    // keep its address.
    view->setTouchDelegate(nullptr);
}

} // namespace
