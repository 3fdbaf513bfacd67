// Record-to-matrix conversions: the rotation and skew branches with their
// values, the round trip over many records, a transform re-expressed in a
// rotated parent's space, and the field-wise helpers.
#include "Studio/Armature/utils/CCTransformHelp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace engine;
using namespace engine::extension;

constexpr double kHalfPi = 1.5707963267948966;

TEST(CCTransformHelpTest, EqualAndOppositeSkewsAreARotation) {
    CCBaseData node;
    node.skewX = 0.5f;
    node.skewY = -0.5f;
    node.scaleX = 2;
    node.scaleY = 3;
    node.x = 7;
    node.y = -1;
    CCAffineTransform m;
    CCTransformHelp::nodeToMatrix(node, m);
    EXPECT_FLOAT_EQ(m.a, static_cast<float>(2 * std::cos(0.5)));
    EXPECT_FLOAT_EQ(m.b, static_cast<float>(-2 * std::sin(0.5)));
    EXPECT_LT(m.b, 0);
    EXPECT_FLOAT_EQ(m.c, static_cast<float>(3 * std::sin(0.5)));
    EXPECT_FLOAT_EQ(m.d, static_cast<float>(3 * std::cos(0.5)));
    EXPECT_EQ(m.tx, 7);
    EXPECT_EQ(m.ty, -1);

    // Otherwise each axis takes its own skew.
    node.skewY = 0.25f;
    CCTransformHelp::nodeToMatrix(node, m);
    EXPECT_FLOAT_EQ(m.a, static_cast<float>(2 * std::cos(0.25)));
    EXPECT_FLOAT_EQ(m.b, static_cast<float>(2 * std::sin(0.25)));
    EXPECT_FLOAT_EQ(m.c, static_cast<float>(3 * std::sin(0.5)));
    EXPECT_FLOAT_EQ(m.d, static_cast<float>(3 * std::cos(0.5)));
}

TEST(CCTransformHelpTest, MatrixToNodeUndoesNodeToMatrixForPositiveScalesAndSkewsWithinAQuarterTurn) {
    std::mt19937 random(20240607);
    std::uniform_real_distribution<float> scale(0.05f, 20.0f);
    std::uniform_real_distribution<float> skew(static_cast<float>(-kHalfPi) + 1e-3f,
                                               static_cast<float>(kHalfPi) - 1e-3f);
    std::uniform_real_distribution<float> position(-1000.0f, 1000.0f);
    for (int i = 0; i < 5000; ++i) {
        CCBaseData node;
        node.x = position(random);
        node.y = position(random);
        node.scaleX = scale(random);
        node.scaleY = scale(random);
        node.skewX = skew(random);
        // Every fourth record a rotation, taking the other branch.
        node.skewY = i % 4 == 0 ? -node.skewX : skew(random);
        node.zOrder = 5;
        CCAffineTransform m;
        CCTransformHelp::nodeToMatrix(node, m);
        CCBaseData back;
        back.zOrder = 9;
        CCTransformHelp::matrixToNode(m, back);
        SCOPED_TRACE(testing::Message() << "record " << i << ": skews " << node.skewX << ", " << node.skewY
                                        << " scales " << node.scaleX << ", " << node.scaleY);
        // The axes are read back as (point + translation) - translation in
        // floats: they carry the rounding of the translated point, so the
        // tolerance is a few of its ulps over the axis' length.
        const float reach = std::max(std::fabs(node.x), std::fabs(node.y)) + std::max(node.scaleX, node.scaleY);
        const double ulp = std::nextafter(reach, 2 * reach) - reach;
        const double angle = 4 * ulp / std::min(node.scaleX, node.scaleY) + 4e-7;
        EXPECT_EQ(back.x, node.x);
        EXPECT_EQ(back.y, node.y);
        EXPECT_NEAR(back.scaleX, node.scaleX, 4 * ulp + 4e-7 * node.scaleX);
        EXPECT_NEAR(back.scaleY, node.scaleY, 4 * ulp + 4e-7 * node.scaleY);
        EXPECT_NEAR(back.skewX, node.skewX, angle);
        EXPECT_NEAR(back.skewY, node.skewY, angle);
        EXPECT_EQ(back.zOrder, 9);
        if (HasFailure()) {
            break;
        }
    }
}

TEST(CCTransformHelpTest, TransformFromParentExpressesTheNodeInTheParentsSpace) {
    // A node at (10, 0) under a parent at the origin turned a quarter turn
    // (skews pi/2 and -pi/2): in the parent's space it stands at (0, 10),
    // turned back a quarter turn.
    CCBaseData node;
    node.x = 10;
    node.zOrder = 3;
    CCBaseData parent;
    parent.skewX = static_cast<float>(kHalfPi);
    parent.skewY = static_cast<float>(-kHalfPi);
    CCTransformHelp::transformFromParent(node, parent);
    EXPECT_NEAR(node.x, 0, 1e-5);
    EXPECT_NEAR(node.y, 10, 1e-5);
    EXPECT_NEAR(node.skewX, -kHalfPi, 1e-6);
    EXPECT_NEAR(node.skewY, kHalfPi, 1e-6);
    EXPECT_NEAR(node.scaleX, 1, 1e-6);
    EXPECT_NEAR(node.scaleY, 1, 1e-6);
    EXPECT_EQ(node.zOrder, 3);

    // A parent that only moves and scales.
    CCBaseData child;
    child.x = 10;
    child.y = 20;
    child.scaleX = 4;
    CCBaseData mover;
    mover.x = 2;
    mover.y = 4;
    mover.scaleX = 2;
    mover.scaleY = 4;
    CCTransformHelp::transformFromParent(child, mover);
    EXPECT_NEAR(child.x, 4, 1e-5);
    EXPECT_NEAR(child.y, 4, 1e-5);
    EXPECT_NEAR(child.scaleX, 2, 1e-5);
    EXPECT_NEAR(child.scaleY, 0.25, 1e-6);
}

TEST(CCTransformHelpTest, ConcatAndSubWorkFieldByField) {
    CCBaseData target;
    target.x = 1;
    target.skewY = 2;
    target.scaleX = 3;
    target.alpha = 7;
    CCBaseData source;
    source.x = 10;
    source.y = 20;
    source.skewX = 0.5f;
    source.skewY = 0.25f;
    source.scaleX = 2;
    source.scaleY = 4;
    source.zOrder = 8;
    CCTransformHelp::nodeConcat(target, source);
    EXPECT_EQ(target.x, 11);
    EXPECT_EQ(target.y, 20);
    EXPECT_EQ(target.skewX, 0.5f);
    EXPECT_EQ(target.skewY, 2.25f);
    EXPECT_EQ(target.scaleX, 5);
    EXPECT_EQ(target.scaleY, 5);
    EXPECT_EQ(target.zOrder, 0);
    EXPECT_EQ(target.alpha, 7);
    CCTransformHelp::nodeSub(target, source);
    EXPECT_EQ(target.x, 1);
    EXPECT_EQ(target.y, 0);
    EXPECT_EQ(target.skewX, 0);
    EXPECT_EQ(target.skewY, 2);
    EXPECT_EQ(target.scaleX, 3);
    EXPECT_EQ(target.scaleY, 1);
}

} // namespace
