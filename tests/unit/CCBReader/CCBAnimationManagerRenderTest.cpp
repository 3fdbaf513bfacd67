// Playing timelines at a fixed step: the sampling of tracks (one and two
// keyframes, a tween, the long way round, instant and never-eased segments),
// the completion order with chains and delegates, callback and sound
// channels, and requests for sequences a document does not have.
#include "CCBTestSupport.h"

#include "CCBReader/CCBSelectorResolver.h"
#include "CCBReader/CCNodeLoader.h"
#include "actions/CCActionInstant.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Numbers.h"
#include "textures/CCTextureCache.h"

#include <clocale>

namespace engine::test {
namespace {

using namespace extension;

// Records completions as "delegate <name>" and "callback"; may start
// another sequence from the delegate.
class CompletionLog : public CCObject, public CCBAnimationManagerDelegate {
public:
    void onSequenceCompleted(const char* name) override {
        log.push_back(std::string("delegate ") + name);
        if (!startFromDelegate.empty() && std::string(name) == startFromDelegateAfter) {
            manager->runAnimationsForSequenceNamed(startFromDelegate.c_str());
            startFromDelegate.clear();
        }
    }
    void completed() { log.push_back("callback"); }
    std::vector<std::string> log;
    CCBAnimationManager* manager = nullptr;
    std::string startFromDelegate, startFromDelegateAfter;
};

// A root that resolves its keyframe callbacks.
class CallbackRoot : public CCNode, public CCBSelectorResolver {
public:
    SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject*, const char*) override { return nullptr; }
    SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject*, const char*) override { return nullptr; }
    SEL_CallFuncN onResolveCCBCCCallFuncSelector(CCObject*, const char* name) override {
        return std::string(name) == "onHalf" ? callfuncN_selector(CallbackRoot::onHalf) : nullptr;
    }
    void onHalf(CCNode*) { ++halves; }
    int halves = 0;
};

class CallbackRootLoader : public CCNodeLoader {
protected:
    CCNode* createCCNode(CCNode*, CCBReader*) override {
        auto* root = new CallbackRoot();
        root->autorelease();
        return root;
    }
};

class CCBAnimationManagerRenderTest : public CCBReaderRenderTest {
protected:
    void TearDown() override {
        if (root != nullptr) {
            // Taken out as a scene's removal does: its actions end with it.
            root->onExit();
            root->cleanup();
            root->release();
        }
        if (log != nullptr) {
            log->release();
        }
        CCBReaderRenderTest::TearDown();
    }
    // Reads the document, keeps its root running, and hands back its manager.
    CCBAnimationManager* load(const ccb::Document& doc, CCBReader* reader = nullptr) {
        root = read(doc, reader);
        EXPECT_NE(root, nullptr);
        root->retain();
        root->onEnter();
        root->onEnterTransitionDidFinish();
        auto* manager = static_cast<CCBAnimationManager*>(root->getUserObject());
        log = new CompletionLog();
        log->manager = manager;
        manager->setDelegate(log);
        manager->setAnimationCompletedCallback(log, callfunc_selector(CompletionLog::completed));
        return manager;
    }
    CCNode* child(unsigned int i) { return static_cast<CCNode*>(root->getChildren()->objectAtIndex(i)); }
    // The pass that gives new actions their first tick (elapsed 0).
    void firstTick() { frame(0); }
    // Steps of a quarter second, exact in floats.
    void quarters(int n) {
        for (int i = 0; i < n; ++i) {
            frame(250000);
        }
    }
    CCNode* root = nullptr;
    CompletionLog* log = nullptr;
};

ccb::Node animatedChild(std::vector<ccb::AnimatedProp> props, std::vector<ccb::Prop> base = {}) {
    ccb::Node node;
    node.animated = {{0, std::move(props)}};
    node.props = std::move(base);
    return node;
}

ccb::Document oneSequence(float duration, std::vector<ccb::Node> children) {
    ccb::Document doc;
    doc.sequences = {{duration, "main", 0, -1}};
    doc.root.children = std::move(children);
    return doc;
}

TEST_F(CCBAnimationManagerRenderTest, TracksSampleAtAFixedStep) {
    ccb::Document doc = oneSequence(
        4, {animatedChild({{"position", 0, {{0, 1, ccb::pair(10, 10)}}}}, {{0, "position", ccb::position(0, 0)}}),
            animatedChild({{"position", 0, {{1, 1, ccb::pair(0, 0)}, {3, 1, ccb::pair(80, 40)}}}},
                          {{0, "position", ccb::position(0, 0)}}),
            animatedChild({{"rotation", 5, {{0, 1, ccb::floatOnly(350)}, {2, 1, ccb::floatOnly(10)}}}}),
            animatedChild({{"opacity", 12, {{0, 0, ccb::byteValue(0)}, {2, 1, ccb::byteValue(200)}}}}),
            animatedChild({{"visible", 9, {{0, 2, ccb::check(true)}, {2, 1, ccb::check(false)}}}})});
    doc.sequences[0].name = "main";
    doc.root.cls = "CCNode";
    // The opacity track needs an RGBA node.
    doc.root.children[3].cls = "CCLayerColor";
    doc.root.children[4].animated[0].second[0].keyframes[0].option = 2;
    CCBAnimationManager* manager = load(doc);
    manager->runAnimationsForSequenceNamed("main");
    firstTick();
    EXPECT_STREQ(manager->getRunningSequenceName(), "main");

    CCNode* single = child(0);
    CCNode* pair = child(1);
    CCNode* turning = child(2);
    auto* fading = static_cast<CCLayerColor*>(child(3));
    CCNode* shown = child(4);
    // A single keyframe is only set.
    EXPECT_TRUE(single->getPosition().equals(CCPoint(10, 10)));
    EXPECT_EQ(single->numberOfRunningActions(), 0u);
    EXPECT_EQ(turning->getRotation(), 350.0f);

    struct Sample {
        int quarters;
        float pairX, rotation;
        unsigned char opacity;
        bool visible;
    } samples[] = {
        {2, 0, 265, 200, true},  // 0.5 s: the pair waits; a quarter of the long way; instant segment at its end
        {4, 0, 180, 200, true},  // 1 s: the pair starts; halfway back through 340 degrees
        {8, 40, 10, 200, false}, // 2 s: halfway along; the switch after 2 s, never eased
        {12, 80, 10, 200, false},
    };
    int at = 0;
    for (const Sample& s : samples) {
        quarters(s.quarters - at);
        at = s.quarters;
        SCOPED_TRACE(testing::Message() << at << " quarters");
        EXPECT_NEAR(pair->getPositionX(), s.pairX, 1e-3);
        EXPECT_NEAR(turning->getRotation(), s.rotation, 1e-3);
        EXPECT_EQ(fading->getOpacity(), s.opacity);
        EXPECT_EQ(shown->isVisible(), s.visible);
    }
    quarters(4);
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "main");
    EXPECT_EQ(log->log, (std::vector<std::string>{"delegate main", "callback"}));
}

TEST_F(CCBAnimationManagerRenderTest, ATweenDelaysTracksAndCompletion) {
    ccb::Document doc =
        oneSequence(1, {animatedChild({{"position", 0, {{0, 1, ccb::pair(40, 0)}, {1, 1, ccb::pair(80, 0)}}}},
                                      {{0, "position", ccb::position(0, 0)}}),
                        animatedChild({{"visible", 9, {{0, 1, ccb::check(false)}}}})});
    CCBAnimationManager* manager = load(doc);
    manager->runAnimationsForSequenceIdTweenDuration(0, 0.5f);
    firstTick();
    CCNode* moving = child(0);
    CCNode* hidden = child(1);
    EXPECT_EQ(moving->getPositionX(), 0.0f); // the first frame is reached over the tween
    quarters(1);
    EXPECT_NEAR(moving->getPositionX(), 20, 1e-3);
    EXPECT_TRUE(hidden->isVisible()); // a switch after the tween
    quarters(1);
    EXPECT_NEAR(moving->getPositionX(), 40, 1e-3);
    EXPECT_FALSE(hidden->isVisible());
    quarters(2);
    EXPECT_NEAR(moving->getPositionX(), 60, 1e-3);
    quarters(1);
    EXPECT_TRUE(log->log.empty()); // 1.25 s: the completion waits 1 + 0.5 s
    quarters(1);
    EXPECT_EQ(log->log, (std::vector<std::string>{"delegate main", "callback"}));
}

ccb::Document threeSequences(int chainA) {
    ccb::Document doc;
    doc.sequences = {{0.5f, "A", 0, chainA}, {0.5f, "B", 1, -1}, {0.5f, "C", 2, -1}};
    return doc;
}

TEST_F(CCBAnimationManagerRenderTest, CompletionOrderWithChainsAndDelegates) {
    {
        SCOPED_TRACE("A, then B before A ends");
        CCBAnimationManager* manager = load(threeSequences(-1));
        manager->runAnimationsForSequenceNamed("A");
        firstTick();
        quarters(1);
        manager->runAnimationsForSequenceNamed("B");
        firstTick();
        quarters(4);
        EXPECT_EQ(log->log, (std::vector<std::string>{"delegate B", "callback"}));
    }
}

TEST_F(CCBAnimationManagerRenderTest, SpriteFrameKeyframesReadUnderTheRootPath) {
    // Without a sheet the file under the root path, covered whole; with one,
    // the sheet under the root path and the frame by its name as written.
    writePng("res/a.png", 8, 4);
    writePng("res/sheet.png", 8, 8);
    writeFile("res/sheet.plist", realisticSheet());
    ccb::Node sprite =
        animatedChild({{"displayFrame",
                        10,
                        {{0, 1, ccb::spriteFrame("", "a.png")}, {1, 1, ccb::spriteFrame("sheet.plist", "hero")}}}});
    sprite.cls = "CCSprite";
    auto* reader = newReader();
    reader->setCCBRootPath("res/");
    CCBAnimationManager* manager = load(oneSequence(2, {sprite}), reader);
    EXPECT_EQ(reader->getLoadedSpriteSheet().count("res/sheet.plist"), 1u);
    manager->runAnimationsForSequenceNamed("main");
    auto* shown = static_cast<CCSprite*>(child(0));
    EXPECT_EQ(shown->getTexture(), CCTextureCache::sharedTextureCache()->addImage("res/a.png"));
    EXPECT_TRUE(shown->getTextureRect().equals(CCRect(0, 0, 8, 4)));
    firstTick();
    quarters(5); // past the second keyframe at 1 s
    CCSpriteFrame* hero = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(shown->isFrameDisplayed(hero));
}

TEST_F(CCBAnimationManagerRenderTest, ASelfChainReportsEveryCompletion) {
    CCBAnimationManager* manager = load(threeSequences(0));
    manager->runAnimationsForSequenceNamed("A");
    firstTick();
    // Each chained start takes its first tick on the next pass.
    quarters(8);
    EXPECT_EQ(log->log,
              (std::vector<std::string>{"delegate A", "callback", "delegate A", "callback", "delegate A", "callback"}));
    EXPECT_STREQ(manager->getRunningSequenceName(), "A");
}

TEST_F(CCBAnimationManagerRenderTest, ADelegateStartingBFromAChainedToC) {
    CCBAnimationManager* manager = load(threeSequences(2));
    log->startFromDelegate = "B";
    log->startFromDelegateAfter = "A";
    manager->runAnimationsForSequenceNamed("A");
    firstTick();
    quarters(2);
    // B started from the delegate, the callback ran, then C replaced B.
    EXPECT_EQ(log->log, (std::vector<std::string>{"delegate A", "callback"}));
    EXPECT_STREQ(manager->getRunningSequenceName(), "C");
    quarters(3); // C's first tick, then its half second
    EXPECT_EQ(log->log, (std::vector<std::string>{"delegate A", "callback", "delegate C", "callback"}));
}

TEST_F(CCBAnimationManagerRenderTest, UnknownSequencesAreIgnoredAndLogged) {
    CCBAnimationManager* manager = load(threeSequences(-1));
    manager->runAnimationsForSequenceNamed("A");
    firstTick();
    std::string out = captureStdout([&] {
        manager->runAnimationsForSequenceNamed("nothing");
        manager->runAnimationsForSequenceIdTweenDuration(7, 0);
    });
    // A name the document lacks is named, with the names it has, before the
    // id line.
    EXPECT_EQ(out, "Engine: CCBReader: no sequence named \"nothing\" (it has: A, B, C)\n"
                   "Engine: CCBReader: no sequence with id -1 to play\n"
                   "Engine: CCBReader: no sequence with id 7 to play\n");
    EXPECT_STREQ(manager->getRunningSequenceName(), "A"); // what ran keeps running
    quarters(2);
    EXPECT_EQ(log->log, (std::vector<std::string>{"delegate A", "callback"}));
}

TEST_F(CCBAnimationManagerRenderTest, CallbackKeyframesReachTheRootOrTheScripts) {
    ccb::Document doc = oneSequence(1, {});
    doc.sequences[0].callbacks = {{0.25f, "onHalf", 1}, {0.5f, "onHalf", 1}, {0.5f, "onUnknown", 1}};
    auto* library = new CCNodeLoaderLibrary();
    auto* loader = new CallbackRootLoader();
    library->registerCCNodeLoader("CCNode", loader);
    loader->release();
    auto* reader = new CCBReader(library);
    reader->autorelease();
    library->release();
    CCBAnimationManager* manager = load(doc, reader);
    manager->runAnimationsForSequenceNamed("main");
    firstTick();
    quarters(1);
    EXPECT_EQ(static_cast<CallbackRoot*>(root)->halves, 1);
    quarters(1);
    EXPECT_EQ(static_cast<CallbackRoot*>(root)->halves, 2);

    // In a script-controlled document only a registered call-function fires.
    root->onExit();
    root->cleanup();
    root->release();
    log->release();
    doc.jsControlled = true;
    manager = load(doc);
    auto* counter = new CompletionLog();
    manager->setCallFunc(CCCallFunc::create(counter, callfunc_selector(CompletionLog::completed)), "1:onHalf");
    manager->runAnimationsForSequenceNamed("main");
    firstTick();
    quarters(2);
    EXPECT_EQ(counter->log, (std::vector<std::string>{"callback", "callback"}));
    counter->release();
}

TEST_F(CCBAnimationManagerRenderTest, SoundKeyframesReadAlikeUnderACommaDecimalLocale) {
    ccb::Document doc = oneSequence(1, {});
    doc.sequences[0].sounds = {{0, "ping.wav", 1.5f, -0.25f, 0.75f}};
    auto texts = [&] {
        auto* reader = newReader();
        EXPECT_NE(read(doc, reader), nullptr);
        auto* seq = static_cast<CCBSequence*>(reader->getAnimationManager()->getSequences()->objectAtIndex(0));
        auto* value = static_cast<CCArray*>(
            static_cast<CCBKeyframe*>(seq->getSoundChannel()->getKeyframes()->objectAtIndex(0))->getValue());
        std::vector<std::string> out;
        for (unsigned int i = 0; i < value->count(); ++i) {
            out.push_back(static_cast<CCString*>(value->objectAtIndex(i))->getCString());
        }
        return out;
    };
    const std::vector<std::string> plain = texts();
    EXPECT_EQ(plain, (std::vector<std::string>{"ping.wav", "1.500000", "-0.250000", "0.750000"}));
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is installed";
    const std::vector<std::string> comma = texts();
    EXPECT_EQ(ccAtof("0.750000"), 0.75);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(comma, plain);
}

TEST_F(CCBAnimationManagerRenderTest, SetSequencesKeepsTheArrayItIsGiven) {
    CCBAnimationManager* manager = load(threeSequences(-1));
    // An autoreleased array, as the scripts hand over: it must outlive the pass.
    CCArray* again = CCArray::create();
    for (unsigned int i = 0; i < manager->getSequences()->count(); ++i) {
        again->addObject(manager->getSequences()->objectAtIndex(i));
    }
    manager->setSequences(again);
    frame(0);
    ASSERT_EQ(manager->getSequences(), again);
    EXPECT_EQ(again->retainCount(), 1u);
    manager->runAnimationsForSequenceNamed("B");
    firstTick();
    quarters(2);
    EXPECT_EQ(log->log, (std::vector<std::string>{"delegate B", "callback"}));
}

} // namespace
} // namespace engine::test
