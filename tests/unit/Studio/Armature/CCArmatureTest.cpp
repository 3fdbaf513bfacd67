// The armature and its bones: the bone tree built from the armature data
// (parents first, cyclic parents ended), the first pose and the world
// transforms it gives, colour, z order, bounding box and offset, nesting,
// and the armature's lifecycle (init failure, "new_armature", re-init,
// objects made without init).
#include "ArmatureNodeSupport.h"

#include "Studio/Armature/animation/CCTween.h"
#include "Studio/Armature/display/CCDisplayManager.h"
#include "Studio/Armature/utils/CCDataReaderHelper.h"
#include "Studio/Armature/utils/CCTransformHelp.h"
#include "cocoa/CCAutoreleasePool.h"

#include <cmath>

namespace engine::test {
namespace {

using namespace engine::extension;

class ArmatureRenderTest : public ArmatureGLFixture {};

std::vector<std::string> topBoneNames(CCArmature* armature) {
    std::vector<std::string> out;
    for (unsigned int i = 0; i < armature->getTopBoneList()->count(); ++i) {
        out.push_back(static_cast<CCBone*>(armature->getTopBoneList()->objectAtIndex(i))->getName());
    }
    return out;
}

TEST_F(ArmatureRenderTest, TheFixtureByNameGivesTheHandComputedWorldTransforms) {
    CCFileUtils::sharedFileUtils()->setSearchPaths({armatureFixtures() + "plain/"});
    captureStdout([] { CCDataReaderHelper::addDataFromFile("hero_1.0.json"); });
    CCArmature* armature = nullptr;
    captureStdout([&] { armature = CCArmature::create("hero"); });
    ASSERT_NE(armature, nullptr);

    // "arm" is listed before its parent "body": the parent is made first and
    // each bone once.
    EXPECT_EQ(armature->getBoneDic()->count(), 3u);
    EXPECT_EQ(topBoneNames(armature), std::vector<std::string>{"body"});
    CCBone* body = armature->getBone("body");
    CCBone* arm = armature->getBone("arm");
    CCBone* head = armature->getBone("head");
    ASSERT_TRUE(body && arm && head);
    EXPECT_EQ(arm->getParentBone(), body);
    EXPECT_EQ(head->getParentBone(), body);

    // Data version 1.0: the first frame of "walk" plus the bone data, scales
    // less one. arm: frame (1, 2) skew (3, 0) plus bone (5, 10) skew (0.5,
    // -0.5) scale (2, 3); body is at rest, so arm's parent transform is the
    // identity.
    EXPECT_TRUE(transformNear(body->nodeToArmatureTransform(), CCAffineTransformIdentity));
    const double skewX = 3.5, skewY = -0.5;
    EXPECT_TRUE(transformNear(arm->nodeToArmatureTransform(),
                              CCAffineTransformMake(static_cast<float>(2 * std::cos(skewY)),
                                                    static_cast<float>(2 * std::sin(skewY)),
                                                    static_cast<float>(3 * std::sin(skewX)),
                                                    static_cast<float>(3 * std::cos(skewX)), 6, 12)));
    EXPECT_TRUE(transformNear(head->nodeToArmatureTransform(), CCAffineTransformIdentity));
    // The first pose keeps the bone data's z order; a played key frame adds
    // its own (body's first frame has z 4).
    EXPECT_EQ(body->getZOrder(), 1);
    armature->getAnimation()->play("walk");
    EXPECT_EQ(body->getZOrder(), 1 + 4);
    EXPECT_EQ(arm->getZOrder(), 2);
}

TEST_F(ArmatureRenderTest, CreateFailsForAnUnregisteredNameAndMakesNewArmatureWithoutOne) {
    CCArmature* missing = nullptr;
    const std::string out = captureStdout([&] { missing = CCArmature::create("nosuch"); });
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(linesWith(out, "no armature data nosuch"), 1) << out;

    CCArmature* fresh = CCArmature::create();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getName(), "new_armature");
    EXPECT_EQ(fresh->getBoneDic()->count(), 0u);
    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    EXPECT_EQ(manager->getArmatureData("new_armature"), fresh->getArmatureData());
    EXPECT_EQ(manager->getAnimationData("new_armature"), fresh->getAnimation()->getAnimationData());

    // A second one replaces the records under the name; the first keeps its
    // own (read again after the frame's pool let go of everything else).
    fresh->retain();
    CCArmature::create();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(fresh->getArmatureData()->name, "new_armature");
    fresh->addBone(CCBone::create("x"), "");
    EXPECT_NE(fresh->getBone("x"), nullptr);
    fresh->release();
}

// A bone whose parent names no bone of its armature becomes a top bone; the
// file says so in one line as it loads, in either format, and the armatures
// made from it say nothing more.
TEST_F(ArmatureRenderTest, ABoneWhoseParentIsNoBoneIsToldAsTheFileLoads) {
    writeFile("lost.xml", R"(<skeleton><armatures><armature name="a"><b name="hip"/><b name="arm" parent="torso"/>
        <b name="leg" parent="hip"/></armature></armatures></skeleton>)");
    writeFile("lost.json", R"({"armature_data":[{"name":"a","bone_data":[{"name":"hip"},
        {"name":"arm","parent":"torso"},{"name":"leg","parent":"hip"}]}]})");
    for (const char* name : {"lost.xml", "lost.json"}) {
        SCOPED_TRACE(name);
        CCArmatureDataManager::purge();
        CCDataReaderHelper::purge();
        const std::string out = captureStdout([&] { CCDataReaderHelper::addDataFromFile(name); });
        EXPECT_EQ(out, "Engine: Input refused: " + bundle + name +
                           ": the armature \"a\": the bone \"arm\" names the parent \"torso\", which is no bone of the "
                           "armature; it becomes a top bone\n");
        CCArmature* armature = nullptr;
        EXPECT_EQ(captureStdout([&] { armature = CCArmature::create("a"); }), "");
        ASSERT_NE(armature, nullptr);
        EXPECT_EQ(armature->getBone("arm")->getParentBone(), nullptr);
        EXPECT_EQ(armature->getBone("leg")->getParentBone(), armature->getBone("hip"));
    }
}

TEST_F(ArmatureRenderTest, ACyclicParentChainMakesATopBoneAndIsLogged) {
    ArmatureBuilder b("loop");
    b.bone("x", "y");
    b.bone("y", "x");
    b.bone("self", "self");
    CCArmature* armature = nullptr;
    const std::string out = captureStdout([&] { armature = CCArmature::create("loop"); });
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getBoneDic()->count(), 3u);
    // x asks for y, whose parent x is under way: y becomes a top bone, x its
    // child; self cannot parent itself.
    EXPECT_EQ(topBoneNames(armature), (std::vector<std::string>{"y", "self"}));
    EXPECT_EQ(armature->getBone("x")->getParentBone(), armature->getBone("y"));
    EXPECT_EQ(linesWith(out, "cyclic parent"), 2) << out;
    // The export's fault is a refused input, not an assertion.
    EXPECT_EQ(linesWith(out, "Input refused: armature: loop: bone "), 2) << out;
    EXPECT_EQ(linesWith(out, "Assert failed"), 0) << out;
}

TEST_F(ArmatureRenderTest, BoneTreeEditsFollowTheirRules) {
    ArmatureBuilder b("tree");
    b.bone("root");
    b.bone("a", "root");
    b.bone("a1", "a");
    b.bone("a2", "a");
    CCArmature* armature = CCArmature::create("tree");
    ASSERT_NE(armature, nullptr);
    CCBone* rootBone = armature->getBone("root");
    CCBone* a = armature->getBone("a");

    // A bone already present is not added twice.
    rootBone->addChildBone(a);
    EXPECT_EQ(rootBone->getChildren()->count(), 1u);

    // An unknown parent name makes a top bone.
    CCBone* loose = CCBone::create("loose");
    armature->addBone(loose, "nosuch");
    EXPECT_EQ(topBoneNames(armature), (std::vector<std::string>{"root", "loose"}));

    // A bone cannot be moved under its own descendant.
    captureStdout([&] { armature->changeBoneParent(a, "a1"); });
    EXPECT_EQ(a->getParentBone(), nullptr);
    EXPECT_EQ(topBoneNames(armature), (std::vector<std::string>{"root", "loose", "a"}));
    armature->changeBoneParent(a, "root");
    EXPECT_EQ(a->getParentBone(), rootBone);
    EXPECT_EQ(topBoneNames(armature), (std::vector<std::string>{"root", "loose"}));

    // Recursive removal detaches the children and theirs.
    CCBone* a1 = armature->getBone("a1");
    a1->retain();
    armature->removeBone(a, true);
    EXPECT_EQ(armature->getBone("a"), nullptr);
    EXPECT_EQ(a1->getParentBone(), nullptr);
    EXPECT_EQ(rootBone->getChildren()->count(), 0u);
    a1->release();
}

TEST_F(ArmatureRenderTest, UpdateColorMultipliesTheDisplayedColourByTheTweenColour) {
    ArmatureBuilder b("tint");
    b.bone("b");
    CCArmature* armature = CCArmature::create("tint");
    CCBone* bone = armature->getBone("b");
    CCNodeRGBA* shown = CCNodeRGBA::create();
    bone->addDisplay(shown, 0);
    bone->changeDisplayWithIndex(0, false);
    bone->getTweenData()->alpha = 128;
    armature->setColor(ccc3(255, 128, 0));
    EXPECT_EQ(shown->getColor().r, 255);
    EXPECT_EQ(shown->getColor().g, 128);
    EXPECT_EQ(shown->getColor().b, 0);
    EXPECT_EQ(shown->getOpacity(), 128);
}

TEST_F(ArmatureRenderTest, OffsetPointKeepsTheAnchorForAZeroWidthBox) {
    ArmatureBuilder b("flat");
    b.bone("b");
    CCArmature* armature = CCArmature::create("flat");
    armature->setAnchorPoint(CCPoint(0.25f, 0.75f));
    armature->updateOffsetPoint();
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().y, 0.75f);
}

TEST_F(ArmatureRenderTest, AnArmatureShowingItselfStopsAtTheNestingDepth) {
    ArmatureBuilder b("matryoshka");
    ArmatureBuilder::display(b.bone("b"), kCCDisplayArmature, "matryoshka");
    CCArmature* armature = nullptr;
    const std::string out = captureStdout([&] { armature = CCArmature::create("matryoshka"); });
    ASSERT_NE(armature, nullptr);
    int depth = 0;
    for (CCArmature* level = armature; level; ++depth) {
        CCDecorativeDisplay* deco = level->getBone("b")->getDisplayManager()->getDecorativeDisplayByIndex(0);
        level = dynamic_cast<CCArmature*>(deco->getDisplay());
    }
    EXPECT_EQ(depth, CCArmature::kMaxNestingDepth);
    EXPECT_EQ(linesWith(out, "nested"), 1) << out;
}

TEST_F(ArmatureRenderTest, ObjectsMadeWithoutInitAnswerAndDie) {
    // What the script constructors make: the native constructor alone.
    auto* armature = new CCArmature();
    auto* bone = new CCBone();
    auto* tween = new CCTween();
    auto* animation = new CCArmatureAnimation();
    auto* manager = new CCDisplayManager();
    EXPECT_EQ(armature->getBone("x"), nullptr);
    EXPECT_EQ(armature->getAnimation(), nullptr);
    armature->update(0.1f);
    EXPECT_EQ(armature->getBoneAtPoint(0, 0), nullptr);
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    bone->update(0.1f);
    bone->changeDisplayWithIndex(0, false);
    EXPECT_EQ(tween->getAnimation(), nullptr);
    tween->update(0.1f);
    tween->gotoAndPlay(2);
    captureStdout([&] { animation->play("walk"); });
    animation->update(0.1f);
    EXPECT_EQ(animation->getMovementCount(), 0);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), -1);
    captureStdout([&] { manager->removeDisplay(0); });
    for (CCObject* object : std::initializer_list<CCObject*>{armature, bone, tween, animation, manager}) {
        object->release();
    }
}

TEST_F(ArmatureRenderTest, InitAgainRebuildsTheArmature) {
    ArmatureBuilder one("one");
    one.bone("a");
    ArmatureBuilder two("two");
    two.bone("b");
    two.bone("c", "b");
    CCArmature* armature = CCArmature::create("one");
    ASSERT_TRUE(armature->init("two"));
    EXPECT_EQ(armature->getName(), "two");
    EXPECT_EQ(armature->getBone("a"), nullptr);
    EXPECT_EQ(armature->getChildrenCount(), 2u);
    // A failing init leaves the armature as it was.
    captureStdout([&] { EXPECT_FALSE(armature->init("nosuch")); });
    EXPECT_EQ(armature->getName(), "two");
    EXPECT_NE(armature->getBone("c"), nullptr);
}

} // namespace
} // namespace engine::test
