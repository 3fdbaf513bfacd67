// Float and double to int for script-given sizes and numbers read from files:
// the whole part, saturated at the ends of int, NaN as 0 (a plain cast of
// these is undefined).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "support/Numbers.h"

using namespace engine;

TEST(Numbers, SaturatingIntTable) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        int expected;
    } cases[] = {
        {0.0f, 0},
        {12.75f, 12},
        {-1.5f, -1},
        {25.0f, 25},
        {1e30f, INT_MAX},
        {-1e30f, INT_MIN},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {std::nanf(""), 0},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ccSaturatingInt(c.value), c.expected) << c.value;
    }
}

// Doubles hold every int exactly, so the edges are met just inside and just
// beyond each end, where a float cannot tell them apart.
TEST(Numbers, SaturatingIntDoubleTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int expected;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {12.75, 12},
        {-1.5, -1},
        {std::numeric_limits<double>::denorm_min(), 0},
        {2147483646.5, 2147483646},
        {2147483647.0, INT_MAX},
        {2147483647.75, INT_MAX},
        {2147483648.0, INT_MAX},
        {-2147483647.5, -2147483647},
        {-2147483648.0, INT_MIN},
        {-2147483648.75, INT_MIN},
        {-2147483649.0, INT_MIN},
        {1e300, INT_MAX},
        {-1e300, INT_MIN},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {std::nan(""), 0},
        {-std::nan(""), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ccSaturatingInt(c.value), c.expected) << c.value;
    }
}
