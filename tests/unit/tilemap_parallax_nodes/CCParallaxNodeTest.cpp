// The parallax node: placement at add and at visit by the absolute position,
// a parent's move, an unchanged position that touches nothing, the records
// kept and dropped with their children, and the refused three-argument add.
#include <gtest/gtest.h>

#include "EngineTest.h"
#include "base_nodes/CCNode.h"
#include "tilemap_parallax_nodes/CCParallaxNode.h"
#include "tilemap_parallax_nodes/CCPointObject.h"
#include "unit/effects/GridTestSupport.h"

using namespace engine;
using namespace engine::test;

namespace {

class CCParallaxNodeTest : public EngineTest {};

void expectAt(CCNode* node, float x, float y) {
    EXPECT_FLOAT_EQ(node->getPosition().x, x);
    EXPECT_FLOAT_EQ(node->getPosition().y, y);
}

TEST_F(CCParallaxNodeTest, AChildMovesByItsRatioOfTheAbsolutePositionPlusItsOffset) {
    CCNode* root = CCNode::create();
    CCParallaxNode* parallax = CCParallaxNode::create();
    root->addChild(parallax);
    parallax->setPosition(CCPoint(100, 0));
    CCNode* child = CCNode::create();
    child->setTag(7);
    parallax->addChild(child, 1u, CCPoint(0.5f, 1), CCPoint(10, 20));
    // At add: the node's own position times the ratio plus the offset.
    expectAt(child, 60, 20);
    EXPECT_EQ(child->getTag(), 7);
    EXPECT_EQ(child->getZOrder(), 1);
    root->visit();
    // -100 + 50 + 10: on screen at 60, half-way.
    expectAt(child, -40, 20);

    // The parent moves: the absolute position changes, the node's does not.
    root->setPosition(CCPoint(0, 40));
    root->visit();
    expectAt(child, -40, -40 + 40 + 20);

    // Unchanged: a position set on the child stays.
    child->setPosition(CCPoint(1, 2));
    root->visit();
    expectAt(child, 1, 2);
    // Only positions count: the parent's scale plays no part.
    root->setScale(3);
    root->visit();
    expectAt(child, 1, 2);
}

TEST_F(CCParallaxNodeTest, RecordsGoWithTheirChildrenAndPlainChildrenHaveNone) {
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    CCNode* plain = CCNode::create();
    parallax->addChild(a, 0u, CCPoint(1, 1), CCPoint(0, 0));
    parallax->addChild(b, 0u, CCPoint(0, 0), CCPoint(5, 5));
    parallax->addChild(plain, 0, 3);
    ASSERT_EQ(parallax->getParallaxArray()->num, 2u);
    EXPECT_EQ(static_cast<CCPointObject*>(parallax->getParallaxArray()->items[1])->getChild(), b);

    parallax->setPosition(CCPoint(30, 30));
    plain->setPosition(CCPoint(9, 9));
    parallax->visit();
    expectAt(plain, 9, 9);
    expectAt(b, -25, -25);

    parallax->removeChild(plain, true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 2u);
    a->removeFromParent();
    ASSERT_EQ(parallax->getParallaxArray()->num, 1u);
    EXPECT_EQ(static_cast<CCPointObject*>(parallax->getParallaxArray()->items[0])->getChild(), b);
    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
}

TEST_F(CCParallaxNodeTest, TheThreeArgumentAddIsRefusedAndAddsNothing) {
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCNode* child = CCNode::create();
    EXPECT_TRUE(refused([&] { parallax->addChild(child, 1u, 5); },
                        "ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead"));
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
}

TEST_F(CCParallaxNodeTest, PointObjectsHoldTheirPointsAndNoChildAtFirst) {
    CCPointObject* record = CCPointObject::pointWithCCPoint(CCPoint(0.25f, 2), CCPoint(-3, 4));
    EXPECT_EQ(record->getRatio().x, 0.25f);
    EXPECT_EQ(record->getOffset().y, 4);
    EXPECT_EQ(record->getChild(), nullptr);
}

} // namespace
