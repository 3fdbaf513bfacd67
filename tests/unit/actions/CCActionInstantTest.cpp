// Instant actions run through the action manager: one update(1), done at
// once; their reverses and copies.
#include "DirectorTest.h"
#include "RecordingScriptEngine.h"

#include "actions/CCActionInstant.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"

#include <functional>

using namespace engine;
using namespace engine::test;

namespace {

// Runs instant actions on a live node for one frame each and checks the state they leave, then
// does the same with reverses and copies. The fixture owns the node and steps the director's
// manager; Callee is the receiver for the selector actions and records what reached it. That one
// frame also empties the autorelease pool, so an action used again after it has to be retained
// first or created anew.
class Callee : public CCObject {
public:
    void hit() { ++hits; }
    void hitNode(CCNode* node) { nodes.push_back(node); }
    int hits = 0;
    std::vector<CCNode*> nodes;
};

class InstantActionTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        target = new CCNode();
        target->onEnter();
    }
    void TearDown() override {
        target->onExit();
        target->release();
        DirectorTest::TearDown();
    }
    // Runs the action on the target through the director's manager.
    void run(CCAction* action) {
        target->runAction(action);
        frame();
    }
    CCNode* target = nullptr;
};

// before is set on the node, after is expected once the action has run, and afterReverse once the
// reverse has run on top of that. Toggle from hidden goes false, true, false.
struct VisibilityCase {
    const char* name;
    std::function<CCFiniteTimeAction*()> make;
    bool before;
    bool after;
    bool afterReverse;
};

TEST_F(InstantActionTest, VisibilityActionsAndTheirReverses) {
    const std::vector<VisibilityCase> cases = {
        {"show", [] { return CCShow::create(); }, false, true, false},
        {"hide", [] { return CCHide::create(); }, true, false, true},
        {"toggle", [] { return CCToggleVisibility::create(); }, true, false, true},
        {"toggle from hidden", [] { return CCToggleVisibility::create(); }, false, true, false},
    };
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        target->setVisible(c.before);
        CCFiniteTimeAction* action = c.make();
        EXPECT_EQ(action->getDuration(), 0.0f);
        run(action);
        EXPECT_EQ(target->isVisible(), c.after);
        // Removed in the same tick, done at once.
        EXPECT_EQ(target->numberOfRunningActions(), 0u);
        // A second action is made because the first was autoreleased and may be gone after the
        // frame. Visibility is not reset, so the reverse works on the state just checked.
        run(c.make()->reverse());
        EXPECT_EQ(target->isVisible(), c.afterReverse);
    }
}

TEST_F(InstantActionTest, PlaceAndItsReversePlaceAtTheSamePoint) {
    CCPlace* place = CCPlace::create(CCPoint(7, 9));
    place->retain(); // the frame empties the pool
    run(place);
    EXPECT_TRUE(target->getPosition().equals(CCPoint(7, 9)));
    target->setPosition(0, 0);
    run(place->reverse());
    EXPECT_TRUE(target->getPosition().equals(CCPoint(7, 9)));
    place->release();
}

TEST_F(InstantActionTest, CallFunctionActionsCallTheirSelectorOnTheirTarget) {
    auto* callee = new Callee();
    CCCallFunc* call = CCCallFunc::create(callee, callfunc_selector(Callee::hit));
    call->retain(); // the frame empties the pool
    EXPECT_EQ(callee->retainCount(), 2u);
    run(call);
    EXPECT_EQ(callee->hits, 1);

    // A copy shares the selector target and holds one more reference.
    auto* copy = static_cast<CCCallFunc*>(call->copy());
    EXPECT_EQ(copy->getTargetCallback(), callee);
    // The count is read after copying, so the drop by one below is the copy's own reference. It
    // can only drop if the manager has let go of the finished copy, since release destroys the
    // copy just then.
    unsigned int held = callee->retainCount();
    run(copy);
    EXPECT_EQ(callee->hits, 2);
    copy->release();
    EXPECT_EQ(callee->retainCount(), held - 1);
    call->release();

    CCCallFuncN* callN = CCCallFuncN::create(callee, callfuncN_selector(Callee::hitNode));
    run(callN);
    EXPECT_EQ(callee->nodes, (std::vector<CCNode*>{target}));

    // Neither selector nor handler: nothing happens.
    run(CCCallFunc::create(nullptr, nullptr));
    callee->release();
}

TEST_F(InstantActionTest, CopiesKeepTheTagAndCallFuncNReportsCallFuncsTypeId) {
    CCShow* show = CCShow::create();
    show->setTag(12);
    auto* copy = static_cast<CCAction*>(show->copy());
    EXPECT_EQ(copy->getTag(), 12);
    EXPECT_NE(dynamic_cast<CCShow*>(copy), nullptr);
    copy->release();

    CCCallFuncN* callN = CCCallFuncN::create(nullptr, nullptr);
    // These are Itanium mangled names, in which each part is led by its length, 10 for CCCallFunc
    // and 11 for CCCallFuncN. The node variant gives the same hash as its base, so this value does
    // not tell the two apart.
    EXPECT_EQ(callN->getClassTypeInfo(), getHashCodeByString("N6engine10CCCallFuncE"));
    EXPECT_NE(callN->getClassTypeInfo(), getHashCodeByString("N6engine11CCCallFuncNE"));
    EXPECT_STREQ(typeid(CCCallFunc).name(), "N6engine10CCCallFuncE");
}

} // namespace
