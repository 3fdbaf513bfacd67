// The motion streak: capacities and refused fades, the minimum segment, the
// rule for adding the head, ageing and alphas, holding still, tinting and
// reset, the two-point draw rule, a streak without texture, and the
// opacity accessors (script errors in a script call, one log line under a
// fade run by the action manager).
#include "MiscNodesTestSupport.h"

#include <cmath>
#include <limits>

#include "actions/CCActionInterval.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "misc_nodes/CCMotionStreak.h"
#include "textures/CCTextureAtlas.h"

using namespace engine;
using namespace engine::test;

namespace {

// The texture is opaque white, so a drawn streak shows its own tint unchanged by the texels.
CCTexture2D* whiteTexture() {
    return textureFromPixels(4, 4, [](int, int) { return Pixel{255, 255, 255, 255}; });
}

// The three channels differ, so a test that reads back a green of 20 also shows that the channels
// kept their order.
CCMotionStreak* streakOf(float fade, float minSeg, float stroke) {
    return CCMotionStreak::create(fade, minSeg, stroke, ccColor3B{10, 20, 30}, whiteTexture());
}

// Moves the head and runs one update of dt seconds.
void moveTo(CCMotionStreak* streak, float x, float y, float dt = 0) {
    // The position given here becomes the head that the next update looks at; it does not move the
    // node. With the default dt of 0 nothing ages, so a test can add points without changing the
    // alphas of the older ones.
    streak->setPosition(CCPoint(x, y));
    streak->update(dt);
}

TEST_F(SpecialNodeRenderTest, TheCapacityComesFromTheFadeAndRefusedFadesMakeNoStreak) {
    // The capacity is the fade times 60 plus 2, cut to a whole number: 0.5 gives 30 + 2 = 32, and
    // 0.001 gives 0.06 + 2, which is cut to 2.
    const std::pair<float, unsigned int> capacities[] = {{0.5f, 32}, {2, 122}, {1, 62}, {0.001f, 2}};
    for (const auto& [fade, points] : capacities) {
        CCMotionStreak* streak = streakOf(fade, 1, 4);
        ASSERT_NE(streak, nullptr) << fade;
        EXPECT_EQ(streak->getMaxPoints(), points) << fade;
        EXPECT_EQ(streak->getNumberOfPoints(), 0u);
        EXPECT_TRUE(streak->isFastMode());
        EXPECT_FALSE(streak->isStartingPositionInitialized());
    }
    // Zero and negative fades are refused along with values that have no usable point count: NaN,
    // infinity, and 1e30, whose product with 60 is far beyond an unsigned int.
    const float refused[] = {0, -1, std::numeric_limits<float>::quiet_NaN(), 1e30f,
                             std::numeric_limits<float>::infinity()};
    for (float fade : refused) {
        CCMotionStreak* streak = nullptr;
        std::string out = captureStdout([&] { streak = streakOf(fade, 1, 4); });
        EXPECT_EQ(streak, nullptr) << fade;
        // The log has to name the setting, so that whoever reads it knows which limit the fade ran
        // into.
        EXPECT_NE(out.find("motion_streak.max_points"), std::string::npos) << out;
    }
    // The cap is a setting.
    Settings::shared().set("motion_streak.max_points", "100");
    EXPECT_NE(streakOf(1.6f, 1, 4), nullptr); // 98 points
    CCMotionStreak* over = nullptr;
    captureStdout([&] { over = streakOf(1.7f, 1, 4); }); // 104 points
    EXPECT_EQ(over, nullptr);
}

TEST_F(SpecialNodeRenderTest, TheStreakStaysAtTheOriginAndMinusOneSegmentIsAFifthOfTheStroke) {
    CCMotionStreak* streak = streakOf(1, -1, 10);
    // A fifth of the stroke of 10 is 2, and the value is stored squared, hence 4. An explicit
    // segment of 3 is stored as 9.
    EXPECT_EQ(streak->getMinSegSquared(), 4);
    EXPECT_EQ(streakOf(1, 3, 10)->getMinSegSquared(), 9);
    moveTo(streak, 40, 30);
    EXPECT_TRUE(streak->isStartingPositionInitialized());
    // The points are stored in the coordinates given to setPosition, while the node reports the
    // origin. A node that really moved would shift its points a second time when drawn.
    EXPECT_EQ(streak->getPosition().x, 0);
    EXPECT_EQ(streak->getPosition().y, 0);
    EXPECT_EQ(streak->getNumberOfPoints(), 1u);
    EXPECT_EQ(streak->pointAt(0).x, 40);
}

TEST_F(SpecialNodeRenderTest, TheHeadJoinsOnlyFarEnoughFromTheNewestTwoPoints) {
    // A head joins when its squared distance is at least 4 from the newest point and at least 8,
    // twice the stored value, from the second-newest. A refused head leaves the stored points as
    // they were, so the later steps still measure from (0, 0) and (2.7, 2.5).
    CCMotionStreak* streak = streakOf(1, 2, 4); // stored 4
    // Before setPosition the update does nothing.
    streak->update(0.1f);
    EXPECT_EQ(streak->getNumberOfPoints(), 0u);
    const struct {
        float x, y;
        unsigned int points;
    } steps[] = {
        {0, 0, 1},       {1.5f, 0, 1}, // 1.5 from the newest
        {2.7f, 2.5f, 2},               // far enough from the only point
        {2.7f, 0, 2},                  // 2.5 from the newest, but 2.7 (7.29 < 8) from the second-newest
        {3, 0, 3},                     // 9 >= 8 and 6.34 >= 4
    };
    for (const auto& s : steps) {
        moveTo(streak, s.x, s.y);
        EXPECT_EQ(streak->getNumberOfPoints(), s.points) << s.x << "," << s.y;
    }
}

TEST_F(SpecialNodeRenderTest, PointsAgeToTheirAlphaAndTheDeadAreDroppedInOrder) {
    CCMotionStreak* streak = streakOf(1, 1, 4);
    moveTo(streak, 0, 0);
    // The update ages the stored points before it adds the head, so the new point starts at full
    // life although half a second has just passed.
    moveTo(streak, 10, 0, 0.5f);
    // The first point has half its life: alpha 127 on both vertices.
    ASSERT_EQ(streak->getNumberOfPoints(), 2u);
    EXPECT_FLOAT_EQ(streak->stateAt(0), 0.5f);
    // Colours are indexed by vertex, two to a point: 0 and 1 belong to the first point, 2 and 3 to
    // the second. Half of 255 is 127.5, which is cut to 127.
    EXPECT_EQ(streak->colourAt(0).a, 127);
    EXPECT_EQ(streak->colourAt(1).a, 127);
    EXPECT_EQ(streak->colourAt(2).a, 255);
    EXPECT_EQ(streak->colourAt(2).g, 20);
    // This leaves the first point with 0.25 of its life and the second with 0.75, so the next step
    // of 0.3 kills the first one alone.
    moveTo(streak, 20, 0, 0.25f);
    ASSERT_EQ(streak->getNumberOfPoints(), 3u);
    // The oldest dies; the others move down and keep their order.
    moveTo(streak, 30, 0, 0.3f);
    ASSERT_EQ(streak->getNumberOfPoints(), 3u);
    EXPECT_EQ(streak->pointAt(0).x, 10);
    EXPECT_EQ(streak->pointAt(1).x, 20);
    EXPECT_EQ(streak->pointAt(2).x, 30);
    // The survivor's state is about 0.45 after two subtractions, so the expected alpha is worked
    // out from the stored state and not from a rounded literal. It also shows that the colours
    // moved down together with the points.
    EXPECT_EQ(streak->colourAt(0).a, static_cast<GLubyte>(streak->stateAt(0) * 255.0f));
}

TEST_F(SpecialNodeRenderTest, AHeadHeldStillIsReplacedByAFreshPointWhenTheOldOneDies) {
    CCMotionStreak* streak = streakOf(1, 1, 4);
    // The list is empty when this update ages it, so the point added here still has its full life
    // and the 0.25 costs it nothing.
    moveTo(streak, 5, 5, 0.25f);
    for (int i = 0; i < 3; ++i) {
        streak->update(0.25f);
        EXPECT_EQ(streak->getNumberOfPoints(), 1u) << i;
    }
    EXPECT_FLOAT_EQ(streak->stateAt(0), 0.25f);
    // The last quarter of life runs out here. With the list empty there is no distance to test, so
    // the same update adds the unmoved head again with a state of 1.
    streak->update(0.25f);
    ASSERT_EQ(streak->getNumberOfPoints(), 1u);
    EXPECT_EQ(streak->stateAt(0), 1.0f);
    OffscreenTarget target(8, 8);
    // A single point gives no strip, so the draw counter must stand still.
    const unsigned int draws = g_uNumberOfDraws;
    renderNodeTree(streak, target);
    EXPECT_EQ(g_uNumberOfDraws, draws);
}

TEST_F(SpecialNodeRenderTest, TwoPointsDrawOneStripAndAStreakWithoutTextureDrawsNothing) {
    OffscreenTarget target(64, 64);
    ASSERT_TRUE(target.complete());
    CCMotionStreak* streak = streakOf(1, 1, 10);
    moveTo(streak, 2, 32);
    unsigned int draws = g_uNumberOfDraws;
    renderNodeTree(streak, target);
    EXPECT_EQ(g_uNumberOfDraws, draws);
    moveTo(streak, 60, 32);
    draws = g_uNumberOfDraws;
    renderNodeTree(streak, target);
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);
    EXPECT_GT(target.pixel(30, 32).g, 0);
    // This pixel is 18 above the line through y 32, further than the whole stroke of 10, so it has
    // to stay clear.
    EXPECT_EQ(target.pixel(30, 50), (Pixel{0, 0, 0, 0}));

    CCMotionStreak* bare = nullptr;
    std::string out =
        captureStdout([&] { bare = CCMotionStreak::create(1, 1, 10, ccWHITE, static_cast<CCTexture2D*>(nullptr)); });
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // The two points are far enough apart to draw, so the missing texture is what keeps the draw
    // counter still.
    moveTo(bare, 2, 32);
    moveTo(bare, 60, 32);
    draws = g_uNumberOfDraws;
    renderNodeTree(bare, target);
    EXPECT_EQ(g_uNumberOfDraws, draws);
}

TEST_F(SpecialNodeRenderTest, TintKeepsTheAlphasAndResetStartsAgainFromTheHead) {
    CCMotionStreak* streak = streakOf(1, 1, 4);
    moveTo(streak, 0, 0);
    moveTo(streak, 10, 0, 0.5f);
    // The tint rewrites the colour of the vertices already stored, points 0 and 1 here, and leaves
    // the alphas that ageing gave them.
    streak->tintWithColor(ccColor3B{200, 100, 50});
    EXPECT_EQ(streak->colourAt(0).r, 200);
    EXPECT_EQ(streak->colourAt(1).b, 50);
    EXPECT_EQ(streak->colourAt(0).a, 127);
    EXPECT_EQ(streak->colourAt(3).a, 255);
    // Vertex 4 is the first of the third point, so this checks that the tint also holds for points
    // added after it.
    moveTo(streak, 20, 0);
    EXPECT_EQ(streak->colourAt(4).g, 100);

    // The reset drops the points but keeps the head, so an update without a new setPosition starts
    // again at x 20.
    streak->reset();
    EXPECT_EQ(streak->getNumberOfPoints(), 0u);
    streak->update(0);
    ASSERT_EQ(streak->getNumberOfPoints(), 1u);
    EXPECT_EQ(streak->pointAt(0).x, 20);
}

TEST_F(SpecialNodeRenderTest, TheOpacityAccessorsRaiseInAScriptCall) {
    CCMotionStreak* streak = streakOf(1, 1, 4);
    ScriptCallScope scope;
    // The second round shows that the error is raised again and not just the first time.
    for (int i = 0; i < 2; ++i) {
        try {
            streak->setOpacity(10);
            ADD_FAILURE() << "no script error";
        } catch (const ScriptError& e) {
            EXPECT_STREQ(e.what(), "Set opacity no supported");
        }
        try {
            (void)streak->getOpacity();
            ADD_FAILURE() << "no script error";
        } catch (const ScriptError& e) {
            EXPECT_STREQ(e.what(), "Opacity no supported");
        }
    }
}

TEST_F(SpecialNodeRenderTest, AFadeRunByTheActionManagerLogsOnceAndLeavesTheAlphas) {
    CCScene* scene = CCScene::create();
    CCMotionStreak* streak = streakOf(2, 1, 4);
    scene->addChild(streak);
    director->runWithScene(scene);
    // The fade calls the opacity setter on several frames, yet one line may be logged for the
    // whole run. Here no script call is open, so the refusal is a log line instead of an
    // exception.
    streak->runAction(CCSequence::createWithTwoActions(CCDelayTime::create(0.05f), CCFadeTo::create(0.1f, 0)));
    std::string out = captureStdout([&] {
        for (int i = 0; i < 15; ++i) {
            // Steps of 5 are well past the minimum segment of 1, so the streak keeps gaining
            // points while the fade runs.
            streak->setPosition(CCPoint(static_cast<float>(i * 5), 0));
            frame();
        }
    });
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // The first letter is left out so that the text matches both the setter's message, with a
    // small o, and the getter's, with a capital one.
    EXPECT_NE(out.find("pacity no supported"), std::string::npos) << out;
    ASSERT_GT(streak->getNumberOfPoints(), 2u);
    // The newest point is at full life: its alpha is its own, not the fade's.
    EXPECT_EQ(streak->colourAt(streak->getNumberOfPoints() * 2 - 1).a, 255);
    EXPECT_EQ(streak->getOpacity(), 255);
}

} // namespace
