// The progress timer and its actions: the radial and bar vertex tables, the
// clamped percentage, the geometry the shape setters drop, a rotated
// sprite's swapped texture axes, the lit area of a white sprite against the
// percentage, the draw calls, a timer without a sprite, and the ProgressTo
// and ProgressFromTo cases (also on a node that is no timer).
#include "MiscNodesTestSupport.h"

#include <cmath>

#include "actions/CCActionInterval.h"
#include "actions/CCActionProgressTimer.h"
#include "misc_nodes/CCProgressTimer.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTextureAtlas.h"

using namespace engine;
using namespace engine::test;

namespace {

// With opaque white texels a pixel is bright exactly where the timer's geometry covers it, which
// lets the pixel tests measure area by counting.
CCSprite* whiteSprite(int w, int h) {
    return CCSprite::createWithTexture(textureFromPixels(w, h, [](int, int) { return Pixel{255, 255, 255, 255}; }));
}

// Setting the type can drop the geometry, so the timer comes back without a usable shape until the
// caller sets a percentage.
CCProgressTimer* timerOver(CCSprite* sprite, CCProgressTimerType type) {
    CCProgressTimer* timer = CCProgressTimer::create(sprite);
    timer->setType(type);
    return timer;
}

// The vertex positions, (x, y) pairs.
std::vector<CCPoint> positions(CCProgressTimer* timer) {
    std::vector<CCPoint> out;
    // A timer without geometry has a count of 0 and a null data pointer; the loop then does not
    // touch the pointer and the result is empty.
    for (int i = 0; i < timer->getVertexCount(); ++i) {
        out.emplace_back(timer->getVertexData()[i].vertices.x, timer->getVertexData()[i].vertices.y);
    }
    return out;
}

::testing::AssertionResult samePoints(const std::vector<CCPoint>& actual, const std::vector<CCPoint>& expected) {
    // The sizes are compared first because the loop below indexes both lists with one counter.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " vertices, not " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        // The sweep's end point comes from floating-point geometry, so a thousandth of a unit is
        // allowed in place of exact equality.
        if (std::fabs(actual[i].x - expected[i].x) > 1e-3f || std::fabs(actual[i].y - expected[i].y) > 1e-3f) {
            return ::testing::AssertionFailure() << "vertex " << i << " is (" << actual[i].x << ", " << actual[i].y
                                                 << "), not (" << expected[i].x << ", " << expected[i].y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// --- Geometry -------------------------------------------------------------------

TEST_F(SpecialNodeRenderTest, RadialVerticesFollowTheSweepFromTwelveOClock) {
    // The fan starts with the midpoint and the top middle, then takes the corners the sweep has
    // passed, and ends where the sweep meets the edge. At 25 percent that is the corner (100, 100)
    // and the end (100, 50). At 0 the end falls on the start, a triangle without area; at 100 it
    // comes back there after four corners, seven vertices in all.
    const struct {
        float percent;
        bool reversed;
        std::vector<CCPoint> vertices;
    } cases[] = {
        {0, false, {{50, 50}, {50, 100}, {50, 100}}},
        {25, false, {{50, 50}, {50, 100}, {100, 100}, {100, 50}}},
        {50, false, {{50, 50}, {50, 100}, {100, 100}, {100, 0}, {50, 0}}},
        {100, false, {{50, 50}, {50, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}, {50, 100}}},
        {25, true, {{50, 50}, {50, 100}, {0, 100}, {0, 50}}},
        {50, true, {{50, 50}, {50, 100}, {0, 100}, {0, 0}, {50, 0}}},
    };
    for (const auto& c : cases) {
        CCProgressTimer* timer = timerOver(whiteSprite(100, 100), kCCProgressTimerTypeRadial);
        timer->setReverseDirection(c.reversed);
        // From 0 to 0 changes nothing: go through another value first.
        timer->setPercentage(c.percent == 0 ? 1 : 0.5f);
        timer->setPercentage(c.percent);
        EXPECT_TRUE(samePoints(positions(timer), c.vertices)) << c.percent << (c.reversed ? " reversed" : "");
    }
}

TEST_F(SpecialNodeRenderTest, BarVerticesStayInsideTheSpriteAndGrowByTheRate) {
    // The strip runs top left, bottom left, top right, bottom right. With rate (1, 0) and midpoint
    // x 0, 30 percent is 30 wide and centred on 0, from -15 to 15; moving it by 15 gives 0 to 30.
    // A rate of 0 keeps an axis at full size, so 10 and 90 percent give the same vertices. The
    // reversed bar has eight, two strips on either side of the gap from 25 to 75.
    const struct {
        CCPoint rate, midpoint;
        float percent;
        bool reversed;
        std::vector<CCPoint> vertices;
    } cases[] = {
        // The overflow past x 0 is shifted right.
        {{1, 0}, {0, 0.5f}, 30, false, {{0, 100}, {0, 0}, {30, 100}, {30, 0}}},
        {{0, 0}, {0.5f, 0.5f}, 10, false, {{0, 100}, {0, 0}, {100, 100}, {100, 0}}},
        {{0, 0}, {0.5f, 0.5f}, 90, false, {{0, 100}, {0, 0}, {100, 100}, {100, 0}}},
        {{1, 1}, {0.5f, 0.5f}, 50, false, {{25, 75}, {25, 25}, {75, 75}, {75, 25}}},
        {{1, 0},
         {0.5f, 0.5f},
         50,
         true,
         {{0, 100}, {0, 0}, {25, 100}, {25, 0}, {75, 100}, {75, 0}, {100, 100}, {100, 0}}},
    };
    for (const auto& c : cases) {
        CCProgressTimer* timer = timerOver(whiteSprite(100, 100), kCCProgressTimerTypeBar);
        timer->setBarChangeRate(c.rate);
        timer->setMidpoint(c.midpoint);
        timer->setReverseDirection(c.reversed);
        // The percentage is set last, because that is what builds the vertices after the type and
        // direction setters have dropped them.
        timer->setPercentage(c.percent);
        EXPECT_TRUE(samePoints(positions(timer), c.vertices)) << c.percent << (c.reversed ? " reversed" : "");
    }
}

TEST_F(SpecialNodeRenderTest, PercentagesAreClampedAndTheMidpointKeptInTheUnitSquare) {
    CCProgressTimer* timer = timerOver(whiteSprite(10, 10), kCCProgressTimerTypeBar);
    const std::pair<float, float> percentages[] = {{150, 100}, {-5, 0}, {42.5f, 42.5f}};
    for (const auto& [given, kept] : percentages) {
        timer->setPercentage(given);
        EXPECT_EQ(timer->getPercentage(), kept) << given;
    }
    // The two axes are clamped separately, one at the lower bound and the other at the upper: (-1,
    // 2) becomes (0, 1).
    timer->setMidpoint(CCPoint(-1, 2));
    EXPECT_EQ(timer->getMidpoint().x, 0);
    EXPECT_EQ(timer->getMidpoint().y, 1);
    // The rate is stored as given.
    timer->setBarChangeRate(CCPoint(3, -2));
    EXPECT_EQ(timer->getBarChangeRate().x, 3);
    EXPECT_EQ(timer->getBarChangeRate().y, -2);
}

TEST_F(SpecialNodeRenderTest, ShapeSettersHideTheTimerUntilThePercentageChanges) {
    const std::pair<const char*, std::function<void(CCProgressTimer*)>> setters[] = {
        {"type", [](CCProgressTimer* t) { t->setType(kCCProgressTimerTypeBar); }},
        {"reverse", [](CCProgressTimer* t) { t->setReverseDirection(true); }},
        {"sprite", [](CCProgressTimer* t) { t->setSprite(whiteSprite(20, 20)); }},
    };
    for (const auto& [name, set] : setters) {
        CCProgressTimer* timer = timerOver(whiteSprite(10, 10), kCCProgressTimerTypeRadial);
        // The geometry has to exist before the setter runs, or the empty state checked afterwards
        // would prove nothing.
        timer->setPercentage(40);
        ASSERT_GT(timer->getVertexCount(), 0) << name;
        set(timer);
        EXPECT_EQ(timer->getVertexCount(), 0) << name;
        EXPECT_EQ(timer->getVertexData(), nullptr) << name;
        // The value must differ from the 40 set before, since setting the same percentage again
        // changes nothing and would leave the timer without vertices.
        timer->setPercentage(41);
        EXPECT_GT(timer->getVertexCount(), 0) << name;
    }
    // A new sprite gives the timer its size.
    CCProgressTimer* timer = timerOver(whiteSprite(10, 10), kCCProgressTimerTypeRadial);
    timer->setSprite(whiteSprite(30, 20));
    EXPECT_EQ(timer->getContentSize().width, 30);
    EXPECT_EQ(timer->getContentSize().height, 20);
}

TEST_F(SpecialNodeRenderTest, ARotatedSpriteSwapsTheTextureAxes) {
    // Both sprites use the same texture and rectangle and differ in the rotated flag alone, so a
    // difference in the mapping comes from that flag.
    CCTexture2D* texture = textureFromPixels(64, 64, [](int, int) { return Pixel{255, 255, 255, 255}; });
    auto* upright = new CCSprite();
    upright->initWithTexture(texture, CCRect(0, 0, 32, 16), false);
    upright->autorelease();
    auto* rotated = new CCSprite();
    rotated->initWithTexture(texture, CCRect(0, 0, 32, 16), true);
    rotated->autorelease();
    for (CCSprite* sprite : {upright, rotated}) {
        CCProgressTimer* timer = timerOver(sprite, kCCProgressTimerTypeBar);
        timer->setBarChangeRate(CCPoint(1, 0));
        timer->setMidpoint(CCPoint(0, 0.5f));
        // The bar covers the left half, so its third strip vertex is the top right one, halfway
        // across and at full height.
        timer->setPercentage(50);
        const ccV3F_C4B_T2F_Quad q = sprite->getQuad();
        // Vertex 2 comes from the alpha point (0.5, 1).
        float ax = 0.5f;
        float ay = 1;
        // For the rotated sprite the point (0.5, 1) becomes (1, 0.5): u then takes the top right
        // value and v the middle between the corners, the reverse of the upright case.
        if (sprite->isTextureRectRotated()) {
            std::swap(ax, ay);
        }
        const ccTex2F tc = timer->getVertexData()[2].texCoords;
        // The expected value blends the corners of the sprite's own quad, so the test does not
        // depend on how the sprite lays its rectangle out in the texture.
        EXPECT_FLOAT_EQ(tc.u, q.bl.texCoords.u * (1 - ax) + q.tr.texCoords.u * ax);
        EXPECT_FLOAT_EQ(tc.v, q.bl.texCoords.v * (1 - ay) + q.tr.texCoords.v * ay);
    }
}

// --- Pixels -----------------------------------------------------------------------

TEST_F(SpecialNodeRenderTest, TheLitAreaOfAWhiteSpriteIsThePercentage) {
    struct Case {
        CCProgressTimerType type;
        bool reversed;
        CCPoint rate, midpoint;
        float percent;
        double area; // the share of the sprite that shows
    };
    std::vector<Case> cases;
    // Multiples of an eighth: the sweep then ends on a corner or an edge's
    // middle, where its share of the square is exactly the percentage.
    for (float p : {12.5f, 25.f, 37.5f, 50.f, 62.5f, 87.5f}) {
        cases.push_back({kCCProgressTimerTypeRadial, false, {1, 1}, {0.5f, 0.5f}, p, p / 100});
        cases.push_back({kCCProgressTimerTypeRadial, true, {1, 1}, {0.5f, 0.5f}, p, p / 100});
        cases.push_back({kCCProgressTimerTypeBar, false, {1, 0}, {0, 0.5f}, p, p / 100});
        cases.push_back({kCCProgressTimerTypeBar, false, {0, 1}, {0.5f, 0}, p, p / 100});
        // Both sides grow with the percentage, so the area is its square: at 50 percent a 50 by 50
        // square shows, a quarter of the sprite.
        cases.push_back({kCCProgressTimerTypeBar, false, {1, 1}, {0.5f, 0.5f}, p, (p / 100) * (p / 100)});
        // A reversed bar shows what lies outside the gap, so 12.5 percent leaves 0.875 of the
        // sprite lit.
        cases.push_back({kCCProgressTimerTypeBar, true, {1, 0}, {0.5f, 0.5f}, p, 1 - p / 100});
    }
    // The target has 100 by 100 pixels, so a share of the sprite times 10000 is the expected pixel
    // count.
    OffscreenTarget target(100, 100);
    ASSERT_TRUE(target.complete());
    for (const Case& c : cases) {
        CCProgressTimer* timer = timerOver(whiteSprite(100, 100), c.type);
        timer->setReverseDirection(c.reversed);
        timer->setBarChangeRate(c.rate);
        timer->setMidpoint(c.midpoint);
        timer->setPercentage(c.percent);
        // The timer is placed by its centre, so here the sprite covers the target exactly and no
        // lit pixel is lost outside it.
        timer->setPosition(CCPoint(50, 50));
        const unsigned int drawsBefore = g_uNumberOfDraws;
        renderNodeTree(timer, target);
        // The two halves of a reversed bar are separate strips and cost one draw call apiece; the
        // other shapes take a single one.
        EXPECT_EQ(g_uNumberOfDraws - drawsBefore, c.type == kCCProgressTimerTypeBar && c.reversed ? 2u : 1u);
        int lit = 0;
        const std::vector<uint8_t> px = target.pixels();
        // The bytes come four to a pixel, so a step of 4 reads the red one. A pixel that blending
        // left at half brightness or less is not counted.
        for (size_t i = 0; i < px.size(); i += 4) {
            lit += px[i] > 127;
        }
        // Edge pixels may fall either way: about one per unit of edge length.
        EXPECT_NEAR(lit, c.area * 10000, 150)
            << "type " << c.type << (c.reversed ? " reversed" : "") << " at " << c.percent;
    }
}

TEST_F(SpecialNodeRenderTest, TheSweepRunsClockwiseAndReversedCounterClockwise) {
    OffscreenTarget target(100, 100);
    ASSERT_TRUE(target.complete());
    for (bool reversed : {false, true}) {
        CCProgressTimer* timer = timerOver(whiteSprite(100, 100), kCCProgressTimerTypeRadial);
        timer->setReverseDirection(reversed);
        // A quarter of the sweep fills exactly one quadrant, and the samples below lie in the
        // middle of the four quadrants, far from the edges. Pixel rows count upwards, so y 75 is
        // in the top half.
        timer->setPercentage(25);
        timer->setPosition(CCPoint(50, 50));
        renderNodeTree(timer, target);
        // The top-right quarter, or reversed the top-left one.
        EXPECT_EQ(target.pixel(75, 75).r, reversed ? 0 : 255);
        EXPECT_EQ(target.pixel(25, 75).r, reversed ? 255 : 0);
        EXPECT_EQ(target.pixel(25, 25).r, 0);
        EXPECT_EQ(target.pixel(75, 25).r, 0);
    }
}

TEST_F(SpecialNodeRenderTest, ATimerWithoutASpriteDrawsNothingAndLogsItsColourSetters) {
    CCProgressTimer* timer = CCProgressTimer::create(nullptr);
    ASSERT_NE(timer, nullptr);
    timer->setPercentage(50);
    // The percentage is accepted, but without a sprite there is no size or texture to build
    // vertices from.
    EXPECT_EQ(timer->getVertexCount(), 0);
    OffscreenTarget target(8, 8);
    const unsigned int drawsBefore = g_uNumberOfDraws;
    renderNodeTree(timer, target);
    EXPECT_EQ(g_uNumberOfDraws, drawsBefore);
    // The setters run one at a time in their own capture, so each must log exactly one line by
    // itself.
    for (const auto& set :
         std::vector<std::function<void()>>{[&] { timer->setColor(ccRED); }, [&] { timer->setOpacity(10); }}) {
        std::string out = captureStdout(set);
        EXPECT_NE(out.find("needs a sprite"), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    // The 10 given above was not kept: without a sprite the timer reports full opacity.
    EXPECT_EQ(timer->getOpacity(), 255);
    EXPECT_EQ(timer->getColor().r, 255);
    // Made by new, never initialised: the same.
    auto* bare = new CCProgressTimer();
    bare->setPercentage(30);
    renderNodeTree(bare, target);
    EXPECT_EQ(g_uNumberOfDraws, drawsBefore);
    // This timer came from new and was not autoreleased, so the test gives up its own reference.
    bare->release();
}

TEST_F(SpecialNodeRenderTest, ColourAndOpacityGoToTheSpriteAndItsVertices) {
    CCSprite* sprite = whiteSprite(10, 10);
    CCProgressTimer* timer = timerOver(sprite, kCCProgressTimerTypeBar);
    // The vertices exist before the colour changes, so the loop below checks that vertices already
    // built are updated too.
    timer->setPercentage(50);
    timer->setColor(ccColor3B{10, 20, 30});
    // At full opacity the sprite's vertex colour is the plain colour, which is why a green of 20
    // can be expected in the vertices.
    timer->setOpacity(255);
    EXPECT_EQ(sprite->getColor().g, 20);
    EXPECT_EQ(timer->getColor().b, 30);
    for (int i = 0; i < timer->getVertexCount(); ++i) {
        EXPECT_EQ(timer->getVertexData()[i].colors.r, sprite->getQuad().tl.colors.r);
        EXPECT_EQ(timer->getVertexData()[i].colors.g, 20);
    }
    timer->setOpacity(7);
    EXPECT_EQ(timer->getOpacity(), 7);
    EXPECT_EQ(sprite->getOpacity(), 7);
}

// --- Actions ----------------------------------------------------------------------

TEST_F(SpecialNodeRenderTest, ProgressToStartsFromTheTimerAndFromEmptyWhenFull) {
    // A timer at exactly 100 starts again from 0, so it is halfway to 50 at 25. At 99.5 it is not
    // full and runs down instead: 99.5 - 49.5 / 2 = 74.75. From 30 the middle is 30 + 20 / 2 = 40.
    const struct { float start, atStart, atHalf; } cases[] = {{100, 0, 25}, {99.5f, 99.5f, 74.75f}, {30, 30, 40}};
    for (const auto& c : cases) {
        CCProgressTimer* timer = timerOver(whiteSprite(10, 10), kCCProgressTimerTypeBar);
        timer->setPercentage(c.start);
        CCProgressTo* action = CCProgressTo::create(2, 50);
        // The start value is taken from the timer in startWithTarget, so the percentage has to be
        // set before that call. The updates take the share of the action that is done, from 0 to
        // 1, so the duration of 2 plays no part.
        action->startWithTarget(timer);
        action->update(0);
        EXPECT_FLOAT_EQ(timer->getPercentage(), c.atStart) << c.start;
        action->update(0.5f);
        EXPECT_FLOAT_EQ(timer->getPercentage(), c.atHalf) << c.start;
        action->update(1);
        EXPECT_FLOAT_EQ(timer->getPercentage(), 50) << c.start;
    }
}

TEST_F(SpecialNodeRenderTest, ProgressFromToReversesCopiesAndReachesTheTimerClamped) {
    CCProgressTimer* timer = timerOver(whiteSprite(10, 10), kCCProgressTimerTypeBar);
    CCProgressFromTo* forward = CCProgressFromTo::create(1.5f, 0, 100);
    // The reverse is a separate action with the two ends exchanged and the same duration, here
    // running from 100 down to 0.
    auto* backward = dynamic_cast<CCProgressFromTo*>(forward->reverse());
    ASSERT_NE(backward, nullptr);
    EXPECT_FLOAT_EQ(backward->getDuration(), 1.5f);
    backward->startWithTarget(timer);
    backward->update(0);
    EXPECT_EQ(timer->getPercentage(), 100);
    backward->update(1);
    EXPECT_EQ(timer->getPercentage(), 0);
    // The action reversed is unchanged.
    forward->startWithTarget(timer);
    forward->update(0.25f);
    EXPECT_EQ(timer->getPercentage(), 25);

    // The action itself runs from -50 to 200; the timer's setter brings the values into range, so
    // the ends show as 0 and 100.
    CCProgressFromTo* past = CCProgressFromTo::create(1, -50, 200);
    past->startWithTarget(timer);
    past->update(0);
    EXPECT_EQ(timer->getPercentage(), 0);
    past->update(1);
    EXPECT_EQ(timer->getPercentage(), 100);

    // A copy belongs to the caller and is released below, unlike the actions from create and
    // reverse, which this test does not release.
    auto* copy = dynamic_cast<CCProgressFromTo*>(forward->copy());
    ASSERT_NE(copy, nullptr);
    copy->startWithTarget(timer);
    // The copy has to carry both ends: halfway from 0 to 100 is 50.
    copy->update(0.5f);
    EXPECT_EQ(timer->getPercentage(), 50);
    copy->release();
    auto* toCopy = dynamic_cast<CCProgressTo*>(CCProgressTo::create(1, 80)->copy());
    ASSERT_NE(toCopy, nullptr);
    timer->setPercentage(0);
    toCopy->startWithTarget(timer);
    toCopy->update(1);
    EXPECT_EQ(timer->getPercentage(), 80);
    toCopy->release();
}

TEST_F(SpecialNodeRenderTest, AProgressActionOnAnotherNodeLogsOnceAndTouchesNothing) {
    CCSprite* notATimer = whiteSprite(10, 10);
    const CCPoint before = notATimer->getPosition();
    std::vector<CCActionInterval*> actions = {CCProgressTo::create(1, 50), CCProgressFromTo::create(1, 0, 100)};
    for (CCActionInterval* action : actions) {
        // The start and both updates share one capture, so the single line is demanded of the
        // whole run and not of one particular call.
        std::string out = captureStdout([&] {
            action->startWithTarget(notATimer);
            action->update(0.5f);
            action->update(1);
        });
        EXPECT_NE(out.find("not a progress timer"), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(notATimer->getPosition().x, before.x);
    }
}

} // namespace
