// What the transitions draw at fixed passes, on a 64 x 64 window from a red
// scene A to a blue scene B at 1/32 s a pass: the colour fade through white
// at half time, the cross-fade between both colours, the wipes and the
// in-out reveal at 50 %, a snapshot that ignores changes to the live scene,
// and a backwards page turn drawing B over A.
#include "TransitionTestSupport.h"

#include "cocoa/CCArray.h"

using namespace engine;
using namespace engine::test;

class TransitionPixelsRenderTest : public TransitionRenderTestBase {
protected:
    void SetUp() override {
        TransitionRenderTestBase::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        a = solidScene(ccc3(255, 0, 0));
        director->runWithScene(a);
        frame();
        b = solidScene(ccc3(0, 0, 255));
    }
    // Replaces the running scene with the transition (none: goes on with the
    // one running) and runs `passes` passes: pass 1 is the
    // switch and pass 2 the actions' first tick, so after pass 2 + n the
    // effect is n / 32 s in (pass 10 is half of 0.5 s).
    void start(CCTransitionScene* t, int passes) {
        if (t) {
            director->replaceScene(t);
        }
        for (int i = 0; i < passes; ++i) {
            frame();
        }
    }
    // The running scene drawn as the frame shows it.
    Pixel at(int x, int y) {
        OffscreenTarget target(64, 64);
        renderNodeTree(director->getRunningScene(), target);
        return target.pixel(x, y);
    }
    CCScene* a = nullptr;
    CCScene* b = nullptr;
};

namespace {

constexpr int kHalfTime = 10;
const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};

} // namespace

TEST_F(TransitionPixelsRenderTest, TheFadeGoesThroughItsColourAtHalfTimeThenShowsB) {
    start(CCTransitionFade::create(0.5f, b, ccc3(255, 255, 255)), 3);
    Pixel early = at(32, 32);
    EXPECT_EQ(early.r, 255) << "A, lightly covered";
    EXPECT_GT(early.g, 0);
    EXPECT_LT(early.g, 100);
    start(nullptr, kHalfTime - 3);
    EXPECT_TRUE(pixelNear(at(32, 32), kWhite, 1));
    EXPECT_TRUE(pixelNear(at(2, 61), kWhite, 1));
    start(nullptr, 4);
    Pixel late = at(32, 32);
    EXPECT_EQ(late.b, 255) << "B, fading in";
    EXPECT_GT(late.r, 60);
    EXPECT_LT(late.r, 200);
    ASSERT_NE(passesUntilRunning(b), -1);
    EXPECT_TRUE(pixelNear(at(32, 32), kBlue, 0));
}

TEST_F(TransitionPixelsRenderTest, TheCrossFadeAtHalfTimeIsBetweenBothColours) {
    start(CCTransitionCrossFade::create(0.5f, b), kHalfTime);
    Pixel p = at(32, 32);
    EXPECT_GT(p.r, 40) << "some of A";
    EXPECT_LT(p.r, 215);
    EXPECT_GT(p.b, 40) << "some of B";
    EXPECT_LT(p.b, 215);
    EXPECT_LT(p.g, 10);
    ASSERT_NE(passesUntilRunning(b), -1);
    EXPECT_TRUE(pixelNear(at(32, 32), kBlue, 0));
}

TEST_F(TransitionPixelsRenderTest, AtHalfTimeTheWipesShowTheirHalfOfAAndTheInOutAHalfSizeRectangleOfB) {
    struct Probe {
        int x, y;
        Pixel expected;
    };
    struct Case {
        const char* name;
        std::function<CCTransitionScene*(CCScene*)> make;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"horizontal: the right half of A",
         [](CCScene* s) { return CCTransitionProgressHorizontal::create(0.5f, s); },
         {{2, 32, kBlue}, {29, 2, kBlue}, {34, 61, kRed}, {61, 32, kRed}}},
        {"vertical: the bottom half of A",
         [](CCScene* s) { return CCTransitionProgressVertical::create(0.5f, s); },
         {{32, 2, kRed}, {2, 29, kRed}, {61, 34, kBlue}, {32, 61, kBlue}}},
        {"in-out: a centred half-size rectangle of B",
         [](CCScene* s) { return CCTransitionProgressInOut::create(0.5f, s); },
         {{32, 32, kBlue}, {18, 18, kBlue}, {45, 45, kBlue}, {13, 32, kRed}, {32, 50, kRed}, {2, 2, kRed}}},
        {"out-in: a centred half-size rectangle of A",
         [](CCScene* s) { return CCTransitionProgressOutIn::create(0.5f, s); },
         {{32, 32, kRed}, {18, 45, kRed}, {13, 32, kBlue}, {61, 61, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScene* from = solidScene(ccc3(255, 0, 0));
        director->replaceScene(from);
        frame();
        CCScene* to = solidScene(ccc3(0, 0, 255));
        start(c.make(to), kHalfTime);
        for (const Probe& p : c.probes) {
            EXPECT_TRUE(pixelNear(at(p.x, p.y), p.expected, 1)) << "at (" << p.x << ", " << p.y << ")";
        }
        ASSERT_NE(passesUntilRunning(to), -1);
    }
}

TEST_F(TransitionPixelsRenderTest, TheSnapshotIgnoresChangesToTheLiveScene) {
    start(CCTransitionProgressHorizontal::create(0.5f, b), 3);
    // A turns green after its snapshot was taken; the wipe still shows red.
    auto* layer = static_cast<CCLayerColor*>(a->getChildren()->objectAtIndex(0));
    layer->setColor(ccc3(0, 255, 0));
    start(nullptr, kHalfTime - 3);
    EXPECT_TRUE(pixelNear(at(61, 32), kRed, 1));
    EXPECT_TRUE(pixelNear(at(2, 32), kBlue, 1));
}

TEST_F(TransitionPixelsRenderTest, ABackwardsPageTurnDrawsBOverAFromItsFirstFrame) {
    // Forwards, A is the page: where it still lies flat, A shows.
    start(CCTransitionPageTurn::create(0.5f, b, false), kHalfTime);
    EXPECT_TRUE(pixelNear(at(4, 32), kRed, 1));
    ASSERT_NE(passesUntilRunning(b), -1);

    CCScene* c = solidScene(ccc3(0, 255, 0));
    start(CCTransitionPageTurn::create(0.5f, c, true), 2);
    // Backwards, the incoming scene is the page, fully turned away at the
    // first tick (which counts no time) and lying over B wherever it has come
    // down from the first tick that does.
    EXPECT_TRUE(pixelNear(at(4, 32), kBlue, 1));
    start(nullptr, 1);
    EXPECT_TRUE(pixelNear(at(4, 32), Pixel{0, 255, 0, 255}, 1));
    EXPECT_TRUE(pixelNear(at(61, 32), kBlue, 1));
    start(nullptr, kHalfTime - 3);
    EXPECT_TRUE(pixelNear(at(4, 32), Pixel{0, 255, 0, 255}, 1));
    ASSERT_NE(passesUntilRunning(c), -1);
}
