// Documents loaded and never shown: a sequence started on a tree that is in
// no running scene must not keep the tree alive once nobody holds it, and a
// tree that is held and shown later still plays. The nodes are probes that
// count themselves, so each case sees its tree go; LeakSanitizer checks what
// is left when the process ends.
#include "CCBTestSupport.h"

#include "CCBReader/CCNodeLoader.h"
#include "layers_scenes_transitions_nodes/CCScene.h"

namespace engine::test {
namespace {

using namespace extension;

int g_neverShownProbes = 0;

class NeverShownProbe : public CCNode {
public:
    NeverShownProbe() { ++g_neverShownProbes; }
    ~NeverShownProbe() override { --g_neverShownProbes; }
};

class NeverShownProbeLoader : public CCNodeLoader {
protected:
    CCNode* createCCNode(CCNode*, CCBReader*) override {
        auto* probe = new NeverShownProbe();
        probe->init();
        probe->autorelease();
        return probe;
    }
};

// A probe root turning in "spin" (2 s, id 0) with a probe child moving in
// it; autoPlay -1 leaves the start to the caller.
ccb::Document spinningProbes(int autoPlay, bool jsControlled = false) {
    ccb::Document doc;
    doc.jsControlled = jsControlled;
    doc.sequences = {{2, "spin", 0, -1, {{1, "onTurn", 1}}}};
    doc.autoPlay = autoPlay;
    doc.root.cls = "Probe";
    doc.root.animated = {{0, {{"rotation", 5, {{0, 1, ccb::floatOnly(0)}, {2, 1, ccb::floatOnly(90)}}}}}};
    ccb::Node child;
    child.cls = "Probe";
    child.props = {{0, "position", ccb::position(0, 0)}};
    child.animated = {{0, {{"position", 0, {{0, 1, ccb::pair(0, 0)}, {2, 1, ccb::pair(20, 0)}}}}}};
    doc.root.children = {child};
    return doc;
}

class CCBNeverShownTest : public CCBReaderTest {
protected:
    void SetUp() override {
        CCBReaderTest::SetUp();
        g_neverShownProbes = 0;
        library = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
        library->retain();
        auto* loader = new NeverShownProbeLoader();
        library->registerCCNodeLoader("Probe", loader);
        loader->release();
        writeDocument("spin.ccbi", spinningProbes(0));
    }
    void TearDown() override {
        library->release();
        CCBReaderTest::TearDown();
    }
    CCBReader* probeReader() {
        auto* reader = new CCBReader(library);
        reader->autorelease();
        return reader;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame(100000);
        }
    }
    CCNodeLoaderLibrary* library = nullptr;
};

TEST_F(CCBNeverShownTest, AStartedTreeNobodyHoldsIsLetGo) {
    struct Case {
        const char* name;
        std::function<void()> load;
        int probes;
    } cases[] = {
        {"auto-played", [this] { ASSERT_NE(read(spinningProbes(0), probeReader()), nullptr); }, 2},
        {"two documents through one reader",
         [this] {
             CCBReader* reader = probeReader();
             ASSERT_NE(read(spinningProbes(0), reader), nullptr);
             ASSERT_NE(read(spinningProbes(0), reader), nullptr);
         },
         4},
        {"started by the caller with a tween",
         [this] {
             CCBReader* reader = probeReader();
             ASSERT_NE(read(spinningProbes(-1), reader), nullptr);
             EXPECT_EQ(reader->getAnimationManager()->getRunningSequenceName(), nullptr);
             reader->getAnimationManager()->runAnimationsForSequenceNamedTweenDuration("spin", 0.5f);
             EXPECT_STREQ(reader->getAnimationManager()->getRunningSequenceName(), "spin");
         },
         2},
        {"an auto-playing embedding in a script-controlled document",
         [this] {
             ccb::Document outer;
             outer.jsControlled = true;
             outer.root.cls = "Probe";
             ccb::Node placeholder;
             placeholder.cls = "CCBFile";
             placeholder.props = {{23, "ccbFile", ccb::text("spin.ccbi")}};
             outer.root.children = {placeholder};
             CCBReader* reader = probeReader();
             CCNode* rootNode = read(outer, reader);
             ASSERT_NE(rootNode, nullptr);
             EXPECT_EQ(reader->getAnimationManager()->getRunningSequenceName(), nullptr);
             auto* inner = static_cast<CCNode*>(rootNode->getChildren()->objectAtIndex(0));
             EXPECT_STREQ(static_cast<CCBAnimationManager*>(inner->getUserObject())->getRunningSequenceName(), "spin");
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.load();
        EXPECT_EQ(g_neverShownProbes, c.probes);
        frames(4);
        EXPECT_EQ(g_neverShownProbes, 0);
    }
}

TEST_F(CCBNeverShownTest, AHeldTreeWaitsUnshownAndPlaysWhenShown) {
    CCBReader* reader = probeReader();
    CCNode* rootNode = reader->readNodeGraphFromFile("spin", nullptr, CCSize(100, 100));
    ASSERT_NE(rootNode, nullptr);
    rootNode->retain();
    CCBAnimationManager* manager = reader->getAnimationManager();
    manager->retain();
    auto* child = static_cast<CCNode*>(rootNode->getChildren()->objectAtIndex(0));
    frames(5); // half a second out of any scene: nothing moves, nothing is let go
    EXPECT_EQ(g_neverShownProbes, 2);
    EXPECT_STREQ(manager->getRunningSequenceName(), "spin");
    EXPECT_FLOAT_EQ(rootNode->getRotation(), 0);

    CCScene* scene = CCScene::create();
    scene->addChild(rootNode);
    director->runWithScene(scene);
    frame(0);   // the scene enters: the first step comes with the next frame
    frames(11); // one second in: halfway
    EXPECT_NEAR(rootNode->getRotation(), 45, 0.01);
    EXPECT_NEAR(child->getPositionX(), 10, 0.01);
    frames(11);
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "spin");
    EXPECT_FLOAT_EQ(rootNode->getRotation(), 90);
    manager->release();
    rootNode->release();
}

TEST_F(CCBNeverShownTest, AHeldTreeIsLetGoOnceItsHolderLetsGo) {
    CCNode* rootNode = read(spinningProbes(0), probeReader());
    ASSERT_NE(rootNode, nullptr);
    rootNode->retain();
    frames(3);
    EXPECT_EQ(g_neverShownProbes, 2);
    rootNode->release();
    frames(2);
    EXPECT_EQ(g_neverShownProbes, 0);
}

// A script-controlled document whose root is its own outlet or callback
// node: the root holds its manager, whose lists hold the root. The lists
// show the root as before, and the tree goes once nobody holds it.
TEST_F(CCBNeverShownTest, AScriptControlledRootInItsOwnListsIsLetGo) {
    struct Case {
        const char* name;
        int memberTarget;
        std::vector<ccb::Prop> rootProps;
        unsigned outlets;
        unsigned callbacks;
    } cases[] = {
        {"its own outlet", 1, {}, 1, 0},
        {"its own callback node", 0, {{21, "block", ccb::block("onTap", 1)}}, 0, 1},
        {"both, and twice a callback",
         1,
         {{21, "block", ccb::block("onTap", 1)}, {25, "ccControl", ccb::blockControl("onTouch", 1, 64)}},
         1,
         2},
        {"an outlet of the owner", 2, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ccb::Document doc = spinningProbes(-1, true);
        doc.root.memberTarget = c.memberTarget;
        doc.root.memberName = "self";
        doc.root.props = c.rootProps;
        CCBReader* reader = probeReader();
        CCNode* rootNode = nullptr;
        captureStdout([&] { rootNode = read(doc, reader); });
        ASSERT_NE(rootNode, nullptr);
        CCBAnimationManager* manager = reader->getAnimationManager();
        EXPECT_EQ(rootNode->getUserObject(), manager);
        ASSERT_EQ(manager->getDocumentOutletNodes()->count(), c.outlets);
        ASSERT_EQ(manager->getDocumentCallbackNodes()->count(), c.callbacks);
        for (CCArray* list : {manager->getDocumentOutletNodes(), manager->getDocumentCallbackNodes()}) {
            for (unsigned int i = 0; i < list->count(); ++i) {
                EXPECT_EQ(list->objectAtIndex(i), rootNode);
            }
        }
        // Held and played, then let go.
        rootNode->retain();
        manager->runAnimationsForSequenceNamed("spin");
        frames(2);
        EXPECT_EQ(g_neverShownProbes, 2);
        rootNode->release();
        frames(2);
        EXPECT_EQ(g_neverShownProbes, 0);
    }
}

// A script may keep the manager past its tree: the lists then show no entry
// of the freed root, and the manager goes when the script lets go.
TEST_F(CCBNeverShownTest, AManagerKeptPastItsRootListsNoFreedRoot) {
    ccb::Document doc = spinningProbes(-1, true);
    doc.root.memberTarget = 1;
    doc.root.memberName = "self";
    doc.root.props = {{21, "block", ccb::block("onTap", 1)}};
    CCBReader* reader = probeReader();
    CCNode* rootNode = nullptr;
    captureStdout([&] { rootNode = read(doc, reader); });
    ASSERT_NE(rootNode, nullptr);
    CCBAnimationManager* manager = reader->getAnimationManager();
    manager->retain();
    frames(2); // the reader and the tree go
    EXPECT_EQ(g_neverShownProbes, 0);
    EXPECT_EQ(manager->getDocumentOutletNodes()->count(), 0u);
    EXPECT_EQ(manager->getDocumentCallbackNodes()->count(), 0u);
    EXPECT_EQ(manager->getDocumentOutletNames()->count(), 1u) << "the names stay as read";
    manager->release();
}

TEST_F(CCBNeverShownTest, TheDirectorEndingStopsWhatNeverShowed) {
    // One tree nobody holds, loaded in the last frame; one held past the end.
    ASSERT_NE(read(spinningProbes(0), probeReader()), nullptr);
    CCNode* kept = read(spinningProbes(0), probeReader());
    ASSERT_NE(kept, nullptr);
    kept->retain();
    frame();
    director->end();
    director->mainLoop();
    EXPECT_EQ(kept->numberOfRunningActions(), 0u);
    kept->release();
    EXPECT_EQ(g_neverShownProbes, 0);
}

} // namespace
} // namespace engine::test
