// The scene-graph node: transforms and conversions, draw and event order,
// cleanup, components, and the checks scripts can reach.
#include "DirectorTest.h"
#include "RecordingScriptEngine.h"

#include "CCCamera.h"
#include "CCScheduler.h"
#include "actions/CCAction.h"
#include "base_nodes/CCNode.h"
#include "base_nodes/component/CCComponent.h"
#include "cocoa/CCArray.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/vec3.h"

#include <cmath>
#include <functional>

using namespace engine;
using namespace engine::test;

namespace {

// A node that logs its draw and life-cycle calls into a shared list.
class LogNode : public CCNode {
public:
    // The list is borrowed, not owned, so it must outlive the node; the tests pass the fixture's
    // own list.
    LogNode(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // The node comes back autoreleased, as from create(). A test that runs frames has to retain
    // it, because a frame empties the pool.
    static LogNode* make(std::vector<std::string>* log, const std::string& name) {
        auto* node = new LogNode(log, name);
        node->autorelease();
        return node;
    }
    void draw() override { m_log->push_back(m_name); }
    // Like the other life-cycle overrides, this logs before it calls the base. The base call is
    // what reaches the children, so a parent's entry stands ahead of theirs in the list.
    void onEnter() override {
        m_log->push_back(m_name + ".enter");
        CCNode::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log->push_back(m_name + ".enterDone");
        CCNode::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log->push_back(m_name + ".exitStart");
        CCNode::onExitTransitionDidStart();
    }
    void onExit() override {
        m_log->push_back(m_name + ".exit");
        CCNode::onExit();
    }
    void cleanup() override {
        m_log->push_back(m_name + ".cleanup");
        CCNode::cleanup();
    }
    void tick(float) { m_log->push_back(m_name + ".tick"); }
    // Opens the protected dirty flag to the tests, which could not otherwise tell a cached matrix
    // from one about to be rebuilt.
    bool transformDirty() const { return m_bTransformDirty; }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class NodeTest : public DirectorTest {
protected:
    // Nodes, actions and components of a test all write to this one list, so it shows their order
    // relative to each other. Tests clear it between steps to check just what the latest step
    // caused.
    std::vector<std::string> log;
};

struct TransformCase {
    const char* name;
    std::function<void(CCNode*)> setup;
    // In the order a, b, c, d, tx, ty: a point maps to x' = a*x + c*y + tx and y' = b*x + d*y +
    // ty.
    CCAffineTransform expected;
};

// The translation gets the looser tolerance because it carries sizes and positions in the tens,
// while the other four entries stay near one.
void expectTransform(const CCAffineTransform& t, const CCAffineTransform& e) {
    EXPECT_NEAR(t.a, e.a, 1e-5f);
    EXPECT_NEAR(t.b, e.b, 1e-5f);
    EXPECT_NEAR(t.c, e.c, 1e-5f);
    EXPECT_NEAR(t.d, e.d, 1e-5f);
    EXPECT_NEAR(t.tx, e.tx, 1e-4f);
    EXPECT_NEAR(t.ty, e.ty, 1e-4f);
}

TEST_F(NodeTest, NodeToParentTransformTable) {
    // Positive rotation is clockwise: at 90 degrees the x axis (a, b) becomes (0, -1) and the y
    // axis (c, d) becomes (1, 0). setRotationX alone turns just the second pair and leaves (1, 0)
    // in the first.
    const std::vector<TransformCase> cases = {
        {"identity", [](CCNode*) {}, {1, 0, 0, 1, 0, 0}},
        {"anchor folded into translation",
         [](CCNode* n) {
             // Half of 100 x 40 puts the anchor at (50, 20). The position places the anchor, not
             // the corner, so the translation is 10 - 50 = -40 and 20 - 20 = 0.
             n->setAnchorPoint(CCPoint(0.5f, 0.5f));
             n->setContentSize(CCSize(100, 40));
             n->setPosition(10, 20);
         },
         {1, 0, 0, 1, -40, 0}},
        {"ignore anchor for position",
         [](CCNode* n) {
             n->setAnchorPoint(CCPoint(0.5f, 0.5f));
             n->setContentSize(CCSize(100, 40));
             n->setPosition(10, 20);
             // With the anchor ignored, the position places the lower left corner, and the
             // translation stays at (10, 20) for the same size and anchor.
             n->ignoreAnchorPointForPosition(true);
         },
         {1, 0, 0, 1, 10, 20}},
        {"rotation 90 clockwise", [](CCNode* n) { n->setRotation(90); }, {0, -1, 1, 0, 0, 0}},
        {"rotation of the x axis only", [](CCNode* n) { n->setRotationX(90); }, {1, 0, 1, 0, 0, 0}},
        {"scale",
         [](CCNode* n) {
             // The position is applied after the scale, so it stays (5, 5).
             n->setScale(2, 3);
             n->setPosition(5, 5);
         },
         {2, 0, 0, 3, 5, 5}},
        {"scaled anchor",
         [](CCNode* n) {
             n->setScale(2);
             // The anchor offset of (5, 5) is scaled with the content, which moves the node by -10
             // instead of -5.
             n->setAnchorPoint(CCPoint(0.5f, 0.5f));
             n->setContentSize(CCSize(10, 10));
         },
         {2, 0, 0, 2, -10, -10}},
        {"skew with anchor translates after the skew",
         [](CCNode* n) {
             // tan 45 is 1, so x grows by y. The anchor (5, 5) lands on (10, 5), and the
             // translation has to be (-10, -5) to bring it back to the position. Subtracting the
             // anchor before the skew was accounted for would give (-5, -5).
             n->setSkewX(45);
             n->setAnchorPoint(CCPoint(0.5f, 0.5f));
             n->setContentSize(CCSize(10, 10));
         },
         {1, 0, 1, 1, -10, -5}},
        {"additional transform",
         [](CCNode* n) {
             n->setPosition(10, 0);
             // The additional move of (3, 4) is added to the position: 10 + 3 and 0 + 4.
             n->setAdditionalTransform(CCAffineTransformMake(1, 0, 0, 1, 3, 4));
         },
         {1, 0, 0, 1, 13, 4}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* node = CCNode::create();
        c.setup(node);
        expectTransform(node->nodeToParentTransform(), c.expected);
    }
}

TEST_F(NodeTest, TheAdditionalTransformSurvivesLaterPropertyChanges) {
    CCNode* node = CCNode::create();
    node->setAdditionalTransform(CCAffineTransformMake(2, 0, 0, 2, 3, 4));
    expectTransform(node->nodeToParentTransform(), {2, 0, 0, 2, 3, 4});
    // The additional transform is applied after the node's own, so the position passes through it:
    // 10 x 2 + 3 = 23. It is kept separately and joined in again on every rebuild.
    node->setPosition(10, 0);
    expectTransform(node->nodeToParentTransform(), {2, 0, 0, 2, 23, 4});
    // The scales multiply, 0.5 x 2 = 1, while the translation stays at 23 because the position did
    // not change.
    node->setScale(0.5f);
    expectTransform(node->nodeToParentTransform(), {1, 0, 0, 1, 23, 4});
}

TEST_F(NodeTest, SettersInvalidateOnlyWhenTheTransformChanges) {
    auto* node = LogNode::make(&log, "n");
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // Reading the matrix rebuilds it and clears the dirty flag, which gives the setters below a
    // clean start.
    node->nodeToParentTransform();
    // These calls either repeat the value already held (same anchor, the default zero size, the
    // default false) or set something that is not part of the matrix (visibility, vertex z, tag).
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    node->setContentSize(CCSizeZero);
    node->ignoreAnchorPointForPosition(false);
    node->setVisible(false);
    node->setVertexZ(3);
    node->setTag(9);
    EXPECT_FALSE(node->transformDirty());
    node->setPositionY(1);
    EXPECT_TRUE(node->transformDirty());
    EXPECT_TRUE(node->getPosition().equals(CCPoint(0, 1)));
}

TEST_F(NodeTest, WorldConversionsFollowTheParentChainAndRoundTrip) {
    CCNode* root = CCNode::create();
    CCNode* parent = CCNode::create();
    CCNode* child = CCNode::create();
    root->addChild(parent);
    parent->addChild(child);
    root->setPosition(100, 0);
    parent->setScale(2);
    parent->setPosition(0, 10);
    child->setPosition(10, 0);
    // The origin moves to (10, 0) in the parent, is scaled and shifted to (20, 10) in the root,
    // and ends at (120, 10) in the world.
    CCPoint origin = child->convertToWorldSpace(CCPointZero);
    EXPECT_NEAR(origin.x, 120, 1e-4f);
    EXPECT_NEAR(origin.y, 10, 1e-4f);

    // Rotation, skew and an off-centre anchor make the matrices order-dependent, so a chain
    // inverted in the wrong order would fail the round trip.
    parent->setRotation(30);
    parent->setSkewY(10);
    child->setAnchorPoint(CCPoint(0.25f, 0.75f));
    child->setContentSize(CCSize(8, 6));
    for (const CCPoint& p : {CCPoint(0, 0), CCPoint(37.5f, -12), CCPoint(-300, 250)}) {
        CCPoint back = child->convertToWorldSpace(child->convertToNodeSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
        // The AR pair measures from the anchor instead of the corner; the offset taken off on the
        // way in has to be put back on the way out.
        CCPoint backAR = child->convertToWorldSpaceAR(child->convertToNodeSpaceAR(p));
        EXPECT_NEAR(backAR.x, p.x, 1e-3f);
        EXPECT_NEAR(backAR.y, p.y, 1e-3f);
    }
    // The product covers the child's own matrix and its inverse, without the parents, and must be
    // the identity.
    CCAffineTransform inverse = child->parentToNodeTransform();
    CCAffineTransform both = CCAffineTransformConcat(child->nodeToParentTransform(), inverse);
    expectTransform(both, {1, 0, 0, 1, 0, 0});
}

TEST_F(NodeTest, ChildrenDrawByZOrderThenArrivalAndReorderGoesLast) {
    auto* parent = LogNode::make(&log, "P");
    auto* first = LogNode::make(&log, "A");
    auto* back = LogNode::make(&log, "B");
    auto* second = LogNode::make(&log, "C");
    parent->addChild(first, 1);
    parent->addChild(back, -1);
    parent->addChild(second, 1);
    // Children with negative z draw before the parent itself and the others after it; A and C
    // share z 1 and keep the order in which they were added.
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"B", "P", "A", "C"}));
    EXPECT_EQ(first->getOrderOfArrival(), 0u); // reset by the visit

    log.clear();
    // The z stays the same, but a reorder gives the node a new arrival number, which places A
    // behind C.
    parent->reorderChild(first, 1);
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"B", "P", "C", "A"}));

    log.clear();
    // A hidden node drops out of the visit. B, raised from -1 to 5, now draws after both its
    // parent and A.
    second->setVisible(false);
    back->setZOrder(5); // through the parent's reorder
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"P", "A", "B"}));
}

TEST_F(NodeTest, EventOrderForAddAndRemoveWhileRunningOrNot) {
    // The engine has to be installed before the nodes are made: a node created earlier sends it no
    // events.
    auto* engine = RecordingScriptEngine::install();
    auto* parent = LogNode::make(&log, "P");
    auto* child = LogNode::make(&log, "C");
    auto* grandchild = LogNode::make(&log, "G");
    child->addChild(grandchild);
    parent->addChild(child); // parent not running: nothing
    EXPECT_TRUE(log.empty());

    parent->onEnter();
    // No scene drives this tree, so both phases are called by hand. Each one runs through the
    // whole tree before the next begins.
    parent->onEnterTransitionDidFinish();
    EXPECT_EQ(log,
              (std::vector<std::string>{"P.enter", "C.enter", "G.enter", "P.enterDone", "C.enterDone", "G.enterDone"}));
    log.clear();
    auto* late = LogNode::make(&log, "L");
    // The parent is running and past its transition, so the new child gets both calls inside
    // addChild.
    parent->addChild(late);
    EXPECT_EQ(log, (std::vector<std::string>{"L.enter", "L.enterDone"}));

    log.clear();
    // Without this reference the test would lean on the pool alone to keep the child for the
    // checks after its removal.
    child->retain();
    // The false leaves out cleanup, so the child could be added again with its actions and
    // schedules intact.
    parent->removeChild(child, false);
    EXPECT_EQ(log, (std::vector<std::string>{"C.exitStart", "G.exitStart", "C.exit", "G.exit"}));
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_FALSE(child->isRunning());

    log.clear();
    parent->removeChild(late, true);
    EXPECT_EQ(log, (std::vector<std::string>{"L.exitStart", "L.exit", "L.cleanup"}));

    // Script node events follow the same order: 3 after the children, 1
    // after the children have exited, 4 before the children's cleanup.
    std::vector<std::string> events = engine->callsStartingWith("nodeEvent " + ptr(child));
    // Events 0 and 2 come from the two enter phases. There is no 4, because the child was removed
    // without cleanup.
    EXPECT_EQ(events, (std::vector<std::string>{"nodeEvent " + ptr(child) + " 0", "nodeEvent " + ptr(child) + " 2",
                                                "nodeEvent " + ptr(child) + " 3", "nodeEvent " + ptr(child) + " 1"}));
    log.clear();
    child->release(); // destroyed: no exit or cleanup from the destructor
    // The nodes also hold a pool reference from make; popping the pool drops it, so the
    // destructors have run when the log is checked.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_TRUE(log.empty());
}

TEST_F(NodeTest, NodesMadeBeforeTheScriptEngineSendNoEvents) {
    CCNode* before = CCNode::create();
    auto* engine = RecordingScriptEngine::install();
    CCNode* after = CCNode::create();
    before->onEnter();
    after->onEnter();
    EXPECT_EQ(before->getScriptType(), kScriptTypeNone);
    // One event, from the second node: whether a node reports to scripts is settled when it is
    // constructed, not when it enters.
    EXPECT_EQ(engine->callsStartingWith("nodeEvent").size(), 1u);
    before->onExit();
    after->onExit();
}

TEST_F(NodeTest, RemovingAMissingTagLogsAndScriptMisusesRaise) {
    CCNode* parent = CCNode::create();
    CCNode* child = CCNode::create();
    parent->addChild(child, 0, 3);
    // Outside a script call a missing tag is merely logged, and the other child is left alone.
    std::string out = captureStdout([&] { parent->removeChildByTag(5); });
    EXPECT_EQ(out, "Engine: engine: removeChildByTag(tag = 5): child not found!\n");
    EXPECT_EQ(parent->getChildByTag(3), child);

    CCNode* other = CCNode::create();
    // Within this scope a failed check throws ScriptError, so each misuse can be provoked without
    // ending the process.
    ScriptCallScope scope;
    EXPECT_THROW(parent->getChildByTag(kCCNodeTagInvalid), ScriptError);
    EXPECT_THROW(parent->removeChildByTag(-1), ScriptError);
    // The child already has a parent; adding it elsewhere is refused before either tree changes.
    EXPECT_THROW(other->addChild(child), ScriptError);
    EXPECT_THROW(other->addChild(nullptr), ScriptError);
    EXPECT_THROW(other->runAction(nullptr), ScriptError);
    EXPECT_THROW(other->stopActionByTag(-1), ScriptError);
    EXPECT_THROW(other->schedule(nullptr), ScriptError);
    other->setScaleX(2);
    // One scale can be returned only while x and y agree. After setScaleX(2) they are 2 and 1, so
    // there is no single answer; the rotation below fails for the same reason.
    EXPECT_THROW(other->getScale(), ScriptError);
    other->setRotationY(5);
    EXPECT_THROW(other->getRotation(), ScriptError);
    // The refused child stays where it was.
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(other->getChildrenCount(), 0u);
}

// An action whose step logs; finished when told.
class StepLog : public CCAction {
public:
    explicit StepLog(std::vector<std::string>* log) : m_log(log) {}
    void step(float) override { m_log->push_back("step"); }
    // The action does not finish by itself, so an end to its steps must come from the node pausing
    // or cleaning up.
    bool isDone() override { return false; }

private:
    std::vector<std::string>* m_log;
};

TEST_F(NodeTest, SchedulesAndActionsPauseWithTheNodeAndCleanupStopsThem) {
    auto* node = LogNode::make(&log, "N");
    node->retain(); // the frames empty the pool
    auto* action = new StepLog(&log);
    node->runAction(action);
    // The running action is now held by the action manager alone, so stopping it also destroys it.
    action->release();
    node->schedule(schedule_selector(LogNode::tick));
    // Not running: both start paused.
    frame();
    frame();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(director->getScheduler()->isTargetPaused(node));

    node->onEnter();
    log.clear();
    frame();
    frame();
    // Two frames give two steps but one tick, because a timer's first frame merely starts its
    // clock. In the second frame the action steps before the scheduled call.
    EXPECT_EQ(log, (std::vector<std::string>{"step", "step", "N.tick"}));

    log.clear();
    // Leaving pauses both without removing them: the frame adds nothing, and entering again would
    // resume them.
    node->onExit();
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"N.exit"}));
    // The node is running again, so the silence that follows is the work of cleanup and not of the
    // pause.
    node->onEnter();
    node->cleanup();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    log.clear();
    frame();
    frame();
    EXPECT_TRUE(log.empty());
    // The test's own reference is the last one: the scheduler and the action manager have let go
    // of the node.
    EXPECT_EQ(node->retainCount(), 1u);
    node->onExit();
    node->release();
}

class RecordingComponent : public CCComponent {
public:
    RecordingComponent(std::vector<std::string>* log, const char* name) : m_log(log) { setName(name); }
    // Logging from the destructor shows when the last reference is dropped, not just when the
    // component is taken out.
    ~RecordingComponent() override { m_log->push_back(std::string(getName()) + ".gone"); }
    void onEnter() override { m_log->push_back(std::string(getName()) + ".enter"); }
    void onExit() override { m_log->push_back(std::string(getName()) + ".exit"); }
    void update(float) override { m_log->push_back(std::string(getName()) + ".update"); }

private:
    std::vector<std::string>* m_log;
};

TEST_F(NodeTest, ComponentsAreEnteredExitedAndUpdatedWithTheirNode) {
    CCNode* node = CCNode::create();
    node->retain();
    EXPECT_EQ(node->getComponent("a"), nullptr);
    auto* a = new RecordingComponent(&log, "a");
    auto* b = new RecordingComponent(&log, "b");
    auto* dup = new RecordingComponent(&log, "a");
    auto* unnamed = new RecordingComponent(&log, "");
    EXPECT_TRUE(node->addComponent(a));
    EXPECT_TRUE(node->addComponent(b));
    // Components are kept by name, so a second "a" is refused, as is an empty name. A refused
    // component gets no owner and no reference, and stays with the test until it is released
    // below.
    EXPECT_FALSE(node->addComponent(dup));
    EXPECT_FALSE(node->addComponent(unnamed));
    EXPECT_EQ(a->getOwner(), node);
    EXPECT_EQ(dup->getOwner(), nullptr);
    b->setEnabled(false); // updated all the same
    a->release();
    b->release();

    // Components are updated from the node's own update, so without this the frame would not reach
    // them.
    node->scheduleUpdate();
    node->onEnter();
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "b.enter", "a.update", "b.update"}));

    log.clear();
    EXPECT_TRUE(node->removeComponent("a"));
    EXPECT_FALSE(node->removeComponent("a"));
    EXPECT_TRUE(node->removeComponent(dup)); // not there, but a store exists
    // The test gave up its reference to a earlier, so removal calls its exit and then destroys it.
    EXPECT_EQ(log, (std::vector<std::string>{"a.exit", "a.gone"}));
    EXPECT_TRUE(node->addComponent(dup)); // the name is free again

    log.clear();
    node->removeAllComponents(); // also unschedules the node's update
    frame();
    // The last "a" is dup: it has exited but is not gone, since the test still holds it. No update
    // entry follows, because the frame no longer reaches the node.
    EXPECT_EQ(log, (std::vector<std::string>{"b.exit", "b.gone", "a.exit"}));
    EXPECT_EQ(dup->getOwner(), nullptr);

    CCNode* empty = CCNode::create();
    empty->scheduleUpdate();
    empty->removeAllComponents(); // never had one: not even unscheduled
    // One reference waits in the pool, the other is the scheduler's, which shows that the update
    // is still scheduled.
    EXPECT_EQ(empty->retainCount(), 2u);
    empty->unscheduleUpdate();

    ScriptCallScope scope;
    auto* owned = new RecordingComponent(&log, "o");
    empty->addComponent(owned);
    // A component belongs to one node at a time; the refused second add must leave its first owner
    // in place.
    EXPECT_THROW(node->addComponent(owned), ScriptError);
    EXPECT_EQ(owned->getOwner(), empty);
    owned->release();
    dup->release();
    unnamed->release();
    node->onExit();
    node->release();
}

TEST_F(NodeTest, TheGridIsRetainedReplacedAndReleasedWithTheNode) {
    auto* first = new CCGridBase();
    auto* second = new CCGridBase();
    // Made with new and not autoreleased, so the release further down destroys the node at once
    // and the grid's count can be read straight after.
    CCNode* node = new CCNode();
    node->setGrid(first);
    EXPECT_EQ(node->getGrid(), first);
    // One reference is the test's and one the node's; replacing the grid must drop the node's
    // share of the old one.
    EXPECT_EQ(first->retainCount(), 2u);
    node->setGrid(second);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(second->retainCount(), 2u);
    node->setGrid(second);
    EXPECT_EQ(second->retainCount(), 2u) << "setting the same grid again keeps one reference";
    node->setGrid(nullptr);
    EXPECT_EQ(node->getGrid(), nullptr);
    EXPECT_EQ(second->retainCount(), 1u);
    node->setGrid(second);
    node->release();
    EXPECT_EQ(second->retainCount(), 1u) << "the destructor released the grid";
    first->release();
    second->release();
}

TEST_F(NodeTest, ACameraMultipliesTheLookAtOntoTheStack) {
    CCCamera camera;
    kmMat4 before, after, expected;
    kmGLMatrixMode(KM_GL_MODELVIEW);
    // locate multiplies onto whatever matrix is current, so the stack starts from the identity to
    // leave the camera's part alone in the result.
    kmGLLoadIdentity();
    camera.locate(); // the defaults after restore: the identity
    kmGLGetMatrix(KM_GL_MODELVIEW, &after);
    EXPECT_TRUE(kmMat4IsIdentity(&after));

    camera.setEyeXYZ(0, 0, 1);
    EXPECT_TRUE(camera.isDirty());
    kmGLGetMatrix(KM_GL_MODELVIEW, &before);
    camera.locate();
    kmGLGetMatrix(KM_GL_MODELVIEW, &after);
    kmVec3 eye, centre, up;
    kmVec3Fill(&eye, 0, 0, 1);
    kmVec3Fill(&centre, 0, 0, 0);
    kmVec3Fill(&up, 0, 1, 0);
    // Looking from (0, 0, 1) at the origin with y up turns nothing and moves the world by -1 along
    // z.
    kmMat4LookAt(&expected, &eye, &centre, &up);
    EXPECT_TRUE(kmMat4AreEqual(&after, &expected));
    EXPECT_FALSE(camera.isDirty());
    float x, y, z;
    camera.getEyeXYZ(&x, &y, &z);
    EXPECT_EQ(z, 1.0f);
    camera.restore();
    camera.getEyeXYZ(&x, &y, &z);
    EXPECT_EQ(z, CCCamera::getZEye());
    // The matrix stack is global, so the identity is put back for whatever runs next.
    kmGLLoadIdentity();
}

} // namespace

namespace {

// A node that takes itself out of the tree from one of its handlers.
class SelfRemover : public CCNode {
public:
    explicit SelfRemover(std::vector<std::string>* log, const char* when) : m_log(log), m_when(when) {}
    ~SelfRemover() override { m_log->push_back("gone"); }
    // The base handler runs first, so the node has finished entering before it leaves; the other
    // two handlers follow the same order.
    void onEnter() override {
        CCNode::onEnter();
        maybeLeave("enter");
    }
    void onExit() override {
        CCNode::onExit();
        maybeLeave("exit");
    }
    void cleanup() override {
        CCNode::cleanup();
        maybeLeave("cleanup");
    }

private:
    // The removal may drop the last counted reference, yet the line after it still reads members.
    // That works only if whoever called the handler keeps the node alive until it returns, and
    // this is what the tests check.
    void maybeLeave(const std::string& now) {
        if (now == m_when) {
            removeFromParent();
            m_log->push_back("left in " + now); // still alive here
        }
    }
    std::vector<std::string>* m_log;
    std::string m_when;
};

TEST_F(NodeTest, AChildMayRemoveItselfFromItsOwnHandlers) {
    for (const char* when : {"enter", "exit", "cleanup"}) {
        SCOPED_TRACE(when);
        log.clear();
        auto* parent = new CCNode();
        auto* child = new SelfRemover(&log, when);
        // A sibling behind the leaver shows that the walk copes with a child list that shrinks
        // under it, and that just the one child is removed.
        CCNode* sibling = CCNode::create();
        parent->addChild(child);
        parent->addChild(sibling);
        child->release(); // the parent holds the only reference
        parent->onEnter();
        parent->onExit();
        parent->cleanup();
        // (A cleanup handler runs once more inside its own detach; its second
        // removal is ignored rather than recursing.)
        EXPECT_EQ(log.front(), std::string("left in ") + when);
        // Only the first and last entries are compared, since the cleanup case logs its leaving
        // twice. The destructor's entry must come after both.
        EXPECT_EQ(log.back(), "gone");
        EXPECT_EQ(parent->getChildrenCount(), 1u);
        parent->release();
    }
    // Added to a running parent, it leaves inside addChild's enter call.
    log.clear();
    auto* running = new CCNode();
    running->onEnter();
    auto* child = new SelfRemover(&log, "enter");
    running->addChild(child);
    // The test's reference outlives addChild, so the child is destroyed here, after it has already
    // left its parent.
    child->release();
    EXPECT_EQ(log, (std::vector<std::string>{"left in enter", "gone"}));
    running->onExit();
    running->release();
}

class Remover : public CCComponent {
public:
    Remover(std::vector<std::string>* log, const char* name) : m_log(log) { setName(name); }
    void update(float) override {
        m_log->push_back(std::string(getName()) + ".update");
        // Without a victim the component just logs, so one class plays both the remover and the
        // removed.
        if (victim) {
            getOwner()->removeComponent(victim);
        }
    }
    const char* victim = nullptr;

private:
    std::vector<std::string>* m_log;
};

TEST_F(NodeTest, AComponentMayRemoveOthersDuringTheUpdate) {
    auto* node = new CCNode();
    auto* a = new Remover(&log, "a");
    auto* b = new Remover(&log, "b");
    // The names decide nothing about order: a updates first because it is added first, and so
    // removes b before b has had its turn.
    a->victim = "b";
    node->addComponent(a);
    node->addComponent(b);
    // Now the node holds the only references, so removing b destroys it while the update is still
    // walking the components.
    a->release();
    b->release();
    // Called directly, with no scheduler or running node needed. Even if the walk began with both
    // components in view, b must not be updated after its removal.
    node->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.update"}));
    node->release();
}

} // namespace
