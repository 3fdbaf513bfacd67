// The realistic document: drawn at a fixed time to its golden picture, with
// its owner connections; and its script-controlled twin, which leaves every
// connection in the lists the scripts read.
#include "CCBTestSupport.h"

#include "CCBReader/CCBMemberVariableAssigner.h"
#include "CCBReader/CCBSelectorResolver.h"
#include "GUI/CCControlExtension/CCControlButton.h"
#include "sprite_nodes/CCSprite.h"

namespace engine::test {
namespace {

using namespace extension;

// Reads one realistic document in two forms and checks where its connections end up. In the first,
// this owner is passed to the reader, which asks it for selectors and hands it named nodes while
// the tree is built; the test then fires the button, steps the animation by fixed times and
// compares the drawing with a stored picture. In the second, the document is script-controlled and
// has no owner, so names, nodes and events are expected in lists on the reader and the animation
// manager. Both embed the same badge document, which is not script-controlled.
class SceneOwner : public CCObject, public CCBSelectorResolver, public CCBMemberVariableAssigner {
public:
    SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject*, const char*) override { return nullptr; }
    SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject*, const char* name) override {
        return std::string(name) == "onPress" ? cccontrol_selector(SceneOwner::onPress) : nullptr;
    }
    bool onAssignCCBMemberVariable(CCObject*, const char* name, CCNode* node) override {
        outlets.emplace_back(name, node);
        return true;
    }
    void onPress(CCObject*, CCControlEvent) { ++presses; }
    std::vector<std::pair<std::string, CCNode*>> outlets;
    int presses = 0;
};

class CCBRealisticRenderTest : public CCBReaderRenderTest {
protected:
    // The base set-up must run first. Both scene documents are written from the same builder and
    // differ in the script-control flag alone, so a difference between the two tests comes from
    // that flag.
    void SetUp() override {
        CCBReaderRenderTest::SetUp();
        writePng("sheet.png", 8, 8);
        writeFile("sheet.plist", realisticSheet());
        writeDocument("badge.ccbi", badgeDocument(false));
        writeDocument("scene.ccbi", realisticDocument(false));
        writeDocument("twin.ccbi", realisticDocument(true));
    }
    // A null array gives an empty list, so a list that was never created fails the comparison
    // instead of crashing.
    std::vector<std::string> texts(CCArray* array) {
        std::vector<std::string> out;
        for (unsigned int i = 0; array != nullptr && i < array->count(); ++i) {
            out.push_back(static_cast<CCString*>(array->objectAtIndex(i))->getCString());
        }
        return out;
    }
};

TEST_F(CCBRealisticRenderTest, DrawsToItsGoldenWithItsOwnerConnected) {
    auto* owner = new SceneOwner();
    auto* reader = newReader();
    CCNode* rootNode = reader->readNodeGraphFromFile("scene", owner, CCSize(64, 48));
    ASSERT_NE(rootNode, nullptr);
    // Keeps the tree alive across the frames below, which let go of autoreleased objects. The
    // owner's outlets are plain pointers and rely on this too.
    rootNode->retain();
    // The root is not placed in a running scene, so the test makes the enter calls itself; a
    // node's actions stay paused until it has entered.
    rootNode->onEnter();
    rootNode->onEnterTransitionDidFinish();
    CCBAnimationManager* manager = reader->getAnimationManager();
    EXPECT_STREQ(manager->getRunningSequenceName(), "A"); // auto-played
    ASSERT_EQ(owner->outlets.size(), 1u);
    EXPECT_EQ(owner->outlets[0].first, "hero");
    EXPECT_NE(dynamic_cast<CCSprite*>(owner->outlets[0].second), nullptr);
    auto* button = dynamic_cast<CCControlButton*>(static_cast<CCNode*>(rootNode->getChildren()->objectAtIndex(2)));
    ASSERT_NE(button, nullptr);
    // The event bit is 32, the same value the twin's list of control events holds for this button.
    // The press shows that the selector the owner resolved by name was really attached.
    button->sendActionsForControlEvents(1 << 5);
    EXPECT_EQ(owner->presses, 1);

    // An interval action treats its first step as time zero whatever the delta. This empty frame
    // uses up that step, so the two frames of 250000 microseconds add up to the full half second;
    // without it the picture would be taken a quarter second early.
    frame(0);
    for (int i = 0; i < 2; ++i) {
        frame(250000); // half a second into A: the hero halfway, the badge a quarter turned
    }
    // An opaque backdrop: the golden file holds no translucent pixels.
    rootNode->addChild(CCLayerColor::create(ccc4(20, 20, 20, 255), 64, 48), -1);
    // Same size as the root container passed to the reader and as the backdrop, which sits at
    // order -1 so that it is drawn behind the document's nodes.
    OffscreenTarget target(64, 48);
    renderNodeTree(rootNode, target);
    EXPECT_TRUE(
        matchesGolden(target, std::string(VELMO_TEST_FIXTURES) + "/CCBReader/realistic.png", 2, "ccb-realistic"));
    // Mirrors the enter calls, then cleanup drops the running actions, which hold references to
    // their nodes, before the retain above is given back. The owner goes last because the button
    // targets it.
    rootNode->onExit();
    rootNode->cleanup();
    rootNode->release();
    owner->release();
}

TEST_F(CCBRealisticRenderTest, TheScriptControlledTwinFillsTheLists) {
    auto* reader = newReader();
    CCNode* rootNode = reader->readNodeGraphFromFile("twin", nullptr, CCSize(64, 48));
    ASSERT_NE(rootNode, nullptr);
    CCBAnimationManager* manager = reader->getAnimationManager();
    EXPECT_TRUE(reader->isJSControlled());
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr); // the scripts start it
    EXPECT_EQ(manager->getDocumentControllerName(), "SceneController");
    // Children keep the document's order, hero, label, button, badge, and the checks below find
    // them by these indices.
    CCNode* hero = static_cast<CCNode*>(rootNode->getChildren()->objectAtIndex(0));
    CCNode* label = static_cast<CCNode*>(rootNode->getChildren()->objectAtIndex(1));
    CCNode* button = static_cast<CCNode*>(rootNode->getChildren()->objectAtIndex(2));
    CCNode* badge = static_cast<CCNode*>(rootNode->getChildren()->objectAtIndex(3));

    EXPECT_EQ(texts(reader->getOwnerOutletNames()), std::vector<std::string>{"hero"});
    // Names and nodes are parallel lists: the entry at an index in one belongs to the same index
    // in the other. The outlet and callback lists below are read the same way.
    ASSERT_EQ(reader->getOwnerOutletNodes()->count(), 1u);
    EXPECT_EQ(reader->getOwnerOutletNodes()->objectAtIndex(0), hero);
    EXPECT_EQ(texts(manager->getDocumentOutletNames()), std::vector<std::string>{"score"});
    EXPECT_EQ(manager->getDocumentOutletNodes()->objectAtIndex(0), label);
    EXPECT_EQ(texts(reader->getOwnerCallbackNames()), std::vector<std::string>{"onPress"});
    EXPECT_EQ(reader->getOwnerCallbackNodes()->objectAtIndex(0), button);
    EXPECT_EQ(static_cast<CCInteger*>(reader->getOwnerCallbackControlEvents()->objectAtIndex(0))->getValue(), 32);
    // The document's single control callback is aimed at the owner, so the document's own callback
    // list exists but is empty.
    EXPECT_EQ(manager->getDocumentCallbackNames()->count(), 0u);
    EXPECT_EQ(texts(manager->getKeyframeCallbacks()), (std::vector<std::string>{"1:onHalf", "2:onDone"}));

    ASSERT_NE(reader->getNodesWithAnimationManagers(), nullptr);
    // Two entries match the root and the badge, the nodes checked below to carry a manager. An
    // embedded document thus adds its pair to the outer reader's lists.
    ASSERT_EQ(reader->getNodesWithAnimationManagers()->count(), 2u);
    ASSERT_EQ(reader->getAnimationManagersForNodes()->count(), 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        auto* node = static_cast<CCNode*>(reader->getNodesWithAnimationManagers()->objectAtIndex(i));
        EXPECT_EQ(node->getUserObject(), reader->getAnimationManagersForNodes()->objectAtIndex(i));
    }
    // The badge's document is not script-controlled: its sequence plays.
    auto* badgeManager = static_cast<CCBAnimationManager*>(badge->getUserObject());
    // The embedded document has a manager of its own, stored on the badge node, so its sequence
    // can run while the outer one waits for the scripts.
    ASSERT_NE(badgeManager, nullptr);
    EXPECT_STREQ(badgeManager->getRunningSequenceName(), "spin");
    EXPECT_EQ(rootNode->getUserObject(), manager);
}

} // namespace
} // namespace engine::test
