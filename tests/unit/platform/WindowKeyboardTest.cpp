// Under Xvfb: keys typed with xdotool into a real window reach the text
// field that holds the keyboard (a word, a Backspace, Return ending the
// editing), and a click reaches the engine only while no keyboard is shown:
// not while the field edits (a click beside it lets it go and reaches
// nothing), again after that, after Return, and after an attached field
// went with its scene. Starts its own X server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "CCDirector.h"
#include "DirectorTest.h"
#include "XvfbTestSupport.h"
#include "cocoa/CCSet.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/linux/CCEGLView.h"
#include "text_input_node/CCTextFieldTTF.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/EGLTouchDelegate.h"

using namespace engine;
using namespace engine::test;

namespace {

class PhaseRecorder : public EGLTouchDelegate {
public:
    void touchesBegan(CCSet* t, CCEvent*) override { record("began", t); }
    void touchesMoved(CCSet*, CCEvent*) override {}
    void touchesEnded(CCSet* t, CCEvent*) override { record("ended", t); }
    void touchesCancelled(CCSet* t, CCEvent*) override { record("cancelled", t); }
    std::vector<std::string> phases;

private:
    void record(const char* phase, CCSet* touches) {
        for (CCObject* o : *touches) {
            (void)o;
            phases.push_back(phase);
        }
    }
};

// A field that says when it is gone.
class WatchedField : public CCTextFieldTTF {
public:
    explicit WatchedField(bool* gone) : m_gone(gone) {}
    ~WatchedField() override { *m_gone = true; }

private:
    bool* m_gone;
};

class XvfbKeyboardRenderTest : public DirectorFixture<XvfbDisplayTest> {
protected:
    // Runs xdotool with the arguments, then pumps the view's events until
    // done() holds.
    void xdotool(std::vector<std::string> args, const std::function<bool()>& done) {
        args.insert(args.begin(), "xdotool");
        ASSERT_EQ(runProgram(args), 0);
        pumpUntil(view, done);
    }
    // A click in the window, and the pumping of what follows it.
    void click(const std::function<bool()>& done) {
        xdotool({"mousemove", std::to_string(wx + 50), std::to_string(wy + 60), "click", "1"}, done);
    }
    CCEGLView* view = nullptr;
    int wx = 0;
    int wy = 0;
};

TEST_F(XvfbKeyboardRenderTest, TypedKeysReachTheFieldAndClicksWaitForTheKeyboard) {
    EGLViewOptions options;
    options.width = 320;
    options.height = 240;
    options.headless = false;
    CCEGLView::setStartupOptions(options);
    view = CCEGLView::sharedOpenGLView();
    ASSERT_TRUE(view->isOpenGLReady());
    ASSERT_FALSE(view->isHeadless());
    captureStdout([&] { director->setOpenGLView(view); });
    PhaseRecorder touches;
    view->setTouchDelegate(&touches);
    int hookCalls = 0;
    view->setKeyboardTouchHook([&] { ++hookCalls; });

    CCScene* scene = CCScene::create();
    CCTextFieldTTF* field = CCTextFieldTTF::textFieldWithPlaceHolder("Name", "DejaVu Sans", 20);
    scene->addChild(field);
    director->runWithScene(scene);
    captureStdout([&] { frame(); });
    // Let the window map, then put the pointer over it: with no window
    // manager the keyboard follows the pointer.
    for (int i = 0; i < 20; ++i) {
        view->pollEvents();
        usleep(10 * 1000);
    }
    SDL_GetWindowPosition(view->getWindow(), &wx, &wy);
    xdotool({"mousemove", std::to_string(wx + 50), std::to_string(wy + 60)}, [] { return true; });
    EXPECT_FALSE(SDL_IsTextInputActive());

    captureStdout([&] { ASSERT_TRUE(field->attachWithIME()); });
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_TRUE(view->isKeyboardShown());
    xdotool({"type", "--delay", "20", "hello"}, [&] { return std::string(field->getString()) == "hello"; });
    EXPECT_STREQ(field->getString(), "hello");
    xdotool({"key", "BackSpace"}, [&] { return std::string(field->getString()) == "hell"; });
    EXPECT_STREQ(field->getString(), "hell");
    EXPECT_EQ(field->getCharCount(), 4);

    // A click beside the field while the keyboard is shown reaches no touch
    // delegate, and lets the field go.
    captureStdout([&] { click([&] { return hookCalls > 0; }); });
    for (int i = 0; i < 20; ++i) {
        view->pollEvents(); // the release too
        usleep(5 * 1000);
    }
    EXPECT_EQ(hookCalls, 1);
    EXPECT_TRUE(touches.phases.empty());
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_FALSE(SDL_IsTextInputActive());
    click([&] { return touches.phases.size() >= 2; });
    EXPECT_EQ(touches.phases, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(hookCalls, 1);

    // Return ends the editing as well.
    touches.phases.clear();
    captureStdout([&] { ASSERT_TRUE(field->attachWithIME()); });
    ASSERT_TRUE(view->isKeyboardShown());
    captureStdout([&] { xdotool({"key", "Return"}, [&] { return !view->isKeyboardShown(); }); });
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_STREQ(field->getString(), "hell");
    click([&] { return touches.phases.size() >= 2; });
    EXPECT_EQ(touches.phases, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(hookCalls, 1);

    // A field destroyed with its scene while it holds the keyboard.
    bool gone = false;
    auto* watched = new WatchedField(&gone);
    ASSERT_TRUE(watched->initWithPlaceHolder("", "DejaVu Sans", 20));
    CCScene* second = CCScene::create();
    second->addChild(watched);
    watched->release();
    director->replaceScene(second);
    captureStdout([&] { frame(); });
    captureStdout([&] { ASSERT_TRUE(watched->attachWithIME()); });
    ASSERT_TRUE(view->isKeyboardShown());
    director->replaceScene(CCScene::create());
    captureStdout([&] {
        frame();
        frame();
    });
    ASSERT_TRUE(gone);
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_FALSE(SDL_IsTextInputActive());
    touches.phases.clear();
    click([&] { return touches.phases.size() >= 2; });
    EXPECT_EQ(touches.phases, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(hookCalls, 1);
    view->setTouchDelegate(nullptr);
    view->setKeyboardTouchHook(nullptr);
}

} // namespace
