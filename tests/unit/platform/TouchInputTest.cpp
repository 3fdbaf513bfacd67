// Platform touches into engine touches: the five-slot table, the log lines
// of the refused cases, positions in design points, and SDL mouse and finger
// events through the Linux view, also while a platform window lies over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <SDL2/SDL.h>

#include "GLTestContext.h"
#include "cocoa/CCSet.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/linux/CCEGLView.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/EGLTouchDelegate.h"

using namespace engine;
using namespace engine::test;

namespace {

// The least a concrete view needs: window and keyboard calls do nothing. The touch handling under
// test is inherited from CCEGLViewProtocol, so the table tests can call its handlers directly
// without a window.
class TouchTestView : public CCEGLViewProtocol {
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// One touch as the delegate saw it during a call. The position is copied because the touch object
// goes on changing with later moves; the pointer is kept to compare identity and to read the touch
// while it is still down.
struct Seen {
    std::string phase;
    int id;
    float x, y;
    const CCTouch* touch;
    // Ordering by engine id makes a line independent of the order in which the set is walked.
    bool operator<(const Seen& o) const { return id < o.id; }
};

// Records each delegate call as one line of touches sorted by engine id.
class RecordingDelegate : public EGLTouchDelegate {
public:
    void touchesBegan(CCSet* touches, CCEvent* event) override { record("began", touches, event); }
    void touchesMoved(CCSet* touches, CCEvent* event) override { record("moved", touches, event); }
    void touchesEnded(CCSet* touches, CCEvent* event) override { record("ended", touches, event); }
    void touchesCancelled(CCSet* touches, CCEvent* event) override { record("cancelled", touches, event); }

    std::vector<std::vector<Seen>> calls;

private:
    void record(const char* phase, CCSet* touches, CCEvent* event) {
        // The view hands its delegate no event object, and each call checks that.
        EXPECT_EQ(event, nullptr);
        std::vector<Seen> line;
        for (CCObject* object : *touches) {
            auto* touch = static_cast<CCTouch*>(object);
            line.push_back({phase, touch->getID(), touch->getLocationInView().x, touch->getLocationInView().y, touch});
        }
        std::sort(line.begin(), line.end());
        // An empty set still leaves one row, with id -1 and no touch. Tests can then read
        // calls[n][0] and tell an empty dispatch from no dispatch at all.
        if (line.empty()) {
            line.push_back({phase, -1, 0, 0, nullptr});
        }
        calls.push_back(line);
    }
};

// Drives the handlers as a platform would: begin, move and end go through send into the view, the
// view calls the delegate, and the tests read delegate.calls for the touches and last for the log.
class TouchTableTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        view.setFrameSize(1136, 640);
        view.setTouchDelegate(&delegate);
    }
    void TearDown() override {
        // The table belongs to the process: lift every finger a test left down.
        int ids[12];
        float zeros[12] = {};
        for (int i = 0; i < 12; ++i) {
            // Platform ids 100 to 111 are lifted here. A test that uses an id outside that range
            // must end it itself, as the one with 200 does.
            ids[i] = 100 + i;
        }
        // Captured because cancelling ids that are not down writes log lines.
        captureStdout([&] { view.handleTouchesCancel(12, ids, zeros, zeros); });
        EngineTest::TearDown();
    }
    void begin(std::vector<int> ids, float x = 0, float y = 0) {
        send(&CCEGLViewProtocol::handleTouchesBegin, ids, x, y);
    }
    void move(std::vector<int> ids, float x = 0, float y = 0) {
        send(&CCEGLViewProtocol::handleTouchesMove, ids, x, y);
    }
    void end(std::vector<int> ids, float x = 0, float y = 0) { send(&CCEGLViewProtocol::handleTouchesEnd, ids, x, y); }
    // Puts all the given fingers at the same point and calls the chosen handler once with the
    // whole list, so one begin of six ids is one platform event. Each call overwrites last, which
    // holds the output of the latest one alone.
    std::string send(void (CCEGLViewProtocol::*handler)(int, int[], float[], float[]), std::vector<int> ids, float x,
                     float y) {
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        last = captureStdout([&] { (view.*handler)(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data()); });
        return last;
    }
    std::vector<int> engineIds(size_t call) const {
        std::vector<int> out;
        // at() throws when the call was not recorded, so a missing dispatch fails the test instead
        // of reading past the end.
        for (const Seen& s : delegate.calls.at(call)) {
            out.push_back(s.id);
        }
        return out;
    }

    TouchTestView view;
    RecordingDelegate delegate;
    std::string last;
};

TEST_F(TouchTableTest, SixFingersGetFiveSlotsAndTheSixthIsRefused) {
    begin({100, 101, 102, 103, 104, 105});
    // Fingers 100 to 104 take ids 0 to 4, and the line appears once, for 105.
    EXPECT_EQ(last, "Engine: The touches is more than MAX_TOUCHES, nUnusedIndex = -1\n");
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(engineIds(0), (std::vector<int>{0, 1, 2, 3, 4}));
    // The refused finger never entered the table.
    move({105});
    EXPECT_EQ(last, "Engine: if the index doesn't exist, it is an error\nEngine: touchesMoved: count = 0\n");
    end({105});
    // Just one call more than after the begin: the move with no known touch was logged and not
    // passed on, while the end was.
    EXPECT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[1][0].id, -1); // ended with an empty set, still dispatched
    EXPECT_EQ(last, "Engine: if the index doesn't exist, it is an error\n"
                    "Engine: touchesEnded or touchesCancel: count = 0\n");
}

TEST_F(TouchTableTest, FreedIdsAreReusedLowestFirstAndTouchesKeepTheirObject) {
    begin({100, 101, 102});
    // Rows are sorted by id, so index 1 is finger 101.
    const CCTouch* second = delegate.calls[0][1].touch;
    move({101}, 5, 6);
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[1][0].touch, second); // the same object for the touch's life
    end({101});
    begin({200});
    ASSERT_EQ(delegate.calls.size(), 4u);
    // Finger 101 gave back id 1 while 0 and 2 were still held, so 200 gets 1 and not 3.
    EXPECT_EQ(engineIds(3), (std::vector<int>{1}));
    end({100, 102, 200});
    EXPECT_EQ(engineIds(4), (std::vector<int>{0, 1, 2}));
}

TEST_F(TouchTableTest, ABeginForATouchAlreadyDownChangesNothing) {
    begin({100}, 10, 10);
    begin({100}, 50, 50);
    // The finger was already known, so nothing is left to report and the delegate is not called.
    EXPECT_EQ(last, "Engine: touchesBegan: count = 0\n");
    EXPECT_EQ(delegate.calls.size(), 1u);
    move({100}, 20, 30);
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_FLOAT_EQ(delegate.calls[1][0].x, 20);
    EXPECT_FLOAT_EQ(delegate.calls[1][0].y, 30);
    const CCTouch* touch = delegate.calls[1][0].touch;
    // Both the previous and the start position are those of the first begin; the 50, 50 of the
    // second left no trace.
    EXPECT_FLOAT_EQ(touch->getPreviousLocationInView().x, 10);
    EXPECT_FLOAT_EQ(touch->getStartLocationInView().y, 10);
}

TEST_F(TouchTableTest, PositionsAreDesignPointsFromTheTopLeft) {
    // Filling the frame takes the larger of 1136 / 960 = 1.1833 and 640 / 640 = 1. The design
    // height then covers 757.33 pixels of a 640 pixel frame, and half the excess, 58.667, is cut
    // off at the top.
    view.setDesignResolutionSize(960, 640, kResolutionFillFrame);
    begin({100}, 568, 320);
    ASSERT_EQ(delegate.calls.size(), 1u);
    // The centre of the frame stays the centre of the design: 568 / 1.1833 = 480 and (320 +
    // 58.667) / 1.1833 = 320.
    EXPECT_NEAR(delegate.calls[0][0].x, 480, 1e-3f);
    EXPECT_NEAR(delegate.calls[0][0].y, 320, 1e-3f);
    move({100}, 0, 0);
    EXPECT_NEAR(delegate.calls[1][0].x, 0, 1e-3f);
    // The top left corner of the frame is not the design's origin: the cut-off strip is 58.667 /
    // 1.1833 = 49.58 design points high.
    EXPECT_NEAR(delegate.calls[1][0].y, 58.6667f / (1136.0f / 960), 1e-3f);
}

// SDL events into the Linux view: mouse as platform id 0 while the left
// button is down, fingers mapped from SDL's 64-bit ids.
class SDLEventRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The base set-up comes first, since the view it provides is used here.
        view->setTouchDelegate(&delegate);
    }
    void TearDown() override {
        // The delegate is a member of this fixture, so the view must let go of it before the
        // fixture is destroyed.
        view->setTouchDelegate(nullptr);
        RenderTest::TearDown();
    }
    static SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        // Device 0 is a real mouse; SDL gives mouse events it makes from touches an id of their
        // own.
        e.button.which = 0;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // The button mask in the event stays zero, so a drag can be recognised only from the button
    // press that came before it.
    static SDL_Event mouseMotion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // SDL gives finger positions as fractions of the window, from 0 to 1, unlike the mouse's
    // pixels. All fingers share one touch device, so they are told apart by fingerId alone.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 0x7fffffff00000001LL;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    RecordingDelegate delegate;
};

TEST_F(SDLEventRenderTest, MouseDragBecomesOneTouch) {
    std::string out = captureStdout([&] {
        view->handleEvent(mouseMotion(1, 1)); // no button: no touch
        view->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT));
        view->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
        view->handleEvent(mouseMotion(15, 25));
        view->handleEvent(mouseMotion(30, 40));
        view->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 31, 41));
        view->handleEvent(mouseMotion(50, 50));
    });
    // Seven events make four calls: the motion before the press, the right button and the motion
    // after the release leave none.
    ASSERT_EQ(delegate.calls.size(), 4u) << out;
    const char* phases[] = {"began", "moved", "moved", "ended"};
    const float xs[] = {10, 15, 30, 31};
    const float ys[] = {20, 25, 40, 41};
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(delegate.calls[i].size(), 1u);
        EXPECT_EQ(delegate.calls[i][0].phase, phases[i]);
        EXPECT_EQ(delegate.calls[i][0].id, 0);
        EXPECT_FLOAT_EQ(delegate.calls[i][0].x, xs[i]);
        EXPECT_FLOAT_EQ(delegate.calls[i][0].y, ys[i]);
    }
}

TEST_F(SDLEventRenderTest, FingersAreMappedAndExtrasDropped) {
    std::string out = captureStdout([&] {
        // 64-bit ids that differ only above 32 bits must stay apart.
        view->handleEvent(finger(SDL_FINGERDOWN, 1LL << 40, 0.5f, 0.25f));
        view->handleEvent(finger(SDL_FINGERDOWN, 2LL << 40, 0.25f, 0.5f));
        // Ten more fingers after the first two, twelve in all. The shift by 40 leaves the low 32
        // bits of each id zero, so ids cut to 32 bits would all be the same.
        for (SDL_FingerID f = 3; f < 3 + CCEGLView::kMaxPlatformTouches; ++f) {
            view->handleEvent(finger(SDL_FINGERDOWN, f << 40, 0, 0));
        }
        view->handleEvent(finger(SDL_FINGERMOTION, 2LL << 40, 0.75f, 0.75f));
        view->handleEvent(finger(SDL_FINGERUP, 1LL << 40, 0.5f, 0.5f));
    });
    // Ten fingers reach the table (five get engine touches, five are refused
    // by it); the eleventh and twelfth are dropped by the view itself.
    size_t refusedByTable = 0;
    // The table writes one such line for each begin it refuses, so counting the word counts the
    // refusals.
    for (size_t pos = out.find("MAX_TOUCHES"); pos != std::string::npos; pos = out.find("MAX_TOUCHES", pos + 1)) {
        ++refusedByTable;
    }
    EXPECT_EQ(refusedByTable, 5u);
    // Refused begins reach no delegate: calls 0 to 4 are the five accepted fingers, call 5 is the
    // move and call 6 the release.
    ASSERT_GE(delegate.calls.size(), 7u);
    EXPECT_EQ(delegate.calls[0][0].id, 0);
    EXPECT_FLOAT_EQ(delegate.calls[0][0].x, 32); // 0.5 x 64
    EXPECT_FLOAT_EQ(delegate.calls[0][0].y, 16);
    EXPECT_EQ(delegate.calls[1][0].id, 1);
    const std::vector<Seen>& moved = delegate.calls[5];
    EXPECT_EQ(moved[0].phase, "moved");
    EXPECT_EQ(moved[0].id, 1);
    // 0.75 x 64, for the second finger alone.
    EXPECT_FLOAT_EQ(moved[0].x, 48);
    const std::vector<Seen>& ended = delegate.calls[6];
    EXPECT_EQ(ended[0].phase, "ended");
    EXPECT_EQ(ended[0].id, 0);
    // Lift the rest so the table is clean.
    captureStdout([&] {
        // Starts at 2 because finger 1 is already up, and runs through 12, the last one pressed.
        for (SDL_FingerID f = 2; f < 3 + CCEGLView::kMaxPlatformTouches; ++f) {
            view->handleEvent(finger(SDL_FINGERUP, f << 40, 0, 0));
        }
    });
}

// While a window of the platform lies over the view (the web page), a press
// on the view goes to it alone: the press that closes it, and its moves and
// release, reach no scene; once it is gone, presses are touches again.
TEST_F(SDLEventRenderTest, PressesWhileAPlatformOverlayIsSetGoToItAlone) {
    int presses = 0;
    int moves = 0;
    // Sets an overlay from two callbacks, the first run on a press and the second when the window
    // moves. closesItself is captured by value because the callback runs after this lambda has
    // returned. When it is true, the overlay is replaced from inside its own press callback.
    auto overlay = [&](bool closesItself) {
        view->setPlatformOverlay({[&, closesItself] {
                                      ++presses;
                                      if (closesItself) {
                                          view->setPlatformOverlay({});
                                      }
                                  },
                                  [&] { ++moves; }});
    };
    SDL_Event moved{};
    moved.type = SDL_WINDOWEVENT;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    std::string out = captureStdout([&] {
        overlay(true);
        view->handleEvent(moved);
        view->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
        // The overlay is already gone here, but this motion and the release belong to the press
        // that closed it, so they must not begin or end a touch.
        view->handleEvent(mouseMotion(15, 25));
        view->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 15, 25));
        // This overlay stays set through its presses, so the finger and the mouse press below both
        // go to it.
        overlay(false);
        view->handleEvent(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
        view->handleEvent(finger(SDL_FINGERMOTION, 1, 0.6f, 0.6f));
        view->handleEvent(finger(SDL_FINGERUP, 1, 0.6f, 0.6f));
        view->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 30, 40));
        view->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 30, 40));
    });
    // One press closed the first overlay; the finger and the second mouse press went to the other.
    EXPECT_EQ(presses, 3);
    // The window event was sent once while an overlay was set.
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(delegate.calls.empty()) << out;
    // An empty overlay takes the current one away, so the events below go to the scene again.
    view->setPlatformOverlay({});
    EXPECT_FALSE(view->hasPlatformOverlay());
    out = captureStdout([&] {
        view->handleEvent(moved);
        view->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
        view->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 10, 20));
    });
    // Still 1: with no overlay set, the second window event has nobody to tell.
    EXPECT_EQ(moves, 1);
    ASSERT_EQ(delegate.calls.size(), 2u) << out;
    EXPECT_EQ(delegate.calls[0][0].phase, "began");
    EXPECT_EQ(delegate.calls[1][0].phase, "ended");
}

} // namespace
