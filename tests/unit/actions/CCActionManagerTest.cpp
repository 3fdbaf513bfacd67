// The action manager's walk: actions that change the manager from inside
// their own step, paused targets, tags, and the log lines.
#include "DirectorTest.h"

#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCSet.h"

#include <functional>

using namespace engine;
using namespace engine::test;

namespace {

// An action that logs step, isDone and stop, runs a hook in step and logs
// its destruction.
class ManagedAction : public CCAction {
public:
    ManagedAction(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~ManagedAction() override { m_log->push_back(m_name + ".gone"); }
    void step(float) override {
        m_log->push_back(m_name + ".step");
        if (onStep) {
            auto hook = onStep;
            hook();
        }
    }
    bool isDone() override {
        m_log->push_back(m_name + ".isDone");
        return done;
    }
    void stop() override {
        m_log->push_back(m_name + ".stop");
        CCAction::stop();
    }
    std::function<void()> onStep;
    bool done = false;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class ActionManagerTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        manager = new CCActionManager();
    }
    void TearDown() override {
        manager->release();
        for (CCNode* n : nodes) {
            n->release();
        }
        DirectorTest::TearDown();
    }
    CCNode* node() {
        auto* n = new CCNode();
        nodes.push_back(n);
        return n;
    }
    // Added to the manager, which then holds the only reference.
    ManagedAction* add(const std::string& name, CCNode* target, bool paused = false) {
        auto* p = new ManagedAction(&log, name);
        manager->addAction(p, target, paused);
        p->release();
        return p;
    }

    CCActionManager* manager = nullptr;
    std::vector<CCNode*> nodes;
    std::vector<std::string> log;
};

TEST_F(ActionManagerTest, AnActionRemovingItselfInStepIsReleasedAfterItNotStopped) {
    CCNode* n = node();
    ManagedAction* a = add("A", n);
    ManagedAction* b = add("B", n);
    a->onStep = [&] { manager->removeAction(a); };
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.step", "A.gone", "B.step", "B.isDone"}));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 1u);
    (void)b;
}

TEST_F(ActionManagerTest, RemovingNeighboursDuringAStep) {
    CCNode* n = node();
    ManagedAction* a = add("A", n);
    ManagedAction* b = add("B", n);
    ManagedAction* c = add("C", n);
    // B removes the one before it (the walk must not skip C) and the one
    // after it is stepped.
    b->onStep = [&] { manager->removeAction(a); };
    manager->update(0.1f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"A.step", "A.isDone", "B.step", "A.gone", "B.isDone", "C.step", "C.isDone"}));
    log.clear();
    // B removes the one after it: not stepped in this pass.
    b->onStep = [&] { manager->removeAction(c); };
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"B.step", "C.gone", "B.isDone"}));
}

TEST_F(ActionManagerTest, TheFirstActionRemovedAtIndexZeroLetsTheNextRun) {
    CCNode* n = node();
    ManagedAction* a = add("A", n);
    add("B", n);
    a->onStep = [&] { manager->removeActionByTag(7, n); };
    a->setTag(7);
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.step", "A.gone", "B.step", "B.isDone"}));
}

TEST_F(ActionManagerTest, RemovingAllOfTheTargetFromAStepEndsItsTurn) {
    CCNode* n = node();
    CCNode* other = node();
    ManagedAction* a = add("A", n);
    add("B", n);
    add("O", other);
    a->onStep = [&] { manager->removeAllActionsFromTarget(n); };
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.step", "B.gone", "A.gone", "O.step", "O.isDone"}));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 0u);
    EXPECT_EQ(n->retainCount(), 1u); // the record let go of its target

    // Emptied and refilled within its turn: the record survives (the walk
    // index is not moved back, so the new action waits for the next pass).
    log.clear();
    ManagedAction* c = add("C", n);
    c->onStep = [&] {
        manager->removeAllActionsFromTarget(n);
        add("D", n);
    };
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"O.step", "O.isDone", "C.step", "C.gone"}));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 1u);
    c = nullptr;
    log.clear();
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"O.step", "O.isDone", "D.step", "D.isDone"}));
}

TEST_F(ActionManagerTest, ActionsAddedDuringUpdateAreStartedAndSteppedInTheSamePass) {
    CCNode* n = node();
    CCNode* fresh = node();
    ManagedAction* a = add("A", n);
    bool once = true;
    a->onStep = [&] {
        if (once) {
            once = false;
            ManagedAction* b = add("B", n);
            EXPECT_EQ(b->getTarget(), n); // started at once
            add("F", fresh);
        }
    };
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.step", "A.isDone", "B.step", "B.isDone", "F.step", "F.isDone"}));
}

TEST_F(ActionManagerTest, FinishedActionsAreStoppedAndRemoved) {
    CCNode* n = node();
    ManagedAction* a = add("A", n);
    a->done = true;
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.step", "A.isDone", "A.stop", "A.gone"}));
    EXPECT_EQ(n->retainCount(), 1u);
}

TEST_F(ActionManagerTest, PausedTargetsTagsAndLogLines) {
    CCNode* n = node();
    CCNode* m = node();
    ManagedAction* a = add("A", n, true);
    add("B", n, false); // the record keeps its paused flag
    a->setTag(3);
    ManagedAction* dupTag = add("A2", n);
    dupTag->setTag(3);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 3u);
    manager->update(0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager->getActionByTag(3, n), a);

    std::string out = captureStdout([&] { EXPECT_EQ(manager->getActionByTag(9, n), nullptr); });
    EXPECT_EQ(out, "Engine: engine : getActionByTag(tag = 9): Action not found\n");
    out = captureStdout([&] { EXPECT_EQ(manager->getActionByTag(9, m), nullptr); });
    EXPECT_EQ(out, "");

    // An action in n's list whose original target is m is not n's to remove.
    a->setOriginalTarget(m);
    manager->removeActionByTag(3, n);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 2u);
    EXPECT_EQ(manager->getActionByTag(3, n), a);
    out = captureStdout([&] { manager->removeAction(a); });
    EXPECT_EQ(out, "Engine: engine: removeAction: Target not found\n");
    a->setOriginalTarget(n);

    // pauseAll then resume what it returned: n, paused before, stays paused.
    add("M", m);
    CCSet* paused = manager->pauseAllRunningActions();
    EXPECT_EQ(paused->count(), 1);
    manager->resumeTargets(paused);
    log.clear();
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"M.step", "M.isDone"}));
    manager->resumeTarget(n);
    log.clear();
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.step", "A.isDone", "B.step", "B.isDone", "M.step", "M.isDone"}));

    ScriptCallScope scope;
    EXPECT_THROW(manager->addAction(a, n, false), ScriptError);
    EXPECT_THROW(manager->getActionByTag(static_cast<unsigned int>(kCCActionTagInvalid), n), ScriptError);
    EXPECT_THROW(manager->addAction(nullptr, n, false), ScriptError);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(n), 2u);
}

TEST_F(ActionManagerTest, AnActionRemovingItsTargetFromTheTreeIsSafe) {
    // The node's only holder is its parent; the action removes it with
    // cleanup from inside its step, which stops the node's actions.
    CCNode* parent = node();
    auto* child = new CCNode();
    parent->addChild(child);
    child->release();
    auto* p = new ManagedAction(&log, "P");
    auto* q = new ManagedAction(&log, "Q");
    p->onStep = [&] { child->removeFromParent(); };
    director->getActionManager()->addAction(p, child, false);
    director->getActionManager()->addAction(q, child, false);
    p->release();
    q->release();
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"P.step", "Q.gone", "P.gone"}));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

} // namespace
