// Fades and tints (wrapping bytes, nodes without colour), the tween and the
// orbit camera.
#include "EngineTest.h"

#include "CCCamera.h"
#include "actions/CCActionCamera.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionTween.h"
#include "base_nodes/CCNodeRGBA.h"

#include <cfloat>
#include <cmath>
#include <functional>

using namespace engine;
using namespace engine::test;

namespace {

using PropertyTest = EngineTest;

// Every row runs against the same node, so a row passes only if its action changes its own
// property and leaves the other one at its starting value.
TEST_F(PropertyTest, FadesAndTintsWrapTheirBytes) {
    CCNodeRGBA* node = CCNodeRGBA::create();
    struct Row {
        const char* name;
        std::function<CCActionInterval*()> make;
        float t;
        int opacity;
        ccColor3B color;
    };
    // Results are truncated to whole numbers and then wrap modulo 256. Fade-in at 1.05 gives 255 *
    // 1.05 = 267.75, so 267 - 256 = 11. The tint-by row gives 200 + 100 = 300, stored as 44, and
    // 10 - 20 = -10, stored as 246.
    const Row rows[] = {
        {"fade-in half", [] { return CCFadeIn::create(1); }, 0.5f, 127, ccc3(200, 10, 0)},
        {"fade-in overshoot wraps", [] { return CCFadeIn::create(1); }, 1.05f, 11, ccc3(200, 10, 0)},
        {"fade-out", [] { return CCFadeOut::create(1); }, 0.25f, 191, ccc3(200, 10, 0)},
        {"fade-to from 100", [] { return CCFadeTo::create(1, 200); }, 0.5f, 150, ccc3(200, 10, 0)},
        {"tint-by +100 wraps", [] { return CCTintBy::create(1, 100, -20, 5); }, 1, 100, ccc3(44, 246, 5)},
        {"tint-to", [] { return CCTintTo::create(1, 0, 110, 255); }, 0.5f, 100, ccc3(100, 60, 127)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Opacity and colour must be reset before startWithTarget, because fade-to and the tints
        // work from the values the node has at that point.
        node->setOpacity(100);
        node->setColor(ccc3(200, 10, 0));
        CCActionInterval* action = r.make();
        action->startWithTarget(node);
        action->update(r.t);
        EXPECT_EQ(node->getOpacity(), r.opacity);
        EXPECT_EQ(node->getColor().r, r.color.r);
        EXPECT_EQ(node->getColor().g, r.color.g);
        EXPECT_EQ(node->getColor().b, r.color.b);
    }
    // A node without the colour interface is left alone, silently.
    CCNode* plain = CCNode::create();
    // The braced list needs a single element type, hence the casts to the base class. Nothing is
    // asserted in the loop: getting through it without a crash is the check.
    for (CCActionInterval* a : {static_cast<CCActionInterval*>(CCFadeTo::create(1, 5)),
                                static_cast<CCActionInterval*>(CCTintBy::create(1, 5, 5, 5))}) {
        a->startWithTarget(plain);
        a->update(1);
    }
    // The reverse negates the deltas, and wrapping undoes wrapping: 44 - 100 = -56 is stored as
    // 200, and 246 + 20 = 266 as 10.
    auto* tintRev = static_cast<CCTintBy*>(CCTintBy::create(1, 100, -20, 5)->reverse());
    node->setColor(ccc3(44, 246, 5));
    tintRev->startWithTarget(node);
    tintRev->update(1);
    EXPECT_EQ(node->getColor().r, 200);
    EXPECT_EQ(node->getColor().g, 10);
    EXPECT_NE(dynamic_cast<CCFadeOut*>(CCFadeIn::create(1)->reverse()), nullptr);
}

// Records each delivery in two parallel vectors, so the same index gives a value and the key that
// came with it.
class Tweened : public CCNode, public CCActionTweenDelegate {
public:
    void updateTweenAction(float value, const char* key) override {
        values.push_back(value);
        keys.push_back(key);
    }
    std::vector<float> values;
    std::vector<std::string> keys;
};

TEST_F(PropertyTest, TweenDeliversItsEndsWithTheKey) {
    // Created with new, so the test owns this reference and keeps it until the release at the end,
    // after the reverse and the copy have used the node.
    auto* node = new Tweened();
    auto* tween = CCActionTween::create(2, "width", 0, 10);
    tween->startWithTarget(node);
    tween->update(0);
    tween->update(0.5f);
    tween->update(1);
    // An assertion that ends the test here keeps the indexing below within bounds.
    ASSERT_EQ(node->values.size(), 3u);
    EXPECT_NEAR(node->values[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(node->values[1], 5.0f);
    // The end value is compared exactly, while the start is allowed a small rounding error.
    EXPECT_EQ(node->values[2], 10.0f);
    EXPECT_EQ(node->keys[2], "width");

    node->values.clear();
    auto* back = static_cast<CCActionTween*>(tween->reverse());
    back->startWithTarget(node);
    back->update(0);
    back->update(1);
    EXPECT_FLOAT_EQ(node->values[0], 10.0f);
    EXPECT_EQ(node->values[1], 0.0f);
    auto* copy = static_cast<CCActionTween*>(tween->copy()->autorelease());
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    node->values.clear();
    copy->startWithTarget(node);
    copy->update(1);
    EXPECT_EQ(node->values.at(0), 10.0f);

    // A node that is no delegate is left alone.
    CCNode* plain = CCNode::create();
    tween->startWithTarget(plain);
    tween->update(0.5f);
    node->release();
}

TEST_F(PropertyTest, OrbitCameraMovesTheEyeAboutTheCentre) {
    CCNode* node = CCNode::create();
    // The orbit's radius is a multiple of this distance, so radius 1 puts the eye exactly e from
    // the centre.
    const float e = CCCamera::getZEye();
    auto* orbit = CCOrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
    orbit->startWithTarget(node);
    struct Row {
        float t, x, y, z;
    };
    // The 180 degree sweep starts on +z, passes +x at 90 degrees and ends on -z.
    const Row rows[] = {{0, 0, 0, e}, {0.5f, e, 0, 0}, {1, 0, 0, -e}};
    for (const Row& r : rows) {
        orbit->update(r.t);
        float x = 0, y = 0, z = 0;
        node->getCamera()->getEyeXYZ(&x, &y, &z);
        // The tolerance scales with e, since sine and cosine at these angles leave tiny float
        // remainders instead of exact zeros.
        EXPECT_NEAR(x, r.x, e * 1e-6f) << r.t;
        EXPECT_NEAR(y, r.y, e * 1e-6f) << r.t;
        EXPECT_NEAR(z, r.z, e * 1e-6f) << r.t;
    }

    // Not-a-number start values continue from the camera: radius 1, angles 0.
    CCNode* fresh = CCNode::create();
    auto* cont = CCOrbitCamera::create(1, NAN, 0, NAN, 90, NAN, 0);
    cont->startWithTarget(fresh);
    // The initial values differ from the expected ones, so an output left unwritten fails the
    // checks.
    float r = 0, zenith = 1, azimuth = 1;
    cont->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(zenith, 0.0f);
    EXPECT_FLOAT_EQ(azimuth, 0.0f);
    auto* copy = static_cast<CCOrbitCamera*>(cont->copy()->autorelease());
    // cont was started but never updated, so the camera of fresh has not moved and the copy's 90
    // degree sweep ends on +x.
    copy->startWithTarget(fresh);
    copy->update(1);
    float x = 0, y = 0, z = 0;
    fresh->getCamera()->getEyeXYZ(&x, &y, &z);
    EXPECT_NEAR(x, e, e * 1e-6f);

    // The reverse plays it backwards through a reverse-time action.
    auto* rev = dynamic_cast<CCReverseTime*>(orbit->reverse());
    ASSERT_NE(rev, nullptr);
    EXPECT_FLOAT_EQ(rev->getDuration(), 1.0f);
}

} // namespace
