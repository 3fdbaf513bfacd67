// Colour and opacity cascade over small trees: pull from the parent only when
// the parent cascades, push to children only when the node itself does.
#include <gtest/gtest.h>

#include "EngineTest.h"
#include "base_nodes/CCNodeRGBA.h"

using namespace engine;
using namespace engine::test;

namespace {

class NodeRGBATest : public EngineTest {};

TEST_F(NodeRGBATest, OpacityCascadesByTheFlagsOfParentAndNode) {
    CCNodeRGBA* root = CCNodeRGBA::create();
    CCNodeRGBA* child = CCNodeRGBA::create();
    CCNodeRGBA* grandchild = CCNodeRGBA::create();
    CCNode* plain = CCNode::create();
    CCNodeRGBA* underPlain = CCNodeRGBA::create();
    root->addChild(child);
    child->addChild(grandchild);
    root->addChild(plain);
    plain->addChild(underPlain);

    EXPECT_EQ(root->getOpacity(), 255);
    EXPECT_EQ(root->getDisplayedColor().r, 255);
    EXPECT_FALSE(root->isCascadeOpacityEnabled());

    // The flag alone recomputes nothing.
    root->setOpacity(128);
    root->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);

    // A cascading parent pushes to a child without the flag, which keeps the
    // value to itself.
    root->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getOpacity(), 255);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);
    EXPECT_EQ(underPlain->getDisplayedOpacity(), 255) << "a node without colour is skipped";

    // A cascading child pulls the parent's displayed value: 128 x 128 / 255
    // = 64.25, truncated.
    child->setCascadeOpacityEnabled(true);
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);

    // Without the parent's flag the child pulls nothing.
    root->setCascadeOpacityEnabled(false);
    child->setOpacity(200);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 200);
}

TEST_F(NodeRGBATest, ColourCascadesLikeOpacity) {
    CCNodeRGBA* root = CCNodeRGBA::create();
    CCNodeRGBA* child = CCNodeRGBA::create();
    root->addChild(child);

    child->setColor({100, 200, 50});
    root->setCascadeColorEnabled(true);
    root->setColor({128, 255, 0});
    EXPECT_EQ(child->getDisplayedColor().r, 50); // 100 x 128 / 255 = 50.2
    EXPECT_EQ(child->getDisplayedColor().g, 200);
    EXPECT_EQ(child->getDisplayedColor().b, 0);
    EXPECT_EQ(child->getColor().r, 100);

    // Without its own flag, setColor takes the colour as it is.
    child->setColor({10, 20, 30});
    EXPECT_EQ(child->getDisplayedColor().r, 10);
    child->setCascadeColorEnabled(true);
    child->setColor({255, 255, 255});
    EXPECT_EQ(child->getDisplayedColor().r, 128);
    EXPECT_EQ(child->getDisplayedColor().b, 0);
    EXPECT_FALSE(child->isOpacityModifyRGB());
}

} // namespace
