// Points, sizes, rectangles and affine transforms: fuzzy equality, edges that
// count as inside, and the transform algebra.
#include "EngineTest.h"

#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCGeometry.h"

#include <cfloat>
#include <cmath>

using namespace engine;

namespace {

TEST(Geometry, PointArithmeticTable) {
    struct Case {
        const char* what;
        CCPoint got;
        CCPoint want;
    };
    const CCPoint p(3, 4);
    // Two rows worked out: rotate gives (1*3 - 2*4, 1*4 + 2*3) = (-5, 10). For the turn about (1,
    // 1), the point (2, 1) lies at (1, 0) from the pivot, turns to (0, 1), and lands on (1, 2).
    // Normalizing a zero vector gives (1, 0) instead of dividing by zero.
    const Case cases[] = {
        {"sum", p + CCPoint(1, -2), CCPoint(4, 2)},
        {"difference", p - CCPoint(1, -2), CCPoint(2, 6)},
        {"negation", -p, CCPoint(-3, -4)},
        {"scale", p * 2.f, CCPoint(6, 8)},
        {"division", p / 2.f, CCPoint(1.5f, 2)},
        {"perp turns counter-clockwise", CCPoint(1, 0).getPerp(), CCPoint(0, 1)},
        {"normalize", p.normalize(), CCPoint(0.6f, 0.8f)},
        {"normalize of zero", CCPointZero.normalize(), CCPoint(1, 0)},
        {"lerp", CCPoint(0, 0).lerp(CCPoint(10, 20), 0.25f), CCPoint(2.5f, 5)},
        {"rotate is the complex product", CCPoint(1, 2).rotate(CCPoint(3, 4)), CCPoint(-5, 10)},
        {"rotate by a quarter about a pivot", CCPoint(2, 1).rotateByAngle(CCPoint(1, 1), static_cast<float>(M_PI / 2)),
         CCPoint(1, 2)},
        {"forAngle", CCPoint::forAngle(0), CCPoint(1, 0)},
        {"from a size", CCPoint(CCSize(5, 6)), CCPoint(5, 6)},
    };
    for (const Case& c : cases) {
        // Compared with a tolerance, since a float quarter turn and values such as 0.6 are not
        // exact in binary.
        EXPECT_NEAR(c.got.x, c.want.x, 1e-6f) << c.what;
        EXPECT_NEAR(c.got.y, c.want.y, 1e-6f) << c.what;
    }
    EXPECT_FLOAT_EQ(p.getLength(), 5.f);
    EXPECT_FLOAT_EQ(p.getLengthSq(), 25.f);
    EXPECT_FLOAT_EQ(p.dot(CCPoint(-1, 1)), 1.f);
    EXPECT_FLOAT_EQ(CCPoint(0, 1).getAngle(), static_cast<float>(M_PI / 2));
    CCPoint q;
    q.setPoint(7, 8);
    EXPECT_EQ(q.x, 7.f);
    EXPECT_EQ(q.y, 8.f);
}

TEST(Geometry, EqualityIsStrictlyWithinFloatEpsilon) {
    EXPECT_TRUE((CCPoint(0.1f, 0.2f) + CCPoint(0.2f, 0.1f)).equals(CCPoint(0.3f, 0.3f)));
    // FLT_EPSILON is about 1.2e-7, so a gap of 1e-6 already counts as different.
    EXPECT_FALSE(CCPoint(0, 0).equals(CCPoint(1e-6f, 0)));
    // The bound itself is outside: a difference of exactly FLT_EPSILON is unequal, and half of it
    // is equal.
    EXPECT_FALSE(CCPoint(0, 0).equals(CCPoint(0, FLT_EPSILON)));
    EXPECT_TRUE(CCPoint(0, 0).equals(CCPoint(0, FLT_EPSILON / 2)));
    EXPECT_TRUE(CCSize(1, 2).equals(CCSize(1, 2)));
    EXPECT_FALSE(CCSize(1, 2).equals(CCSize(1, 2.001f)));
    EXPECT_TRUE(CCRect(1, 2, 3, 4).equals(CCRect(1, 2, 3, 4)));
    EXPECT_FALSE(CCRect(1, 2, 3, 4).equals(CCRect(1, 2, 3, 4.5f)));
    EXPECT_TRUE(CCRectZero.equals(CCRect()));
    EXPECT_TRUE(CCSizeZero.equals(CCSize()));
}

TEST(Geometry, RectangleContainsAndIntersects) {
    const CCRect r(0, 0, 10, 10);
    struct Case {
        CCPoint p;
        bool inside;
    };
    // Edges and corners belong to the rectangle on the far sides as well as the near ones, so (10,
    // 10) is inside while 10.0001 is not.
    const Case points[] = {
        {{0, 0}, true}, {{10, 10}, true},       {{10, 0}, true},        {{5, 10}, true},
        {{5, 5}, true}, {{10.0001f, 5}, false}, {{5, -0.0001f}, false}, {{-1, -1}, false},
    };
    for (const Case& c : points) {
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    // Rectangles that share a single corner, here (10, 10) and in the next check (0, 0), already
    // intersect. One lying wholly inside the other does too.
    EXPECT_TRUE(r.intersectsRect(CCRect(10, 10, 5, 5)));
    EXPECT_TRUE(r.intersectsRect(CCRect(-5, -5, 5, 5)));
    EXPECT_TRUE(r.intersectsRect(CCRect(2, 2, 1, 1)));
    EXPECT_FALSE(r.intersectsRect(CCRect(10.001f, 0, 5, 5)));
    // This one spans y from -6 to -1, so it ends short of the edge at 0.
    EXPECT_FALSE(r.intersectsRect(CCRect(0, -6, 5, 5)));

    // A negative width is stored as given. The left edge is then 10 and the right edge 10 - 10 =
    // 0, and no x can be both at least 10 and at most 0, so the rectangle contains nothing.
    CCRect negative(10, 0, -10, 10);
    EXPECT_EQ(negative.size.width, -10.f);
    EXPECT_EQ(negative.getMaxX(), 0.f);
    EXPECT_FALSE(negative.containsPoint(CCPoint(5, 5)));
    // Even the identity transform rebuilds the box from the smallest and largest corner
    // coordinates, which turns x = 10, width = -10 into x = 0, width = 10.
    CCRect box = CCRectApplyAffineTransform(negative, CCAffineTransformIdentity);
    EXPECT_TRUE(box.equals(CCRect(0, 0, 10, 10)));

    CCRect s;
    s.setRect(1, 2, 3, 4);
    EXPECT_EQ(s.getMinX(), 1.f);
    EXPECT_EQ(s.getMinY(), 2.f);
    EXPECT_EQ(s.getMaxX(), 4.f);
    EXPECT_EQ(s.getMaxY(), 6.f);
}

TEST(Geometry, AffineTransformFunctions) {
    // With the arguments in the order a, b, c, d, tx, ty, x becomes a*x + c*y + tx = 2 + 0 + 10
    // and y becomes b*x + d*y + ty = 0 + 3 + 20.
    const CCAffineTransform t = __CCAffineTransformMake(2, 0, 0, 3, 10, 20);
    CCPoint p = __CCPointApplyAffineTransform(CCPoint(1, 1), t);
    EXPECT_EQ(p.x, 12.f);
    EXPECT_EQ(p.y, 23.f);

    // Summed in double, rounded once: 16777216 + 1 + 1 in float loses both 1s.
    const CCAffineTransform big = __CCAffineTransformMake(1, 0, 1, 1, 16777216.f, 0);
    EXPECT_EQ(__CCPointApplyAffineTransform(CCPoint(1, 1), big).x, 16777218.f);

    // The shift is applied before t, so t scales it: tx = 10 + 2*1 = 12 and ty = 20 + 3*1 = 23.
    // Adding it afterwards would give 11 and 21.
    const CCAffineTransform moved = CCAffineTransformTranslate(t, 1, 1);
    EXPECT_EQ(moved.tx, 12.f);
    EXPECT_EQ(moved.ty, 23.f);
    EXPECT_EQ(moved.a, 2.f);

    const CCAffineTransform turned = CCAffineTransformRotate(CCAffineTransformIdentity, static_cast<float>(M_PI / 2));
    p = __CCPointApplyAffineTransform(CCPoint(1, 0), turned);
    EXPECT_NEAR(p.x, 0.f, 1e-6f);
    EXPECT_NEAR(p.y, 1.f, 1e-6f);

    // t1 first, then t2: scale by 2, then move by (5, 0).
    const CCAffineTransform scale = __CCAffineTransformMake(2, 0, 0, 2, 0, 0);
    const CCAffineTransform move = __CCAffineTransformMake(1, 0, 0, 1, 5, 0);
    // The order matters: scaling first gives 1*2 + 5 = 7, while moving first would give (1 + 5)*2
    // = 12.
    p = __CCPointApplyAffineTransform(CCPoint(1, 1), CCAffineTransformConcat(scale, move));
    EXPECT_EQ(p.x, 7.f);
    EXPECT_EQ(p.y, 2.f);

    const CCAffineTransform samples[] = {
        t,
        __CCAffineTransformMake(0.5f, 0.3f, -0.2f, 1.5f, -7, 3),
        CCAffineTransformRotate(__CCAffineTransformMake(1, 0.25f, 0, 2, 100, -50), 1.1f),
    };
    for (const CCAffineTransform& s : samples) {
        const CCAffineTransform id = CCAffineTransformConcat(s, CCAffineTransformInvert(s));
        EXPECT_NEAR(id.a, 1, 1e-5);
        EXPECT_NEAR(id.b, 0, 1e-5);
        EXPECT_NEAR(id.c, 0, 1e-5);
        EXPECT_NEAR(id.d, 1, 1e-5);
        // The translation parts get a looser bound because they multiply rounding errors by
        // offsets as large as 100.
        EXPECT_NEAR(id.tx, 0, 1e-4);
        EXPECT_NEAR(id.ty, 0, 1e-4);
    }
    // The determinant is 1*1 - 1*1 = 0, and the inverse is returned with non-finite members
    // instead of raising an error, so a caller has to check for that.
    const CCAffineTransform singular = CCAffineTransformInvert(__CCAffineTransformMake(1, 1, 1, 1, 0, 0));
    EXPECT_FALSE(std::isfinite(singular.a));

    const CCAffineTransform identity = CCAffineTransformMakeIdentity();
    EXPECT_EQ(identity.a, 1.f);
    EXPECT_EQ(identity.d, 1.f);
    EXPECT_EQ(identity.b + identity.c + identity.tx + identity.ty, 0.f);

    // The quarter turn sends the corners (0, 0), (2, 0), (0, 1), (2, 1) to (0, 0), (0, 2), (-1,
    // 0), (-1, 2). The box around them starts at (-1, 0), with width and height swapped.
    CCRect box = CCRectApplyAffineTransform(CCRect(0, 0, 2, 1), turned);
    EXPECT_NEAR(box.origin.x, -1, 1e-6);
    EXPECT_NEAR(box.origin.y, 0, 1e-6);
    EXPECT_NEAR(box.size.width, 1, 1e-6);
    EXPECT_NEAR(box.size.height, 2, 1e-6);
}

} // namespace
