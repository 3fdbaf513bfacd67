// A bone's displays: the switching rules as a table, skin data inherited on
// addDisplay, the ignored indexes, hit tests by display kind, collider
// contours that follow their bone, nested armatures and particle systems
// driven through their bones, and the displays and child bones refused for
// leading back to the bone.
#include "ArmatureRenderSupport.h"

#include "Studio/Armature/display/CCDisplayManager.h"
#include "Studio/Armature/display/CCSkin.h"
#include "Studio/Armature/physics/CCColliderDetector.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "unit/effects/GridTestSupport.h"

namespace engine::test {
namespace {

using namespace engine::extension;

// Each test starts with the armature "solo", whose one bone "b" has two plain nodes as displays 0
// and 1. The pointers below are not retained: the autorelease pool and the owners the objects are
// added to keep them alive for the length of a test.
class DisplayManagerRenderTest : public ArmatureGLFixture {
protected:
    void SetUp() override {
        ArmatureGLFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the bone would be built on a fixture that is not ready.
        if (HasFatalFailure()) {
            return;
        }
        addRedBlueFrames();
        ArmatureBuilder b("solo");
        b.bone("b");
        armature = CCArmature::create("solo");
        bone = armature->getBone("b");
        manager = bone->getDisplayManager();
        first = CCNodeRGBA::create();
        second = CCNodeRGBA::create();
        manager->addDisplay(first, 0);
        manager->addDisplay(second, 1);
    }
    void TearDown() override {
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        ArmatureGLFixture::TearDown();
    }
    CCArmature* armature = nullptr;
    CCBone* bone = nullptr;
    CCDisplayManager* manager = nullptr;
    CCNode* first = nullptr;
    CCNode* second = nullptr;
};

// The rows run in order on one manager, each from the state the row before it left: the force flag
// set in the second row is still on after the unknown name in the third, and hiding with -1 clears
// it.
TEST_F(DisplayManagerRenderTest, SwitchingFollowsItsTable) {
    struct Step {
        const char* what;
        std::function<void()> act;
        int index;
        // Points at the variable, not the node, so that a row which replaces the node is compared
        // with the new one. Null stands for some CCSkin, while the address of none stands for no
        // render node at all.
        CCNode** shown;
        int type;
        bool force;
    };
    CCNode* none = nullptr;
    const Step steps[] = {
        {"show 0", [&] { manager->changeDisplayWithIndex(0, false); }, 0, &first, kCCDisplayNone, false},
        {"same index with force sets the flag only", [&] { manager->changeDisplayWithIndex(0, true); }, 0, &first,
         kCCDisplayNone, true},
        {"a name no entry has", [&] { manager->changeDisplayWithName("nosuch", false); }, 0, &first, kCCDisplayNone,
         true},
        {"-1 hides", [&] { manager->changeDisplayWithIndex(-1, false); }, -1, &none, kCCDisplayNone, false},
        {"-1 again only sets the index", [&] { manager->changeDisplayWithIndex(-1, false); }, -1, &none, kCCDisplayNone,
         false},
        {"an index past the end is ignored", [&] { captureStdout([&] { manager->changeDisplayWithIndex(2, true); }); },
         -1, &none, kCCDisplayNone, false},
        {"show 1", [&] { manager->changeDisplayWithIndex(1, false); }, 1, &second, kCCDisplayNone, false},
        {"replacing the current entry shows the new node at once",
         [&] {
             // The lambda captures by reference and the row holds &second, so this assignment also
             // changes what the row expects. Index 1 is on show at this point, which is why the
             // new node must appear without another switch.
             second = CCNodeRGBA::create();
             manager->addDisplay(second, 1);
         },
         1, &second, kCCDisplayNone, false},
        {"a skin by index past the list is appended",
         [&] { manager->addDisplay(CCSkin::createWithSpriteFrameName("red.png"), 5); }, 1, &second, kCCDisplayNone,
         false},
        {"show the skin", [&] { manager->changeDisplayWithIndex(2, false); }, 2, nullptr, kCCDisplaySprite, false},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(manager->getCurrentDisplayIndex(), s.index) << s.what;
        if (s.shown) {
            EXPECT_EQ(manager->getDisplayRenderNode(), *s.shown) << s.what;
        } else {
            EXPECT_NE(dynamic_cast<CCSkin*>(manager->getDisplayRenderNode()), nullptr) << s.what;
        }
        EXPECT_EQ(manager->getDisplayRenderNodeType(), s.type) << s.what;
        EXPECT_EQ(manager->getForceChangeDisplay(), s.force) << s.what;
    }
    // The replacement at index 1 added no entry, and the skin asked for at index 5 went to index
    // 2, the end of a list of two. That is why the last row shows it with 2, an index that was
    // ignored earlier.
    EXPECT_EQ(manager->getDecorativeDisplayList()->count(), 3u);
    // Only the current display is held as the render node.
    EXPECT_EQ(first->retainCount(), 2u) << "the pool and its list entry";
}

TEST_F(DisplayManagerRenderTest, RemovingOutsideTheListIsIgnoredAndLogged) {
    manager->changeDisplayWithIndex(1, false);
    for (int index : {-1, 2, 9}) {
        const std::string out = captureStdout([&] { manager->removeDisplay(index); });
        EXPECT_EQ(linesWith(out, "outside the display list"), 1) << index << out;
    }
    EXPECT_EQ(manager->getDecorativeDisplayList()->count(), 2u);
    // This is the display on show, so removing it must also hide it: the index falls to -1 and the
    // render node to null, instead of moving on to entry 0.
    manager->removeDisplay(1);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(manager->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(manager->getDecorativeDisplayList()->count(), 1u);
}

TEST_F(DisplayManagerRenderTest, AnAddedSkinTakesTheNearestEarlierSkinData) {
    auto* sprite = CCSpriteDisplayData::create();
    sprite->displayName = "red.png";
    sprite->skinData.x = 7;
    sprite->skinData.y = -3;
    manager->addDisplay(sprite, 0);
    manager->addDisplay(CCNodeRGBA::create(), 1);
    CCSkin* skin = CCSkin::createWithSpriteFrameName("blue.png");
    // Index 5 is past the two entries, so the skin becomes entry 2. The search for skin data goes
    // back from there: entry 1 is a plain node and has none, so entry 0 supplies (7, -3).
    manager->addDisplay(skin, 5);
    EXPECT_FLOAT_EQ(skin->getSkinData().x, 7);
    EXPECT_FLOAT_EQ(skin->getSkinData().y, -3);
    EXPECT_EQ(skin->getBone(), bone);
}

TEST_F(DisplayManagerRenderTest, HitTestsCountSkinsOnly) {
    armature->setPosition(CCPoint(100, 100));
    manager->addDisplay(CCSkin::createWithSpriteFrameName("red.png"), 2);
    manager->addDisplay(CCParticleSystemQuad::createWithTotalParticles(4), 3);
    manager->addDisplay(CCArmature::create(), 4);
    armature->update(0);
    struct Case {
        int display;
        bool hit;
    };
    // Displays 2, 3 and 4 are a skin, a particle system and an empty armature, and 0 is the plain
    // node from SetUp. The armature stands at (100, 100) with its bone at the origin, so the
    // tested point is where each display sits and only the kind decides the result.
    for (const Case& c : {Case{2, true}, Case{3, false}, Case{4, false}, Case{0, false}}) {
        manager->changeDisplayWithIndex(c.display, false);
        armature->update(0);
        EXPECT_EQ(manager->containPoint(100, 100), c.hit) << c.display;
    }
    manager->changeDisplayWithIndex(2, false);
    armature->update(0);
    EXPECT_EQ(armature->getBoneAtPoint(100, 100), bone);
    EXPECT_EQ(armature->getBoneAtPoint(10, 10), nullptr);
}

TEST_F(DisplayManagerRenderTest, ASquareContourFollowsItsBone) {
    auto* texture = CCTextureData::create();
    texture->name = "red";
    auto* contour = CCContourData::create();
    for (CCPoint p : {CCPoint(0, 0), CCPoint(4, 0), CCPoint(4, 4), CCPoint(0, 4)}) {
        contour->addVertex(&p);
    }
    texture->addContourData(contour);
    // The data is filed under "red" while the display is named "red.png", so the contour is found
    // by the name without its extension.
    CCArmatureDataManager::sharedArmatureDataManager()->addTextureData("red", texture);
    auto* data = CCSpriteDisplayData::create();
    data->displayName = "red.png";
    manager->addDisplay(data, 2);
    ASSERT_EQ(bone->getColliderBodyList(), nullptr) << "no detector while another display is shown";
    manager->changeDisplayWithIndex(2, false);
    CCArray* bodies = bone->getColliderBodyList();
    ASSERT_NE(bodies, nullptr);
    ASSERT_EQ(bodies->count(), 1u);
    // The list is fetched once and read again after each update below, which works because the
    // body rewrites its calculated points in place.
    CCArray* vertices = static_cast<ColliderBody*>(bodies->objectAtIndex(0))->getCalculatedVertexList();
    ASSERT_EQ(vertices->count(), 4u);

    auto vertexList = [&] {
        std::string out;
        for (unsigned int i = 0; i < vertices->count(); ++i) {
            auto* v = static_cast<CCContourVertex2*>(vertices->objectAtIndex(i));
            out += (i ? " " : "") + pair(v->x, v->y);
        }
        return out;
    };
    // The texture data's pivot (0, 0) is the skin's anchor: the contour sits
    // on the bone's origin, moved by the bone and the armature.
    struct Case {
        CCPoint armatureAt, boneAt;
        const char* expected;
    };
    // In the last row the corner (4, 4) is moved by the bone's (20, 30) to (24, 34) and by the
    // armature's (100, 50) to (124, 84), so the points are in the space of the armature's parent.
    const Case cases[] = {
        {CCPoint(0, 0), CCPoint(0, 0), "0,0 4,0 4,4 0,4"},
        {CCPoint(0, 0), CCPoint(20, 30), "20,30 24,30 24,34 20,34"},
        {CCPoint(100, 50), CCPoint(20, 30), "120,80 124,80 124,84 120,84"},
    };
    for (const Case& c : cases) {
        armature->setPosition(c.armatureAt);
        // Called for its effect, as the result is dropped: it brings the armature's matrix up to
        // date with the position just set, before update works out the contour.
        armature->nodeToParentTransform();
        bone->setPosition(c.boneAt);
        bone->setTransformDirty(true);
        armature->update(0);
        EXPECT_EQ(vertexList(), c.expected);
    }
}

TEST_F(DisplayManagerRenderTest, NestedArmaturesAndParticlesFollowTheirBones) {
    ArmatureBuilder inner("inner");
    inner.bone("i");
    ArmatureBuilder outer("outer");
    ArmatureBuilder::display(outer.bone("carrier"), kCCDisplayArmature, "inner");
    CCArmature* armature2 = CCArmature::create("outer");
    CCBone* carrier = armature2->getBone("carrier");
    carrier->changeDisplayWithIndex(0, false);
    auto* nested = dynamic_cast<CCArmature*>(carrier->getDisplayRenderNode());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(carrier->getChildArmature(), nested);
    EXPECT_EQ(nested->getParentBone(), carrier);

    CCParticleSystemQuad* particles = CCParticleSystemQuad::createWithTotalParticles(4);
    ArmatureBuilder::display(outer.bone("emitter"), kCCDisplayNone, "");
    CCBone* emitter = CCBone::create("emitter");
    armature2->addBone(emitter, "");
    emitter->addDisplay(particles, 0);
    emitter->changeDisplayWithIndex(0, false);
    // The kind comes from the node passed to addDisplay, not from the bone's data, which was given
    // kCCDisplayNone.
    EXPECT_EQ(emitter->getDisplayRenderNodeType(), kCCDisplayParticle);

    for (CCPoint at : {CCPoint(5, 6), CCPoint(-40, 12)}) {
        carrier->setPosition(at);
        carrier->setTransformDirty(true);
        // One unit off the carrier, so that the two bones cannot be mistaken for each other: with
        // the carrier at (5, 6) the particles must reach (6, 7).
        emitter->setPosition(at + CCPoint(1, 1));
        emitter->setTransformDirty(true);
        armature2->update(1.0f / 60);
        // The inner bone has no offset of its own, so its matrix holds just the carrier's
        // position: the move is passed down to the nested armature's bones.
        const CCAffineTransform t = nested->getBone("i")->nodeToArmatureTransform();
        EXPECT_FLOAT_EQ(t.tx, at.x);
        EXPECT_FLOAT_EQ(t.ty, at.y);
        EXPECT_FLOAT_EQ(particles->getPosition().x, at.x + 1);
        EXPECT_FLOAT_EQ(particles->getPosition().y, at.y + 1);
    }
}

// A display the armature would draw inside itself (its own armature, a node
// that holds it, an armature that shows this one), or a child bone whose
// child bones lead back: one line naming both, and the displays and bones
// stay as they were.
TEST_F(DisplayManagerRenderTest, ADisplayOrChildBoneThatLeadsBackToTheBoneIsRefusedWithOneLine) {
    CCArmature* other = CCArmature::create("solo");
    // Sets up the longer loop: if the fixture's bone showed other, it would lead through other's
    // bone to armature and so back to itself.
    other->getBone("b")->addDisplay(armature, 0);
    CCNode* layer = CCNode::create();
    layer->setTag(3);
    layer->addChild(armature);
    CCBone* upper = CCBone::create("upper");
    CCBone* lower = CCBone::create("lower");
    upper->addChildBone(lower);
    struct Row {
        const char* name;
        std::function<void()> misuse;
        const char* line;
    };
    const Row rows[] = {
        {"its own armature", [&] { bone->addDisplay(armature, 2); },
         "addDisplay: the display CCArmature at (0, 0) leads back to the bone \"b\" CCBone at (0, 0), which would be "
         "drawn inside itself without end; the display is not added"},
        {"the node that holds its armature", [&] { bone->addDisplay(layer, 0); },
         "addDisplay: the display CCNode (tag 3) at (0, 0) leads back to the bone \"b\""},
        {"an armature that shows this one", [&] { bone->addDisplay(other, 1); },
         "addDisplay: the display CCArmature at (0, 0) leads back to the bone \"b\""},
        {"a child bone above it", [&] { lower->addChildBone(upper); },
         "addChildBone: the child bone \"upper\" CCBone at (0, 0) leads back to the bone \"lower\" CCBone at (0, 0), "
         "which would be drawn inside itself without end; the bone is not added"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(refused(row.misuse, row.line));
        EXPECT_EQ(manager->getDecorativeDisplayList()->count(), 2u);
        EXPECT_EQ(lower->getChildren(), nullptr);
    }
    // Two of the refused calls aimed at entries 0 and 1, where a replacement would leave the count
    // at 2, so the entries themselves are compared too.
    EXPECT_EQ(static_cast<CCDecorativeDisplay*>(manager->getDecorativeDisplayList()->objectAtIndex(0))->getDisplay(),
              first);
    EXPECT_EQ(static_cast<CCDecorativeDisplay*>(manager->getDecorativeDisplayList()->objectAtIndex(1))->getDisplay(),
              second);
    // What draws the armature still ends.
    manager->changeDisplayWithIndex(0, false);
    armature->visit();
    // The armature other shows is itself showing the plain node first, so this visit goes down to
    // that node and stops. A loop let in above would recurse here without end.
    other->getBone("b")->changeDisplayWithIndex(0, false);
    other->visit();
    layer->removeChild(armature);
}

} // namespace
} // namespace engine::test
