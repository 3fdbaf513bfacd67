// Float to int for script-given sizes: the whole part, saturated at the ends
// of int, NaN as 0 (a plain cast of these is undefined).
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
