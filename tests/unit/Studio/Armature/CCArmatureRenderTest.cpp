// Armatures drawn through GL: the frame of a two-skin armature (pixels and
// a golden picture), and the batching rules counted in draw calls: skins of
// one texture in one draw, one more per blend change, and two armatures in
// a batch node in one.
#include "ArmatureRenderSupport.h"

#include "Studio/Armature/display/CCBatchNode.h"
#include "textures/CCTextureAtlas.h"

namespace engine::test {
namespace {

using namespace engine::extension;

class ArmatureDrawRenderTest : public ArmatureGLFixture {
protected:
    void SetUp() override {
        ArmatureGLFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        addRedBlueFrames();
        registerPair();
    }
    void TearDown() override {
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        ArmatureGLFixture::TearDown();
    }
    // The draw calls of one drawing of the tree.
    unsigned int drawsOf(CCNode* node) {
        OffscreenTarget target(64, 32);
        const unsigned int before = g_uNumberOfDraws;
        renderNodeTree(node, target);
        return g_uNumberOfDraws - before;
    }
    CCArmature* pairAt(float x, float y) {
        CCArmature* armature = CCArmature::create("pair");
        armature->getAnimation()->play("still");
        // The offset point and the anchor it sets cancel: the bones stand
        // where the data puts them, from the armature's position.
        armature->setPosition(CCPoint(x, y));
        armature->update(0);
        return armature;
    }
};

TEST_F(ArmatureDrawRenderTest, TheFrameShowsBothSkinsWhereTheirBonesAre) {
    CCArmature* armature = pairAt(0, 0);
    OffscreenTarget target(64, 32);
    renderNodeTree(armature, target);
    EXPECT_TRUE(pixelNear(target.pixel(10, 10), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(pixelNear(target.pixel(30, 10), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(pixelNear(target.pixel(20, 10), {0, 0, 0, 0}, 0));
    EXPECT_TRUE(pixelNear(target.pixel(10, 20), {0, 0, 0, 0}, 0));
    EXPECT_TRUE(matchesGolden(target, armatureFixtures() + "golden/pair.png", 0, "armature-pair"));
}

TEST_F(ArmatureDrawRenderTest, DrawCallsFollowTheBatchingRules) {
    CCArmature* one = pairAt(0, 0);
    // Both skins share the texture: one draw.
    EXPECT_EQ(drawsOf(one), 1u);
    // A blend change on the second bone: that skin is drawn on its own,
    // once; the next frame is one draw again.
    one->getBone("r")->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE});
    EXPECT_EQ(drawsOf(one), 2u);
    EXPECT_FALSE(one->getBone("r")->isBlendDirty());
    EXPECT_EQ(drawsOf(one), 1u);

    // Two armatures in a batch node share the batch node's atlas: one draw.
    CCBatchNode* batch = CCBatchNode::create();
    CCArmature* a = pairAt(0, 0);
    CCArmature* b = pairAt(0, 12);
    batch->addChild(a);
    batch->addChild(b);
    EXPECT_EQ(a->getBatchNode(), batch);
    // The first drawing flushes between them: b had no atlas yet. From
    // then on b continues a's.
    drawsOf(batch);
    EXPECT_EQ(drawsOf(batch), 1u);
    // Taken out again, an armature draws from its own atlas.
    batch->removeChild(b, true);
    EXPECT_EQ(b->getBatchNode(), nullptr);
    EXPECT_EQ(drawsOf(b), 1u);
}

TEST_F(ArmatureDrawRenderTest, ArmaturesInABatchNodeDrawWhereTheyStand) {
    CCBatchNode* batch = CCBatchNode::create();
    batch->addChild(pairAt(0, 0));
    batch->addChild(pairAt(0, 16));
    OffscreenTarget target(64, 32);
    renderNodeTree(batch, target);
    EXPECT_TRUE(pixelNear(target.pixel(10, 10), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(pixelNear(target.pixel(30, 26), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(pixelNear(target.pixel(10, 18), {0, 0, 0, 0}, 0));
}

} // namespace
} // namespace engine::test
