// Armatures drawn through GL: the frame of a two-skin armature (pixels and
// a golden picture), the batching rules counted in draw calls: skins of
// one texture in one draw, one more per blend change, and two armatures in
// a batch node in one; and armatures nested in bones, one and two deep,
// drawn in a batch node as they are drawn outside one, frame by frame.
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
    // Registers "outer<depth>": a bone "carrier" at (20, 8) showing an
    // armature nested depth deep, whose innermost bone shows a red skin, and
    // a bone "own" at (6, 6) showing a blue one. Every level moves its bone
    // over a looping movement of 10 frames (entered over 1); the carrier's first key frame
    // starts the nested armature's movement, as a game's data does.
    static void registerNested(int depth) {
        const std::string tag = std::to_string(depth);
        std::string shown = "inner" + tag;
        ArmatureBuilder inner(shown);
        ArmatureBuilder::display(inner.bone("i"), kCCDisplaySprite, "red.png");
        CCMovementData* sway = inner.movement("sway", 10, 1, 10, true);
        ArmatureBuilder::frame(sway, "i", 0, 0)->displayIndex = 0;
        ArmatureBuilder::frame(sway, "i", 9, 12)->displayIndex = 0;
        std::string movement = "sway";
        for (int level = 2; level <= depth; ++level) {
            const std::string name = "middle" + tag + "_" + std::to_string(level);
            ArmatureBuilder middle(name);
            ArmatureBuilder::display(middle.bone("m", "", 2, 0), kCCDisplayArmature, shown);
            CCMovementData* rise = middle.movement("rise", 10, 1, 10, true);
            CCFrameData* first = ArmatureBuilder::frame(rise, "m", 0, 0);
            first->displayIndex = 0;
            first->movementName = movement;
            ArmatureBuilder::frame(rise, "m", 9, 0, 8)->displayIndex = 0;
            shown = name;
            movement = "rise";
        }
        ArmatureBuilder outer("outer" + tag);
        ArmatureBuilder::display(outer.bone("carrier", "", 20, 8), kCCDisplayArmature, shown);
        ArmatureBuilder::display(outer.bone("own", "", 6, 6), kCCDisplaySprite, "blue.png");
        CCMovementData* walk = outer.movement("walk", 10, 1, 10, true);
        CCFrameData* first = ArmatureBuilder::frame(walk, "carrier", 0, 0);
        first->displayIndex = 0;
        first->movementName = movement;
        ArmatureBuilder::frame(walk, "carrier", 9, 10, 6)->displayIndex = 0;
        ArmatureBuilder::frame(walk, "own", 0, 0)->displayIndex = 0;
        ArmatureBuilder::frame(walk, "own", 9, 4, 0)->displayIndex = 0;
    }
    // The pixels of one drawing of the tree, on a frame the nested
    // armatures stay inside of.
    static constexpr int kWide = 96;
    static constexpr int kHigh = 64;
    static std::vector<uint8_t> drawingOf(CCNode* node) {
        OffscreenTarget target(kWide, kHigh);
        renderNodeTree(node, target);
        return target.pixels();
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

TEST_F(ArmatureDrawRenderTest, NestedArmaturesDrawInABatchNodeAsTheyDoOutsideOne) {
    // Each frame: the move (if any), then the update, then both drawings.
    struct Step {
        const char* what;
        CCPoint moveTo; // (-1, -1): stays
        bool pause;     // every level's animation stops before this step
    } const steps[] = {
        {"first frame", CCPoint(-1, -1), false},
        {"mid-animation", CCPoint(-1, -1), false},
        {"mid-animation", CCPoint(-1, -1), false},
        {"mid-animation", CCPoint(-1, -1), false},
        {"mid-animation", CCPoint(-1, -1), false},
        {"moved while animating", CCPoint(12, 2), false},
        {"mid-animation after the move", CCPoint(-1, -1), false},
        {"moved while every level stands still", CCPoint(4, 10), true},
        {"standing still", CCPoint(-1, -1), false},
    };
    for (int depth : {1, 2, 3}) {
        SCOPED_TRACE("nested " + std::to_string(depth) + " deep");
        registerNested(depth);
        const std::string name = "outer" + std::to_string(depth);
        CCArmature* alone = CCArmature::create(name.c_str());
        CCArmature* batched = CCArmature::create(name.c_str());
        CCNode* plain = CCNode::create();
        plain->addChild(alone);
        CCBatchNode* batch = CCBatchNode::create();
        batch->addChild(batched);
        for (CCArmature* a : {alone, batched}) {
            a->setPosition(CCPoint(8, 4));
            a->getAnimation()->play("walk");
        }
        std::vector<Ink> redPlaces;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            for (CCArmature* a : {alone, batched}) {
                if (step.pause) {
                    for (CCArmature* level = a; level;) {
                        level->getAnimation()->pause();
                        CCBone* carrier = level->getBone(level == a ? "carrier" : "m");
                        level = carrier ? dynamic_cast<CCArmature*>(carrier->getDisplayRenderNode()) : nullptr;
                    }
                }
                if (step.moveTo.x >= 0) {
                    a->setPosition(step.moveTo);
                }
                a->update(1.0f / 60);
            }
            const std::vector<uint8_t> expected = drawingOf(plain);
            const std::vector<uint8_t> actual = drawingOf(batch);
            EXPECT_TRUE(
                imagesNear(actual, expected, kWide, kHigh, 0, "armature-nested-batch-" + std::to_string(depth)));
            // The red skin of the innermost armature is on screen (not a
            // match of two empty frames).
            redPlaces.push_back(inkOf(expected.data(), kWide, 0, kHigh - 1, 0, 128));
            EXPECT_TRUE(redPlaces.back().any());
        }
        // It moved with the animation between the first frames.
        EXPECT_NE(redPlaces[0].centreX(), redPlaces[4].centreX());
        // Taken out of the batch node, it draws from its own atlases again,
        // in its own space.
        batch->removeChild(batched, true);
        EXPECT_TRUE(imagesNear(drawingOf(batched), drawingOf(plain), kWide, kHigh, 0,
                               "armature-nested-unbatched-" + std::to_string(depth)));
    }
}

} // namespace
} // namespace engine::test
