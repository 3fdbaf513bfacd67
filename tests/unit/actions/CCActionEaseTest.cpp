// Ease curves against a golden table from an independent single-precision
// reference (tools/make_ease_golden.py), their ends, reverses and copies.
#include "EngineTest.h"

#include "actions/CCActionEase.h"
#include "base_nodes/CCNode.h"
#include "support/Checks.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <map>

using namespace engine;
using namespace engine::test;

namespace {

// An inner action that remembers the last time it was updated with.
class Probe : public CCActionInterval {
public:
    // Gives back an autoreleased probe, so a test never releases it; the ease that wraps it or the
    // pool keeps it alive. The default length of 1 makes elapsed time equal to the fraction of the
    // action.
    static Probe* make(float d = 1) {
        auto* p = new Probe();
        p->initWithDuration(d);
        p->autorelease();
        return p;
    }
    // Stores the time untouched, without clamping, so a test reads exactly what the ease passed
    // on, including values below 0 or above 1.
    void update(float t) override {
        last = t;
        ++updates;
    }
    void stop() override {
        stopped = true;
        CCActionInterval::stop();
    }
    // The flag lets a test tell a reversed inner action from the one it passed in. The duration is
    // carried over, the recorded times are not.
    CCFiniteTimeAction* reverse() override {
        Probe* r = make(m_fDuration);
        r->reversed = true;
        return r;
    }
    // The caller owns the result, which is not autoreleased, as usual for copies. Only the
    // duration is taken over; the last time, the counter and the flags start afresh.
    CCObject* copyWithZone(CCZone*) override {
        auto* p = new Probe();
        p->initWithDuration(m_fDuration);
        return p;
    }
    // Lies far outside the values in the tables below, so a probe that was never updated cannot
    // pass for a curve that gave 0.
    float last = -100;
    int updates = 0;
    bool stopped = false;
    bool reversed = false;
};

struct Golden {
    const char* name;
    float values[7];
};

// The position in this array is the position in Golden::values. Both ends are included, and 0.5,
// where the in-out curves change from one half to the other.
const float kTimes[7] = {0.0f, 0.1f, 0.25f, 0.5f, 0.7f, 0.9f, 1.0f};

// Each name must also be a key in makeEase, which throws for a name it doesn't know. Nine
// significant digits are enough to bring back the same float.
const Golden kGolden[] = {
    {"EaseIn r2", {0.0f, 0.0100000007f, 0.0625f, 0.25f, 0.48999998f, 0.809999943f, 1.0f}},
    {"EaseOut r2", {0.0f, 0.316227764f, 0.5f, 0.707106769f, 0.836660028f, 0.948683262f, 1.0f}},
    {"EaseInOut r3", {0.0f, 0.00400000019f, 0.0625f, 0.5f, 0.89199996f, 0.995999992f, 1.0f}},
    {"ExponentialIn", {0.0f, 0.000953124953f, 0.00452427147f, 0.0302499998f, 0.123999998f, 0.498999923f, 0.999000013f}},
    {"ExponentialOut", {0.0f, 0.5f, 0.823223293f, 0.96875f, 0.9921875f, 0.998046875f, 1.0f}},
    {"ExponentialInOut", {0.00048828125f, 0.001953125f, 0.015625f, 0.5f, 0.96875f, 0.998046875f, 0.999511719f}},
    {"SineIn", {0.0f, 0.0123116374f, 0.0761204958f, 0.292893231f, 0.546009481f, 0.843565524f, 1.0f}},
    {"SineOut", {0.0f, 0.156434476f, 0.382683456f, 0.707106769f, 0.891006529f, 0.987688363f, 1.0f}},
    {"SineInOut", {-0.0f, 0.02447173f, 0.146446615f, 0.5f, 0.793892622f, 0.97552824f, 1.0f}},
    {"ElasticIn", {0.0f, 0.001953125f, -0.00552427163f, -0.015625013f, 0.125f, -0.250000149f, 1.0f}},
    {"ElasticOut", {0.0f, 1.25f, 0.911611676f, 1.015625f, 1.00390625f, 0.998046875f, 1.0f}},
    {"ElasticInOut", {0.0f, -0.000976560637f, -0.00781250652f, 0.5f, 1.015625f, 1.00097656f, 1.0f}},
    {"BounceIn", {0.0f, 0.0118750334f, 0.02734375f, 0.234375f, 0.319374919f, 0.924374938f, 1.0f}},
    {"BounceOut", {0.0f, 0.0756250024f, 0.47265625f, 0.765625f, 0.930624962f, 0.988124967f, 1.0f}},
    {"BounceInOut", {0.0f, 0.0300000012f, 0.1171875f, 0.5f, 0.955000043f, 0.970000029f, 1.0f}},
    {"BackIn", {-0.0f, -0.0143142212f, -0.0641365647f, -0.087697506f, 0.0928677171f, 0.59117192f, 1.0f}},
    {"BackOut", {0.0f, 0.40882808f, 0.817409694f, 1.08769751f, 1.0801996f, 1.01431417f, 1.0f}},
    {"BackInOut", {-0.0f, -0.0375185534f, -0.0996818393f, 0.5f, 1.07883346f, 1.03751862f, 1.0f}},
};

// Builds the whole map on each call but runs only the chosen factory. The lambdas hold inner by
// reference, which works because they are called before this function returns.
CCActionInterval* makeEase(const std::string& name, CCActionInterval* inner) {
    const std::map<std::string, std::function<CCActionInterval*()>> makers = {
        {"EaseIn r2", [&] { return CCEaseIn::create(inner, 2); }},
        {"EaseOut r2", [&] { return CCEaseOut::create(inner, 2); }},
        {"EaseInOut r3", [&] { return CCEaseInOut::create(inner, 3); }},
        {"ExponentialIn", [&] { return CCEaseExponentialIn::create(inner); }},
        {"ExponentialOut", [&] { return CCEaseExponentialOut::create(inner); }},
        {"ExponentialInOut", [&] { return CCEaseExponentialInOut::create(inner); }},
        {"SineIn", [&] { return CCEaseSineIn::create(inner); }},
        {"SineOut", [&] { return CCEaseSineOut::create(inner); }},
        {"SineInOut", [&] { return CCEaseSineInOut::create(inner); }},
        {"ElasticIn", [&] { return CCEaseElasticIn::create(inner); }},
        {"ElasticOut", [&] { return CCEaseElasticOut::create(inner); }},
        {"ElasticInOut", [&] { return CCEaseElasticInOut::create(inner); }},
        {"BounceIn", [&] { return CCEaseBounceIn::create(inner); }},
        {"BounceOut", [&] { return CCEaseBounceOut::create(inner); }},
        {"BounceInOut", [&] { return CCEaseBounceInOut::create(inner); }},
        {"BackIn", [&] { return CCEaseBackIn::create(inner); }},
        {"BackOut", [&] { return CCEaseBackOut::create(inner); }},
        {"BackInOut", [&] { return CCEaseBackInOut::create(inner); }},
    };
    return makers.at(name)();
}

using EaseTest = EngineTest;

// One probe per curve records what the ease hands on, so after each update inner->last is the
// curve's value at that time. The scoped trace names the curve when a comparison fails.
TEST_F(EaseTest, EveryCurveMatchesTheGoldenTable) {
    CCNode* none = nullptr;
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.name);
        Probe* inner = Probe::make();
        CCActionInterval* ease = makeEase(g.name, inner);
        ease->startWithTarget(none);
        for (int i = 0; i < 7; ++i) {
            ease->update(kTimes[i]);
            // Within one ulp of the reference: the library's powf/sinf/cosf
            // may round the last bit differently from a correctly rounded one.
            const float tol = std::max(std::fabs(g.values[i]) * FLT_EPSILON, 1e-9f) * 2;
            // For 0.5 the tolerance is 0.5 * 2^-23 * 2, about 1.2e-7. Below about 0.0084 the floor
            // of 1e-9 takes over and gives 2e-9, so an expected 0 does not demand an exact 0.
            EXPECT_NEAR(inner->last, g.values[i], tol) << "t=" << kTimes[i];
        }
    }
}

TEST_F(EaseTest, EndValuesAreExact) {
    struct End {
        const char* name;
        float at0;
        float at1;
    };
    // Not every curve meets 0 and 1: the exponential in ends at 0.999, and the exponential in-out
    // runs from 2^-11 = 0.00048828125 to 1 - 2^-11. Compared without tolerance, so a clamp added
    // at the ends would fail here.
    const End ends[] = {
        {"ExponentialIn", 0.0f, 0.999f},
        {"ExponentialOut", 0.0f, 1.0f},
        {"ExponentialInOut", 0.00048828125f, 0.99951171875f},
        {"ElasticIn", 0.0f, 1.0f},
        {"ElasticOut", 0.0f, 1.0f},
        {"ElasticInOut", 0.0f, 1.0f},
        {"BounceIn", 0.0f, 1.0f},
        {"BounceOut", 0.0f, 1.0f},
        {"BounceInOut", 0.0f, 1.0f},
        {"BackIn", 0.0f, 1.0f},
        {"BackOut", 0.0f, 1.0f},
        {"SineIn", 0.0f, 1.0f},
        {"SineOut", 0.0f, 1.0f},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.name);
        Probe* inner = Probe::make();
        CCActionInterval* ease = makeEase(e.name, inner);
        ease->update(0);
        EXPECT_EQ(inner->last, e.at0);
        ease->update(1);
        EXPECT_EQ(inner->last, e.at1);
    }
    Probe* inner = Probe::make();
    CCEaseSineInOut::create(inner)->update(0);
    // -0.0 and 0.0 compare equal, so only the sign bit can show the difference.
    EXPECT_TRUE(std::signbit(inner->last)) << "sine in-out gives -0.0 at 0";
    CCEaseBackInOut::create(inner)->update(0.5f);
    EXPECT_EQ(inner->last, 0.5f);
    CCEaseInOut::create(inner, 2)->update(0.5f);
    EXPECT_EQ(inner->last, 0.5f);
    // The plain bases pass the time through.
    CCEaseRateAction::create(inner, 3)->update(0.3f);
    EXPECT_EQ(inner->last, 0.3f);
    CCEaseElastic::create(inner)->update(0.3f);
    EXPECT_EQ(inner->last, 0.3f);
    CCEaseBounce::create(inner)->update(0.3f);
    EXPECT_EQ(inner->last, 0.3f);
}

// A reverse is checked by the class the cast finds, then by the parameter it carries. An in turns
// into an out with the same shape, while the rate eases keep their class.
TEST_F(EaseTest, ReversesAndCopies) {
    Probe* inner = Probe::make(2);
    auto* in = CCEaseIn::create(inner, 2);
    auto* rev = dynamic_cast<CCEaseIn*>(in->reverse());
    ASSERT_NE(rev, nullptr);
    // The reverse inverts the rate: 2 becomes 1/2.
    EXPECT_FLOAT_EQ(rev->getRate(), 0.5f);
    EXPECT_TRUE(static_cast<Probe*>(rev->getInnerAction())->reversed);
    auto* inOut = dynamic_cast<CCEaseInOut*>(CCEaseInOut::create(inner, 3)->reverse());
    ASSERT_NE(inOut, nullptr);
    // An in-out curve is symmetrical about its middle, so the rate stays. In the table for rate 3,
    // 0.004 at 0.1 and 0.996 at 0.9 add up to 1.
    EXPECT_FLOAT_EQ(inOut->getRate(), 3.0f);
    EXPECT_NE(dynamic_cast<CCEaseExponentialOut*>(CCEaseExponentialIn::create(inner)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<CCEaseBounceIn*>(CCEaseBounceOut::create(inner)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<CCEaseBackOut*>(CCEaseBackIn::create(inner)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<CCEaseSineIn*>(CCEaseSineOut::create(inner)->reverse()), nullptr);
    auto* elasticRev = dynamic_cast<CCEaseElasticOut*>(CCEaseElasticIn::create(inner, 0.7f)->reverse());
    ASSERT_NE(elasticRev, nullptr);
    EXPECT_FLOAT_EQ(elasticRev->getPeriod(), 0.7f);

    // Subclass copies drop the tag; the plain ease keeps it; none shares the inner action.
    auto* bounce = CCEaseBounceOut::create(inner);
    bounce->setTag(5);
    // A copy comes with a reference owned by the caller; autorelease hands it to the pool, so the
    // test has nothing to release.
    auto* bounceCopy = static_cast<CCEaseBounceOut*>(bounce->copy()->autorelease());
    EXPECT_EQ(bounceCopy->getTag(), kCCActionTagInvalid);
    EXPECT_NE(bounceCopy->getInnerAction(), inner);
    // The ease takes its length from the inner action, here the probe made with 2.
    EXPECT_FLOAT_EQ(bounceCopy->getDuration(), 2.0f);
    auto* plain = CCActionEase::create(inner);
    plain->setTag(5);
    EXPECT_EQ(static_cast<CCActionEase*>(plain->copy()->autorelease())->getTag(), 5);

    // A zero-length inner action gives the ease the float epsilon.
    Probe* zero = Probe::make(0);
    // Sets the length directly, so it is 0 whatever initWithDuration made of the 0 passed to make.
    zero->setDuration(0);
    EXPECT_EQ(CCEaseSineIn::create(zero)->getDuration(), FLT_EPSILON);
}

// The update at 0 leaves the zero period alone; the first one between the ends replaces it for
// good, and a copy made afterwards carries the replaced value.
TEST_F(EaseTest, ElasticZeroPeriodBecomesTheInOutGuardAndStays) {
    for (const char* name : {"in", "out", "inout"}) {
        SCOPED_TRACE(name);
        Probe* inner = Probe::make();
        // The branches of the conditional need one common pointer type, hence the casts to the
        // base.
        CCEaseElastic* ease = std::string(name) == "in" ? static_cast<CCEaseElastic*>(CCEaseElasticIn::create(inner, 0))
                              : std::string(name) == "out"
                                  ? static_cast<CCEaseElastic*>(CCEaseElasticOut::create(inner, 0))
                                  : static_cast<CCEaseElastic*>(CCEaseElasticInOut::create(inner, 0));
        ease->update(0);
        EXPECT_EQ(ease->getPeriod(), 0.0f);
        ease->update(0.4f);
        EXPECT_EQ(ease->getPeriod(), 0.45000002f);
        // Dividing by a period of 0 would give an infinity or NaN, which this catches.
        EXPECT_TRUE(std::isfinite(inner->last));
        auto* copy = static_cast<CCEaseElastic*>(ease->copy()->autorelease());
        EXPECT_EQ(copy->getPeriod(), 0.45000002f);
    }
}

TEST_F(EaseTest, StopStopsTheInnerActionFirstAndStepCountsTheEasesOwnTime) {
    Probe* inner = Probe::make(1);
    auto* ease = CCEaseIn::create(inner, 2);
    CCNode* target = new CCNode();
    ease->startWithTarget(target);
    EXPECT_EQ(inner->getTarget(), target);
    // The steps bring the ease to 0, 0.5 and 1 of its length of 1. At 0.5 the rate of 2 gives
    // 0.5^2 = 0.25, and each step updates the inner action once, three times in all.
    ease->step(0);
    ease->step(0.5f);
    EXPECT_FLOAT_EQ(inner->last, 0.25f);
    ease->step(0.5f);
    EXPECT_TRUE(ease->isDone());
    EXPECT_EQ(inner->updates, 3);
    ease->stop();
    EXPECT_TRUE(inner->stopped);
    EXPECT_EQ(ease->getTarget(), nullptr);
    target->release();
}

TEST_F(EaseTest, PreconditionsRaiseInsideAScriptCall) {
    // While this object lives, a failed precondition throws ScriptError, which is what the checks
    // below rely on.
    ScriptCallScope scope;
    EXPECT_THROW(CCEaseIn::create(nullptr, 2), ScriptError);
    EXPECT_THROW(CCEaseBounceOut::create(nullptr), ScriptError);
    // The plain elastic base has no opposite curve to turn into, so its reverse is refused even
    // with a valid inner action.
    EXPECT_THROW(CCEaseElastic::create(Probe::make())->reverse(), ScriptError);
}

} // namespace
