// Shared helpers of the transition tests: the render fixture with the
// director on the shared view stepping 1/32 s a pass (the script runner's
// step), a scene that records its life-cycle events, a solid-colour scene,
// and the table of every transition class with an effect, each made by its
// script-facing create.
#pragma once

#include "unit/effects/GridTestSupport.h"

#include "CCCamera.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCTransition.h"
#include "layers_scenes_transitions_nodes/CCTransitionFade.h"
#include "layers_scenes_transitions_nodes/CCTransitionFlip.h"
#include "layers_scenes_transitions_nodes/CCTransitionMotion.h"
#include "layers_scenes_transitions_nodes/CCTransitionPageTurn.h"
#include "layers_scenes_transitions_nodes/CCTransitionProgress.h"
#include "layers_scenes_transitions_nodes/CCTransitionTiles.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <functional>
#include <string>
#include <vector>

namespace engine::test {

// A scene that logs its life-cycle calls and its destruction, and counts the
// ticks of its update once scheduled.
class RecorderScene : public CCScene {
public:
    // The log is kept as a plain pointer and the destructor still writes to it, so the vector must
    // outlive the scene, including a scene that only dies when an autorelease pool or the director
    // lets go of it later.
    RecorderScene(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // Pushed when the object is really deleted, not when it leaves the stage, so a test can tell a
    // scene that was only exited or cleaned up from one whose last reference was dropped.
    ~RecorderScene() override { m_log->push_back(m_name + ".gone"); }
    // The scene comes back autoreleased: whoever wants it past the next pool drain has to retain
    // it or hand it to an owner first.
    static RecorderScene* make(std::vector<std::string>* log, const std::string& name) {
        auto* s = new RecorderScene(log, name);
        s->init();
        s->autorelease();
        return s;
    }
    void onEnter() override {
        // Each override logs before it calls the base, so this scene's entry stands ahead of
        // whatever the base call sets off, such as the same event in its children. Moving the push
        // below the call would reverse nested entries.
        m_log->push_back(m_name + ".enter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log->push_back(m_name + ".enterDone");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log->push_back(m_name + ".exitStart");
        CCScene::onExitTransitionDidStart();
    }
    void onExit() override {
        m_log->push_back(m_name + ".exit");
        CCScene::onExit();
    }
    void cleanup() override {
        m_log->push_back(m_name + ".cleanup");
        CCScene::cleanup();
    }
    // Runs only while a test has the scene's update scheduled; the time step is ignored, so the
    // count is in ticks, not seconds.
    void update(float) override { ++updates; }

    int updates = 0;

private:
    // Borrowed from the test, never freed here; scenes that share one log give a single sequence
    // in which their order relative to each other shows.
    std::vector<std::string>* m_log;
    std::string m_name;
};

// A scene filled with one opaque colour.
inline CCScene* solidScene(const ccColor3B& c) {
    CCScene* scene = CCScene::create();
    // Alpha 255 lets nothing behind the layer show through, so a pixel read back at rest is the
    // plain colour and a mixed one points to a transition at work.
    scene->addChild(CCLayerColor::create(ccc4(c.r, c.g, c.b, 255)));
    return scene;
}

// One transition class with an effect, made with duration t into scene.
struct TransitionKind {
    // Points at a string literal in the table, so it stays valid for the whole run and needs no
    // copy.
    const char* name;
    // Each call makes a new transition around the given scene; the table keeps neither, so a row
    // can be used again with other scenes and durations.
    std::function<CCTransitionScene*(float t, CCScene* scene)> make;
};

// The table is a local static of an inline function: it is built on the first call and shared by
// every source file that includes this header. It is handed out by const reference, so a test can
// loop over it but not change it for the others.
inline const std::vector<TransitionKind>& transitionKinds() {
    // Every lambda has the same two-argument shape, which hides classes whose create takes more:
    // the page turn has two rows, one passing false and one true for its third argument. A class
    // added here is picked up by each test that loops over the table, so its name should be unique
    // to keep failures readable.
    static const std::vector<TransitionKind> kinds = {
        {"RotoZoom", [](float t, CCScene* s) { return CCTransitionRotoZoom::create(t, s); }},
        {"JumpZoom", [](float t, CCScene* s) { return CCTransitionJumpZoom::create(t, s); }},
        {"MoveInL", [](float t, CCScene* s) { return CCTransitionMoveInL::create(t, s); }},
        {"MoveInR", [](float t, CCScene* s) { return CCTransitionMoveInR::create(t, s); }},
        {"MoveInT", [](float t, CCScene* s) { return CCTransitionMoveInT::create(t, s); }},
        {"MoveInB", [](float t, CCScene* s) { return CCTransitionMoveInB::create(t, s); }},
        {"SlideInL", [](float t, CCScene* s) { return CCTransitionSlideInL::create(t, s); }},
        {"SlideInR", [](float t, CCScene* s) { return CCTransitionSlideInR::create(t, s); }},
        {"SlideInT", [](float t, CCScene* s) { return CCTransitionSlideInT::create(t, s); }},
        {"SlideInB", [](float t, CCScene* s) { return CCTransitionSlideInB::create(t, s); }},
        {"ShrinkGrow", [](float t, CCScene* s) { return CCTransitionShrinkGrow::create(t, s); }},
        {"TurnOffTiles", [](float t, CCScene* s) { return CCTransitionTurnOffTiles::create(t, s); }},
        {"FadeTR", [](float t, CCScene* s) { return CCTransitionFadeTR::create(t, s); }},
        {"FadeBL", [](float t, CCScene* s) { return CCTransitionFadeBL::create(t, s); }},
        {"FadeUp", [](float t, CCScene* s) { return CCTransitionFadeUp::create(t, s); }},
        {"FadeDown", [](float t, CCScene* s) { return CCTransitionFadeDown::create(t, s); }},
        {"SplitCols", [](float t, CCScene* s) { return CCTransitionSplitCols::create(t, s); }},
        {"SplitRows", [](float t, CCScene* s) { return CCTransitionSplitRows::create(t, s); }},
        {"FlipX", [](float t, CCScene* s) { return CCTransitionFlipX::create(t, s); }},
        {"FlipY", [](float t, CCScene* s) { return CCTransitionFlipY::create(t, s); }},
        {"FlipAngular", [](float t, CCScene* s) { return CCTransitionFlipAngular::create(t, s); }},
        {"ZoomFlipX", [](float t, CCScene* s) { return CCTransitionZoomFlipX::create(t, s); }},
        {"ZoomFlipY", [](float t, CCScene* s) { return CCTransitionZoomFlipY::create(t, s); }},
        {"ZoomFlipAngular", [](float t, CCScene* s) { return CCTransitionZoomFlipAngular::create(t, s); }},
        {"Fade", [](float t, CCScene* s) { return CCTransitionFade::create(t, s); }},
        {"CrossFade", [](float t, CCScene* s) { return CCTransitionCrossFade::create(t, s); }},
        {"PageTurnForwards", [](float t, CCScene* s) { return CCTransitionPageTurn::create(t, s, false); }},
        {"PageTurnBackwards", [](float t, CCScene* s) { return CCTransitionPageTurn::create(t, s, true); }},
        {"ProgressRadialCCW", [](float t, CCScene* s) { return CCTransitionProgressRadialCCW::create(t, s); }},
        {"ProgressRadialCW", [](float t, CCScene* s) { return CCTransitionProgressRadialCW::create(t, s); }},
        {"ProgressHorizontal", [](float t, CCScene* s) { return CCTransitionProgressHorizontal::create(t, s); }},
        {"ProgressVertical", [](float t, CCScene* s) { return CCTransitionProgressVertical::create(t, s); }},
        {"ProgressInOut", [](float t, CCScene* s) { return CCTransitionProgressInOut::create(t, s); }},
        {"ProgressOutIn", [](float t, CCScene* s) { return CCTransitionProgressOutIn::create(t, s); }},
    };
    return kinds;
}

// The director on the shared view, one pass every 1/32 s.
class TransitionRenderTestBase : public GridRenderTest {
protected:
    void SetUp() override {
        GridRenderTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the rest would go on with a fixture that is half built.
        if (HasFatalFailure()) {
            return;
        }
        // 31250 microseconds are 1/32 s, which a binary float holds exactly. Summed steps
        // therefore do not drift: 16 passes make exactly 0.5 s and 32 make exactly 1 s, so tests
        // can expect an exact pass count.
        frameMicros = 31250;
        // The switch is static and so shared by all tests of the process; each one starts with it
        // off.
        CCTransitionScene::setSnapshotFailureForTesting(false);
    }
    void TearDown() override {
        // Tear-down runs even when a test stops at a failed assertion, so a test that turned the
        // switch on cannot leave it on for the next.
        CCTransitionScene::setSnapshotFailureForTesting(false);
        GridRenderTest::TearDown();
    }
    // Runs passes until the running scene is `scene`, at most `limit`; the
    // number of passes run, or -1 when it never came.
    int passesUntilRunning(CCScene* scene, int limit = 200) {
        // The pass comes before the check, so the result is at least 1, even for a scene that was
        // running already. The default limit of 200 passes covers 200 / 32 = 6.25 s; a longer
        // transition needs a larger limit.
        for (int n = 1; n <= limit; ++n) {
            frame();
            // Compared by address only, so the pointer is not followed here, whatever has become
            // of the scene in the meantime.
            if (director->getRunningScene() == scene) {
                return n;
            }
        }
        return -1;
    }
    bool touchDispatchOn() const { return director->getTouchDispatcher()->isDispatchEvents(); }
};

// Whether a scene is back at rest: position 0, scale 1, rotation 0, and a
// camera at its restored place.
inline ::testing::AssertionResult atRest(CCNode* scene) {
    // The camera is read through the node itself, so the check covers effects that move the view
    // as well as those that move the node.
    CCCamera* camera = scene->getCamera();
    float ex = 0, ey = 0, ez = 0;
    camera->getEyeXYZ(&ex, &ey, &ez);
    // The comparisons are exact on purpose: a transition has to write the resting values back, and
    // one that merely ends near them, say at scale 0.9999, fails. Of the camera only the eye and
    // the dirty flag are compared, not its centre or up vector.
    if (scene->getPosition().x != 0 || scene->getPosition().y != 0 || scene->getScaleX() != 1 ||
        scene->getScaleY() != 1 || scene->getRotation() != 0 || camera->isDirty() || ex != 0 || ey != 0 ||
        ez != CCCamera::getZEye()) {
        // All values go into the message, since the condition joins many checks and does not say
        // which of them failed.
        return ::testing::AssertionFailure()
               << "position (" << scene->getPosition().x << ", " << scene->getPosition().y << "), scale ("
               << scene->getScaleX() << ", " << scene->getScaleY() << "), rotation " << scene->getRotation()
               << ", eye (" << ex << ", " << ey << ", " << ez << ")" << (camera->isDirty() ? ", dirty" : "");
    }
    return ::testing::AssertionSuccess();
}

} // namespace engine::test
