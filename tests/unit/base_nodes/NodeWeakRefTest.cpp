// Weak node references: they read the node while it lives and null from
// its destruction on, whichever way they were copied or reassigned.
#include "EngineTest.h"

#include "base_nodes/CCNode.h"
#include "base_nodes/NodeWeakRef.h"

#include <memory>
#include <vector>

using namespace engine;
using namespace engine::test;

namespace {

class NodeWeakRefTest : public EngineTest {};

TEST_F(NodeWeakRefTest, ReferencesReadNullOnceTheNodeIsDestroyed) {
    auto* node = new CCNode();
    auto* other = new CCNode();
    NodeWeakRef<CCNode> first(node);
    NodeWeakRef<CCNode> copied(first);
    NodeWeakRef<CCNode> assigned;
    assigned = first;
    NodeWeakRef<CCNode> moved(other);
    moved.set(node);
    auto later = std::make_unique<NodeWeakRef<CCNode>>(node);
    later.reset(); // a reference that goes first leaves nothing behind

    for (NodeWeakRef<CCNode>* ref : {&first, &copied, &assigned, &moved}) {
        EXPECT_EQ(ref->get(), node);
    }
    node->release();
    for (NodeWeakRef<CCNode>* ref : {&first, &copied, &assigned, &moved}) {
        EXPECT_EQ(ref->get(), nullptr);
    }

    // A reference moved off a node no longer follows it.
    NodeWeakRef<CCNode> onOther(other);
    onOther.set(nullptr);
    EXPECT_EQ(onOther.get(), nullptr);
    NodeWeakRef<CCNode> stays(other);
    other->release();
    EXPECT_EQ(stays.get(), nullptr);
}

TEST_F(NodeWeakRefTest, ADestroyedChildClearsOnlyItsOwnReferences) {
    auto* parent = new CCNode();
    auto* child = new CCNode();
    parent->addChild(child);
    child->release(); // the parent holds it alone
    // The vector's growth copies references, which must follow too.
    std::vector<NodeWeakRef<CCNode>> refs;
    refs.emplace_back(parent);
    refs.emplace_back(child);
    refs.emplace_back(child);
    parent->removeChild(child, true);
    EXPECT_EQ(refs[0].get(), parent);
    EXPECT_EQ(refs[1].get(), nullptr);
    EXPECT_EQ(refs[2].get(), nullptr);
    parent->release();
    EXPECT_EQ(refs[0].get(), nullptr);
}

} // namespace
