// The armature easing curves against a golden table from an independent
// single-precision reference (tools/make_tween_golden.py), every kind from -1
// to 31 at five times and the parameterised curves, and the exact values at
// the ends that frames rely on.
#include "Studio/Armature/utils/CCTweenFunction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::extension::CCTweenFunction;
using engine::extension::CCTweenType;

float tween(float t, int kind, float* params = nullptr) {
    return CCTweenFunction::tweenTo(t, static_cast<CCTweenType>(kind), params);
}

struct GoldenRow {
    int kind;
    int params; // index into the parameter sets below
    float values[5];
};

TEST(CCTweenFunctionTest, EveryKindMatchesTheReferenceAtFiveTimes) {
    const float times[5] = {0.0f, 0.2f, 0.5f, 0.85f, 1.0f};
    float bezier[8] = {0, 0.1f, 0, 0.3f, 0, 0.9f, 0, 1.0f};
    float period[1] = {0.5f};
    float noPeriod[1] = {0.0f};
    float* sets[] = {nullptr, bezier, period, noPeriod};
    // Rows printed by tools/make_tween_golden.py.
    const GoldenRow rows[] = {
        {-1, 0, {0.0f, 0.200000003f, 0.5f, 0.850000024f, 1.0f}},
        {0, 0, {0.0f, 0.200000003f, 0.5f, 0.850000024f, 1.0f}},
        {1, 0, {0.0f, 0.04894346f, 0.292893231f, 0.766554713f, 1.0f}},
        {2, 0, {0.0f, 0.309017003f, 0.707106769f, 0.972369909f, 1.0f}},
        {3, 0, {-0.0f, 0.0954914987f, 0.5f, 0.945503294f, 1.0f}},
        {4, 0, {0.0f, 0.0400000028f, 0.25f, 0.722500026f, 1.0f}},
        {5, 0, {0.0f, 0.359999985f, 0.75f, 0.977500021f, 1.0f}},
        {6, 0, {0.0f, 0.0800000057f, 0.5f, 0.955000043f, 1.0f}},
        {7, 0, {0.0f, 0.00800000038f, 0.125f, 0.614125013f, 1.0f}},
        {8, 0, {0.0f, 0.487999976f, 0.875f, 0.996625006f, 1.0f}},
        {9, 0, {0.0f, 0.0320000015f, 0.5f, 0.986500025f, 1.0f}},
        {10, 0, {0.0f, 0.00160000008f, 0.0625f, 0.522006273f, 1.0f}},
        {11, 0, {0.0f, 0.590399981f, 0.9375f, 0.999493778f, 1.0f}},
        {12, 0, {0.0f, 0.0128000006f, 0.5f, 0.995949984f, 1.0f}},
        {13, 0, {0.0f, 0.000320000021f, 0.03125f, 0.44370535f, 1.0f}},
        {14, 0, {0.0f, 0.672320008f, 0.96875f, 0.999924064f, 1.0f}},
        {15, 0, {0.0f, 0.00512000034f, 0.5f, 0.998785019f, 1.0f}},
        {16, 0, {0.0f, 0.00290624984f, 0.0302499998f, 0.352553457f, 0.999000013f}},
        {17, 0, {0.0f, 0.75f, 0.96875f, 0.997237861f, 1.0f}},
        {18, 0, {0.00048828125f, 0.0078125f, 0.5f, 0.99609375f, 0.999511719f}},
        {19, 0, {0.0f, 0.0202041138f, 0.133974597f, 0.473217338f, 1.0f}},
        {20, 0, {0.0f, 0.599999964f, 0.866025388f, 0.988686025f, 1.0f}},
        {21, 0, {-0.0f, 0.0417424366f, 0.5f, 0.9769696f, 1.0f}},
        {22, 0, {0.0f, -0.00195312127f, -0.015625013f, -0.353553444f, 1.0f}},
        {23, 0, {0.0f, 1.125f, 1.015625f, 0.998618901f, 1.0f}},
        {24, 0, {0.0f, 0.0078125f, 0.5f, 1.00195312f, 1.0f}},
        {25, 0, {-0.0f, -0.0464505628f, -0.087697506f, 0.429716319f, 1.0f}},
        {26, 0, {0.0f, 0.705802143f, 1.08769751f, 1.02916765f, 1.0f}},
        {27, 0, {-0.0f, -0.092555657f, 0.5f, 1.06823969f, 1.0f}},
        {28, 0, {0.0f, 0.0600000024f, 0.234375f, 0.829843819f, 1.0f}},
        {29, 0, {0.0f, 0.30250001f, 0.765625f, 0.945156276f, 1.0f}},
        {30, 0, {0.0f, 0.113750011f, 0.5f, 0.965312541f, 1.0f}},
        {31, 0, {-0.0f, 0.0954914987f, 0.5f, 0.945503294f, 1.0f}},
        {-1, 1, {0.100000001f, 0.260800004f, 0.587499976f, 0.924287438f, 1.0f}},
        {22, 2, {0.0f, -0.00316022057f, 0.03125f, -0.109253928f, 1.0f}},
        {23, 2, {0.0f, 1.2022543f, 0.96875f, 1.00085354f, 1.0f}},
        {24, 2, {0.0f, 0.00241418905f, 0.5f, 1.00316024f, 1.0f}},
        {24, 3, {0.0f, -0.00390625605f, 0.5f, 1.00367069f, 1.0f}},
    };
    // The reference rounds sin, cos and pow once from double; the C library's
    // float functions are within an ulp of that, which the curves scale by
    // at most a few units.
    const float tolerance = 1e-6f;
    for (const GoldenRow& row : rows) {
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(tween(times[i], row.kind, sets[row.params]), row.values[i], tolerance)
                << "kind " << row.kind << " params " << row.params << " t " << times[i];
        }
    }
}

TEST(CCTweenFunctionTest, ExactValuesAndKindsOutsideTheTable) {
    // Unknown kinds ease as sine in-out.
    for (int kind : {31, -2, 100, 10000}) {
        EXPECT_EQ(tween(0.5f, kind), tween(0.5f, 3)) << kind;
        EXPECT_EQ(tween(0.3f, kind), tween(0.3f, 3)) << kind;
    }
    // The custom curve without parameters is the time itself.
    for (float t : {0.0f, 0.123f, 0.5f, 0.9f, 1.0f}) {
        EXPECT_EQ(tween(t, -1), t);
    }
    // Exponential in stops short of 1; exponential out reaches it exactly.
    EXPECT_EQ(tween(0.0f, 16), 0.0f);
    EXPECT_EQ(tween(1.0f, 16), 0.999f);
    EXPECT_EQ(tween(1.0f, 17), 1.0f);
    // The elastic curves are exact at both ends whatever the period.
    float periods[] = {0.3f, 0.5f, 0.0f, 2.0f};
    for (int kind : {22, 23, 24}) {
        for (float& p : periods) {
            EXPECT_EQ(tween(0.0f, kind, &p), 0.0f) << kind << " " << p;
            EXPECT_EQ(tween(1.0f, kind, &p), 1.0f) << kind << " " << p;
        }
        EXPECT_EQ(tween(0.0f, kind), 0.0f);
        EXPECT_EQ(tween(1.0f, kind), 1.0f);
    }
    // The custom curve reads only items 1, 3, 5 and 7: sets that differ in
    // the others ease alike.
    float first[8] = {9, 0, 9, 0.5f, 9, 0.5f, 9, 1};
    float second[8] = {-4, 0, -4, 0.5f, -4, 0.5f, -4, 1};
    EXPECT_EQ(tween(0.4f, -1, first), tween(0.4f, -1, second));
}

} // namespace
