// Spline actions: the spline point, segment indexing at the ends, the
// relative path's reverse, stacking with another mover, and the point array.
#include "EngineTest.h"

#include "actions/CCActionCatmullRom.h"
#include "base_nodes/CCNode.h"
#include "support/Checks.h"

#include <cmath>

using namespace engine;
using namespace engine::test;

namespace {

// Drives spline actions by hand, with startWithTarget and then update at chosen times from 0 to 1,
// and compares the node's position with the control points or with the spline formula itself. No
// scheduler takes part, so each test decides exactly which moments are seen. This helper builds
// the paths in the order given; its callers do not release the array.
CCPointArray* points(std::initializer_list<CCPoint> list) {
    CCPointArray* array = CCPointArray::create(0);
    for (const CCPoint& p : list) {
        array->addControlPoint(p);
    }
    return array;
}

class SplineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The test holds its own reference to the node, which TearDown gives back before the base
        // fixture shuts down.
        node = new CCNode();
    }
    void TearDown() override {
        node->release();
        EngineTest::TearDown();
    }
    CCNode* node = nullptr;
};

TEST_F(SplineTest, SplinePointTable) {
    CCPoint p0(0, 0), p1(10, 0), p2(20, 10), p3(30, 0);
    struct Row {
        float tension, t, x, y;
    };
    // Only p2 has a y other than 0, so y is ten times the weight of p2. Halfway that weight is
    // 0.5625 with tension 0 and 0.53125 with tension 0.5, giving 5.625 and 5.3125. The last two
    // rows show that a segment starts on p1 and ends on p2.
    const Row rows[] = {
        {0, 0.5f, 15, 5.625f}, {0.5f, 0.5f, 15, 5.3125f}, {0.5f, 0.25f, 12.03125f, 1.9140625f},
        {0.5f, 0, 10, 0},      {0.5f, 1, 20, 10},
    };
    for (const Row& r : rows) {
        CCPoint p = ccCardinalSplineAt(p0, p1, p2, p3, r.tension, r.t);
        EXPECT_FLOAT_EQ(p.x, r.x) << r.tension << " " << r.t;
        EXPECT_FLOAT_EQ(p.y, r.y) << r.tension << " " << r.t;
    }
}

TEST_F(SplineTest, PathPassesThroughEveryControlPointAndEndsOnTheLast) {
    CCPointArray* path = points({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 50}});
    auto* action = CCCatmullRomTo::create(1, path);
    node->setPosition(CCPoint(0, 0));
    action->startWithTarget(node);
    // Five points make four segments of 0.25 each, so time 0.25 * i falls on point i. The last
    // point is checked apart, because time 1 lies at the end of the final segment and not at the
    // start of another.
    for (unsigned int i = 0; i < 4; ++i) {
        action->update(0.25f * static_cast<float>(i));
        CCPoint want = path->getControlPointAtIndex(i);
        EXPECT_NEAR(node->getPositionX(), want.x, 1e-3f) << i;
        EXPECT_NEAR(node->getPositionY(), want.y, 1e-3f) << i;
    }
    action->update(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 50.0f);

    // Indexing clamps at the top only: index 0 - 1 is the last point.
    CCPointArray* three = points({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_FLOAT_EQ(three->getControlPointAtIndex(5).x, 3.0f);
    // The subtraction wraps to the largest unsigned value, which is then clamped to index 2.
    EXPECT_FLOAT_EQ(three->getControlPointAtIndex(0u - 1u).x, 3.0f);
}

TEST_F(SplineTest, ByReversedPassesBackThroughThePointsToTheStart) {
    CCPointArray* rel = points({{0, 0}, {10, 0}, {10, 10}});
    auto* forward = CCCardinalSplineBy::create(1, rel, 0.5f);
    auto* back = static_cast<CCCardinalSplineBy*>(forward->reverse());
    CCPointArray* r = back->getPoints();
    ASSERT_EQ(r->count(), 3u);
    // Going back from (10, 10), the path first drops to (10, 0) and then returns to (0, 0). As
    // offsets from its own start that makes (0, -10) and (-10, -10).
    EXPECT_FLOAT_EQ(r->getControlPointAtIndex(1).y, -10.0f);
    EXPECT_FLOAT_EQ(r->getControlPointAtIndex(2).x, -10.0f);
    // The first offset is zero but carries a minus sign, a difference that an ordinary comparison
    // with 0 would not show.
    EXPECT_TRUE(std::signbit(r->getControlPointAtIndex(0).x));

    node->setPosition(CCPoint(5, 5));
    forward->startWithTarget(node);
    forward->update(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 15.0f);
    // The reverse takes its origin from where the node stands when it starts, so the forward
    // action must have finished first. From (15, 15) the offset (0, -10) gives (15, 5) halfway,
    // and (-10, -10) gives the start (5, 5).
    back->startWithTarget(node);
    back->update(0.5f);
    EXPECT_NEAR(node->getPositionX(), 15.0f, 1e-4f);
    EXPECT_NEAR(node->getPositionY(), 5.0f, 1e-4f);
    back->update(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 5.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 5.0f);
}

TEST_F(SplineTest, AnotherMoverIsAddedOnlyOnTheFrameItMoves) {
    auto* action = CCCardinalSplineTo::create(1, points({{0, 0}, {100, 0}}), 0);
    node->setPosition(CCPoint(0, 0));
    action->startWithTarget(node);
    action->update(0);
    // This stands in for a second action that shifts the node between two updates of the spline.
    node->setPosition(CCPoint(node->getPositionX() + 5, 0));
    action->update(0.5f);
    CCPoint plain(0, 0);
    CCPoint a(0, 0), b(100, 0);
    // For the first segment the point before index 0 wraps to the last one, b, and the point after
    // the end is clamped to b too. The formula gives 43.75, so the node is expected at 48.75.
    plain = ccCardinalSplineAt(b, a, b, b, 0, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), plain.x + 5);
    action->update(0.6f);
    // Nothing else has moved the node since the last update, so the shift of 5 is gone again: the
    // result is 57.6 and not 62.6.
    EXPECT_FLOAT_EQ(node->getPositionX(), ccCardinalSplineAt(b, a, b, b, 0, 0.6f).x);
}

TEST_F(SplineTest, OnePointStandsOnItAndNoPointsIsRefused) {
    auto* action = CCCardinalSplineTo::create(1, points({{7, 8}}), 0.5f);
    action->startWithTarget(node);
    // With a single point there are no segments to divide the time into, yet the node must stand
    // on that point at any time between the ends.
    action->update(0.3f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 7.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 8.0f);

    ScriptCallScope scope;
    EXPECT_THROW(CCCatmullRomTo::create(1, CCPointArray::create(0)), ScriptError);
    // An empty array answers (0, 0) instead of throwing out of range.
    EXPECT_FLOAT_EQ(CCPointArray::create(0)->getControlPointAtIndex(0).x, 0.0f);
}

TEST_F(SplineTest, ArraysCopyAndReverseIntoNewPointsAndActionCopiesShareThem) {
    CCPointArray* a = points({{1, 2}, {3, 4}});
    auto* copy = static_cast<CCPointArray*>(a->copy());
    EXPECT_EQ(copy->retainCount(), 1u);
    CCPoint z(9, 9);
    copy->replaceControlPoint(z, 0);
    // Changing the copy must leave the source alone, which proves that the points themselves were
    // copied and not just the list.
    EXPECT_FLOAT_EQ(a->getControlPointAtIndex(0).x, 1.0f);
    CCPointArray* rev = a->reverse();
    EXPECT_FLOAT_EQ(rev->getControlPointAtIndex(0).x, 3.0f);
    EXPECT_FLOAT_EQ(a->getControlPointAtIndex(0).x, 1.0f);
    copy->release();

    auto* action = CCCatmullRomBy::create(2, a);
    // The count is taken after the first action already holds the array, so the rise of 1 belongs
    // to the copied action alone.
    const unsigned int before = a->retainCount();
    auto* actionCopy = static_cast<CCCardinalSplineTo*>(action->copy());
    // The copy must keep the most derived class, although it is handled through the base type.
    EXPECT_NE(dynamic_cast<CCCatmullRomBy*>(actionCopy), nullptr);
    EXPECT_EQ(actionCopy->getPoints(), a);
    EXPECT_EQ(a->retainCount(), before + 1);
    actionCopy->release();
}

} // namespace
