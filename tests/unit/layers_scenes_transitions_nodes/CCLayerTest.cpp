// Input layers: dispatcher registration while running, events handed to the
// script engine, the back and menu keys, the accelerometer delegate, and the
// layer multiplexer.
#include "DirectorTest.h"
#include "RecordingScriptEngine.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCSet.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "platform/linux/CCAccelerometer.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"

using namespace engine;
using namespace engine::test;

namespace {

// Fixture that drives layers by calling onEnter and onExit directly, without a scene. Registration
// is read back from the dispatcher's handler lists as text, and touches are fed into the
// dispatcher rather than into the layer, so its rules for claiming and swallowing take part in the
// tests.
class LayerTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        dispatcher = director->getTouchDispatcher();
        dispatcher->setDispatchEvents(true);
    }
    void TearDown() override {
        // The accelerometer dispatcher is reached through a static accessor and not through the
        // director, so it is destroyed separately. Otherwise a delegate set by one test could
        // still be there in the next.
        AccelerometerDispatcher::destroy();
        DirectorTest::TearDown();
    }

    // "standard 0", "targeted -10 swallow" or "none".
    std::string registration(CCLayer* layer) {
        // Each match is appended, so a layer registered twice, or in both lists, gives a longer
        // string such as "standard 0standard 0" and fails the comparison.
        std::string out;
        for (unsigned int i = 0; i < dispatcher->getStandardHandlers()->count(); ++i) {
            auto* h = static_cast<CCTouchHandler*>(dispatcher->getStandardHandlers()->objectAtIndex(i));
            if (h->getDelegate() == layer) {
                out += "standard " + std::to_string(h->getPriority());
            }
        }
        for (unsigned int i = 0; i < dispatcher->getTargetedHandlers()->count(); ++i) {
            auto* h = static_cast<CCTargetedTouchHandler*>(dispatcher->getTargetedHandlers()->objectAtIndex(i));
            if (h->getDelegate() == layer) {
                out += "targeted " + std::to_string(h->getPriority()) + (h->isSwallowsTouches() ? " swallow" : "");
            }
        }
        return out.empty() ? "none" : out;
    }

    // The dispatcher knows a touch by its object: one object per finger id.
    void touch(int id, float x, float y, int phase) {
        // The reference points into the map, where a new id starts as null, so the assignment
        // below also stores the touch for later phases. The map holds no reference count: the
        // touch lives until the autorelease pool is cleared, so a test must not clear the pool
        // between two phases of one finger.
        CCTouch*& t = touches[id];
        if (t == nullptr) {
            t = new CCTouch();
            t->autorelease();
        }
        t->setTouchInfo(id, x, y);
        CCSet* set = CCSet::create();
        set->addObject(t);
        // The numbers 0 to 3 are the same phase codes that the script engine's log lines end with,
        // so a phase passed in here can be compared directly with the recorded text.
        switch (phase) {
        case 0: dispatcher->touchesBegan(set, nullptr); break;
        case 1: dispatcher->touchesMoved(set, nullptr); break;
        case 2: dispatcher->touchesEnded(set, nullptr); break;
        default: dispatcher->touchesCancelled(set, nullptr); break;
        }
    }

    CCTouchDispatcher* dispatcher = nullptr;
    std::map<int, CCTouch*> touches;
};

// A native layer that takes single touches and records them.
class ClaimingLayer : public CCLayer {
public:
    // Returning true claims the touch. Without the claim the dispatcher would send this layer no
    // later phase, and "ended" would never be logged.
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        log.push_back("began");
        return true;
    }
    void ccTouchEnded(CCTouch*, CCEvent*) override { log.push_back("ended"); }
    std::vector<std::string> log;
};

// A script entry outranks the layer's own settings. In the third case its multi-touch flag gives a
// standard handler although the mode is one by one; in the fourth its priority -3 and its swallow
// flag, false, replace the layer's 7 and the default swallowing.
TEST_F(LayerTest, RegistrationFollowsModeScriptEntryAndRunningState) {
    struct Case {
        ccTouchesMode mode;
        bool scriptEntry;
        bool multi;
        const char* expected;
    } cases[] = {
        {kCCTouchesAllAtOnce, false, false, "standard 0"},
        {kCCTouchesOneByOne, false, false, "targeted 7 swallow"},
        {kCCTouchesOneByOne, true, true, "standard 0"},
        {kCCTouchesAllAtOnce, true, false, "targeted -3"},
    };
    for (const Case& c : cases) {
        CCLayer* layer = CCLayer::create();
        layer->setTouchPriority(7);
        layer->setTouchMode(c.mode);
        if (c.scriptEntry) {
            layer->registerScriptTouchHandler(5, c.multi, -3, false);
        }
        layer->setTouchEnabled(true);
        EXPECT_EQ(registration(layer), "none") << "not running: only the flag";
        // Entering performs the registration that the flag asked for, using the mode, priority and
        // script entry as they stand at this moment. That is why the loop sets all of them first.
        layer->onEnter();
        EXPECT_EQ(registration(layer), c.expected);
        layer->onExit();
        EXPECT_EQ(registration(layer), "none");
    }
}

// Changing the priority or the mode of a running, enabled layer takes effect at once, so the
// handler list can be checked after each setter without leaving and entering again.
TEST_F(LayerTest, PriorityAndModeChangesReRegisterARunningLayer) {
    CCLayer* layer = CCLayer::create();
    layer->setTouchEnabled(true);
    layer->onEnter();
    layer->setTouchPriority(-10);
    EXPECT_EQ(registration(layer), "standard 0") << "all-at-once always uses 0";
    layer->setTouchMode(kCCTouchesOneByOne);
    EXPECT_EQ(registration(layer), "targeted -10 swallow");
    layer->setTouchPriority(-20);
    EXPECT_EQ(registration(layer), "targeted -20 swallow");

    // A script entry registered now waits for the next registration.
    layer->registerScriptTouchHandler(9, true, 0, false);
    EXPECT_EQ(registration(layer), "targeted -20 swallow");
    // Switching touch off and on forces a new registration. This time the script entry is read,
    // and its multi-touch flag wins over the one-by-one mode and the priority of -20.
    layer->setTouchEnabled(false);
    EXPECT_EQ(registration(layer), "none");
    layer->setTouchEnabled(true);
    EXPECT_EQ(registration(layer), "standard 0");
    layer->onExit();
}

TEST_F(LayerTest, ScriptedLayerHandsTouchesToTheEngineAndAClaimSwallows) {
    // The engine has to be installed before the layers are created, because a layer made without
    // one counts as native and would not pass its events to the script.
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    CCLayer* top = CCLayer::create();
    // Lower priorities are asked first, so -5 puts this layer ahead of the other one at 5. The
    // last argument turns swallowing on, which lets a claim here hide the touch from the layer
    // below.
    top->registerScriptTouchHandler(1, false, -5, true);
    top->setTouchEnabled(true);
    CCLayer* below = CCLayer::create();
    below->registerScriptTouchHandler(2, false, 5, true);
    below->setTouchEnabled(true);
    top->onEnter();
    below->onEnter();

    engine->touchResult = 1; // the first layer asked claims
    touch(1, 10, 10, 0);
    touch(1, 12, 10, 1);
    touch(1, 12, 10, 2);
    const std::vector<std::string> claimed = {
        "layerTouch " + ptr(top) + " 0",
        "layerTouch " + ptr(top) + " 1",
        "layerTouch " + ptr(top) + " 2",
    };
    EXPECT_EQ(engine->callsStartingWith("layerTouch"), claimed);

    // The log is emptied and a new finger id is used, so nothing from the claimed touch mixes with
    // the second round.
    engine->calls.clear();
    engine->touchResult = 0; // nobody claims: both are asked, no moves follow
    touch(2, 10, 10, 0);
    touch(2, 12, 10, 1);
    const std::vector<std::string> unclaimed = {
        "layerTouch " + ptr(top) + " 0",
        "layerTouch " + ptr(below) + " 0",
    };
    EXPECT_EQ(engine->callsStartingWith("layerTouch"), unclaimed);
    top->onExit();
    below->onExit();
}

// No script handler is registered here: an engine that was present at creation is enough for the
// events to reach it. The default mode is all at once, so they arrive as sets, under
// "layerTouches" rather than "layerTouch".
TEST_F(LayerTest, AllAtOnceScriptLayerGetsEveryPhaseAsASet) {
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    CCLayer* layer = CCLayer::create();
    layer->setTouchEnabled(true);
    layer->onEnter();
    for (int phase = 0; phase < 4; ++phase) {
        // A touch that has ended cannot be cancelled, so the last round begins the finger again
        // and then cancels it. The phases sent are therefore 0, 1, 2, 0, 3.
        touch(3, 1, 1, phase == 3 ? 0 : phase);
        if (phase == 3) {
            touch(3, 1, 1, 3);
        }
    }
    const std::vector<std::string> expected = {
        "layerTouches " + ptr(layer) + " 0", "layerTouches " + ptr(layer) + " 1", "layerTouches " + ptr(layer) + " 2",
        "layerTouches " + ptr(layer) + " 0", "layerTouches " + ptr(layer) + " 3",
    };
    EXPECT_EQ(engine->callsStartingWith("layerTouches"), expected);
    layer->onExit();
}

TEST_F(LayerTest, NativeOneByOneLayerReceivesItsOwnCallbacks) {
    // The layer is made with new, so init must be called by hand and the test owns one reference,
    // given back at the end. onExit comes before that release, so that the dispatcher no longer
    // lists the layer.
    auto* layer = new ClaimingLayer();
    layer->init();
    layer->setTouchMode(kCCTouchesOneByOne);
    layer->setTouchEnabled(true);
    layer->onEnter();
    touch(1, 5, 5, 0);
    touch(1, 5, 5, 2);
    EXPECT_EQ(layer->log, (std::vector<std::string>{"began", "ended"}));
    layer->onExit();
    layer->release();
}

// A native one-by-one layer must supply its own ccTouchBegan, since the base version stops the
// program. EXPECT_DEATH runs the call in a child process, so the test run itself survives, and the
// empty pattern accepts whatever message is printed.
TEST_F(LayerTest, NativeLayerWithoutTouchBeganOverrideFailsThePrecondition) {
    CCLayer* layer = CCLayer::create();
    EXPECT_DEATH(layer->ccTouchBegan(nullptr, nullptr), "");
}

TEST_F(LayerTest, BackKeyReachesJavaScriptLayersButTheMenuKeyNeedsAHandler) {
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    CCLayer* layer = CCLayer::create();
    layer->setKeypadEnabled(true);
    layer->onEnter();
    EXPECT_EQ(director->getKeypadDispatcher()->getDelegates()->count(), 1u);

    // Both keys are pressed but one record is expected: code 1 for back. The menu key, code 2, is
    // dropped until a keypad handler is registered below. The handler number itself does not
    // appear in the log.
    layer->keyBackClicked();
    layer->keyMenuClicked();
    EXPECT_EQ(engine->callsStartingWith("layerKeypad"), (std::vector<std::string>{"layerKeypad " + ptr(layer) + " 1"}));

    engine->calls.clear();
    layer->registerScriptKeypadHandler(4);
    layer->keyMenuClicked();
    EXPECT_EQ(engine->callsStartingWith("layerKeypad"), (std::vector<std::string>{"layerKeypad " + ptr(layer) + " 2"}));
    layer->onExit();
    EXPECT_EQ(director->getKeypadDispatcher()->getDelegates()->count(), 0u);
}

// The order of the first two lines is the point of this test: installing an engine later does not
// turn an existing layer into a scripted one. The keys are called directly, so the layer needs no
// entry into the dispatcher.
TEST_F(LayerTest, KeysOnANativeLayerReachNoScript) {
    CCLayer* layer = CCLayer::create(); // made before any engine: not scripted
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    layer->keyBackClicked();
    layer->keyMenuClicked();
    EXPECT_TRUE(engine->callsStartingWith("layerKeypad").empty());
}

// There is a single accelerometer delegate, not a list. Entering with the flag set takes the place
// over from the layer before, and leaving empties it without checking who holds it.
TEST_F(LayerTest, InjectedAccelerometerReadingsReachTheLastLayerAndAnyLeaverClears) {
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    CCLayer* first = CCLayer::create();
    CCLayer* second = CCLayer::create();
    first->setAccelerometerEnabled(true);
    AccelerometerDispatcher* accel = AccelerometerDispatcher::sharedAccelerometerDispather();
    accel->didAccelerate(0.1, 0.2, 0.3, 1);
    EXPECT_TRUE(engine->callsStartingWith("accelerometer").empty()) << "not running: not the delegate";

    first->onEnter();
    second->setAccelerometerEnabled(true);
    second->onEnter();
    accel->didAccelerate(0.1, 0.2, 0.3, 2);
    EXPECT_EQ(engine->callsStartingWith("accelerometer"), (std::vector<std::string>{"accelerometer " + ptr(second)}));

    engine->calls.clear();
    // The second layer is still running and enabled at this point, yet it hears nothing more,
    // because leaving does not hand the delegate back to another layer.
    first->onExit(); // clears the one delegate, though second set it later
    accel->didAccelerate(0.1, 0.2, 0.3, 3);
    EXPECT_TRUE(engine->callsStartingWith("accelerometer").empty());
    second->onExit();
}

// The anchor stays at the centre, but since it is ignored for positioning, the layer's position
// names its lower left corner.
TEST_F(LayerTest, InitTakesTheWindowSizeAndIgnoresTheAnchor) {
    CCLayer* layer = CCLayer::create();
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(layer->getContentSize().width, director->getWinSize().width);
    EXPECT_EQ(layer->getContentSize().height, director->getWinSize().height);
}

// ---- multiplex ----

class CountingLayer : public CCLayer {
public:
    // The count of destroyed layers lives in the test and is reached by pointer, because it must
    // be read after the layer is gone. The cleanups member can be read only while the layer is
    // still alive.
    explicit CountingLayer(int* destroyed) : m_destroyed(destroyed) { init(); }
    ~CountingLayer() override { ++*m_destroyed; }
    void cleanup() override {
        ++cleanups;
        CCLayer::cleanup();
    }
    int cleanups = 0;

private:
    int* m_destroyed;
};

TEST_F(LayerTest, MultiplexShowsOneLayerAndSwitchesWithCleanup) {
    int destroyed = 0;
    auto* a = new CountingLayer(&destroyed);
    auto* b = new CountingLayer(&destroyed);
    CCArray* list = new CCArray();
    list->initWithCapacity(2);
    list->addObject(a);
    list->addObject(b);
    CCLayerMultiplex* multiplex = CCLayerMultiplex::createWithArray(list);
    // This reference keeps the multiplexer alive independently of the pool. The three releases
    // that follow drop the test's own holds, so from there on the layers live through the
    // multiplexer alone and the destroyed counter shows exactly when it lets go.
    multiplex->retain();
    list->release();
    a->release();
    b->release();
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);
    EXPECT_EQ(a->getParent(), multiplex);

    // Switching removes the shown layer with cleanup, which stops its actions and timers, but its
    // slot keeps it alive, so layer a can be inspected here and shown again later.
    multiplex->switchTo(1);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->cleanups, 1);
    EXPECT_EQ(b->getParent(), multiplex);
    multiplex->switchTo(1); // the shown one leaves and comes back
    EXPECT_EQ(b->cleanups, 1);
    EXPECT_EQ(b->getParent(), multiplex);
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);

    // The layer released is the one being shown, b, and not the one in the slot named by the
    // argument. After this call b is deleted, so the test must not touch it again.
    multiplex->switchToAndReleaseMe(0);
    EXPECT_EQ(destroyed, 1) << "b's slot emptied and nobody else held it";
    EXPECT_EQ(a->getParent(), multiplex);
    multiplex->switchTo(1); // an emptied slot: logged, nothing changes
    EXPECT_EQ(a->getParent(), multiplex);

    // With two slots, index 2 is out of range and breaks a precondition, unlike the emptied slot
    // 1, which is still a valid index. The failing call runs in a child process, so the
    // multiplexer here is unchanged.
    EXPECT_DEATH(multiplex->switchTo(2), "");
    multiplex->release();
    // The factory's autorelease still holds one reference after the release above, so the
    // multiplexer is destroyed when the pool is cleared. Checking the counter before that would
    // still give 1.
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
    EXPECT_EQ(destroyed, 2) << "the multiplexer releases the layers left, past the empty slot";
}

TEST_F(LayerTest, MultiplexReleasingTheShownSlotLeavesNothingShown) {
    int destroyed = 0;
    auto* a = new CountingLayer(&destroyed);
    CCArray* list = new CCArray();
    list->initWithCapacity(1);
    list->addObject(a);
    CCLayerMultiplex* multiplex = CCLayerMultiplex::createWithArray(list);
    list->release();
    a->release();
    // Adding a layer appends a slot without showing it. The new layer gets index 1, and the one
    // from the list stays on screen.
    multiplex->addLayer(CCLayer::create());
    // The target is the slot being shown. It is emptied before the switch looks at it, so there is
    // nothing left to add and the multiplexer ends up without a child.
    multiplex->switchToAndReleaseMe(0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(multiplex->getChildrenCount(), 0u);
    // Having no layer shown is a valid state to switch from: slot 1 is still filled and becomes
    // the only child.
    multiplex->switchTo(1);
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);
}

} // namespace
