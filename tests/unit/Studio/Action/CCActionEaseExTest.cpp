// The extra eases against the golden table of an independent float32
// reference (tools/make_ease_ex_golden.py, the fixture
// Studio/action/ease_ex_golden.txt), their reverses and copies.
#include "EngineTest.h"

#include "Studio/Action/CCActionEaseEx.h"
#include "actions/CCActionInterval.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

// An inner action that remembers the last fraction it was given.
class EaseExProbe : public CCActionInterval {
public:
    // Follows the engine's create() pattern: the reference made by new goes to the autorelease
    // pool, so tests use the pointer without releasing it.
    static EaseExProbe* make() {
        auto* probe = new EaseExProbe();
        probe->initWithDuration(1);
        probe->autorelease();
        return probe;
    }
    // Stores the time it is given and animates nothing, so after ease->update(t) the field last
    // holds the eased value of t.
    void update(float t) override { last = t; }
    // Hands back a new probe with the flag set and leaves this one unchanged, so a test can tell
    // that an ease reversed its inner action rather than reusing it.
    CCFiniteTimeAction* reverse() override {
        EaseExProbe* probe = make();
        probe->reversed = true;
        return probe;
    }
    // The caller owns the returned reference, as it is not autoreleased. Neither last nor reversed
    // is carried over: a copied probe starts again at -100.
    CCObject* copyWithZone(CCZone*) override {
        auto* copy = new EaseExProbe();
        copy->initWithDuration(m_fDuration);
        return copy;
    }
    // No literal check in this file expects -100, so an ease that fails to pass its time on is
    // caught.
    float last = -100;
    bool reversed = false;
};

// create() takes only the inner action, so the four control values must be set before the first
// update; until then the curve gives 0 for every time.
CCEaseBezierAction* bezierOf(CCActionInterval* inner, float p0, float p1, float p2, float p3) {
    CCEaseBezierAction* ease = CCEaseBezierAction::create(inner);
    ease->setBezierParamer(p0, p1, p2, p3);
    return ease;
}

// The ease a golden row names, around inner.
CCActionInterval* easeExNamed(const std::string& name, CCActionInterval* inner) {
    // Built once, on the first call. Each lambda widens its result to CCActionInterval*, which
    // lets the different ease classes share one function type.
    static const std::map<std::string, std::function<CCActionInterval*(CCActionInterval*)>> makers = {
        {"QuadraticActionIn", [](CCActionInterval* a) { return CCEaseQuadraticActionIn::create(a); }},
        {"QuadraticActionOut", [](CCActionInterval* a) { return CCEaseQuadraticActionOut::create(a); }},
        {"QuadraticActionInOut", [](CCActionInterval* a) { return CCEaseQuadraticActionInOut::create(a); }},
        {"QuarticActionIn", [](CCActionInterval* a) { return CCEaseQuarticActionIn::create(a); }},
        {"QuarticActionInOut", [](CCActionInterval* a) { return CCEaseQuarticActionInOut::create(a); }},
        {"QuinticActionIn", [](CCActionInterval* a) { return CCEaseQuinticActionIn::create(a); }},
        {"QuinticActionOut", [](CCActionInterval* a) { return CCEaseQuinticActionOut::create(a); }},
        {"QuinticActionInOut", [](CCActionInterval* a) { return CCEaseQuinticActionInOut::create(a); }},
        {"CircleActionIn", [](CCActionInterval* a) { return CCEaseCircleActionIn::create(a); }},
        {"CircleActionOut", [](CCActionInterval* a) { return CCEaseCircleActionOut::create(a); }},
        {"CircleActionInOut", [](CCActionInterval* a) { return CCEaseCircleActionInOut::create(a); }},
        {"CubicActionIn", [](CCActionInterval* a) { return CCEaseCubicActionIn::create(a); }},
        {"CubicActionOut", [](CCActionInterval* a) { return CCEaseCubicActionOut::create(a); }},
        {"CubicActionInOut", [](CCActionInterval* a) { return CCEaseCubicActionInOut::create(a); }},
    };
    if (auto it = makers.find(name); it != makers.end()) {
        return it->second(inner);
    }
    // "Bezier p0 p1 p2 p3"
    std::istringstream words(name);
    std::string word;
    words >> word;
    // A name that is neither in the map nor a Bezier gives null, which the golden test reports
    // together with the row's name.
    if (word != "Bezier") {
        return nullptr;
    }
    float p[4] = {};
    for (float& value : p) {
        words >> word;
        // from_chars ignores the locale and rounds to the nearest float, so "0.1" becomes the same
        // value as the literal 0.1f.
        std::from_chars(word.data(), word.data() + word.size(), value);
    }
    return bezierOf(inner, p[0], p[1], p[2], p[3]);
}

struct EaseExRow {
    std::string name;
    std::vector<float> values;
};

std::vector<EaseExRow> readEaseExGolden() {
    // If the file can't be opened, the first getline fails and the result is an empty list; the
    // row count check in the golden test catches that.
    std::ifstream in(std::string(VELMO_TEST_FIXTURES) + "/Studio/action/ease_ex_golden.txt");
    std::vector<EaseExRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        // The separator includes its spaces. In "Bezier 0 0 1 1 | 0 1" the name is "Bezier 0 0 1
        // 1", and bar + 3 steps over the separator to the first number.
        const size_t bar = line.find(" | ");
        if (line.empty() || line[0] == '#' || bar == std::string::npos) {
            continue;
        }
        EaseExRow row{line.substr(0, bar), {}};
        std::istringstream numbers(line.substr(bar + 3));
        std::string number;
        while (numbers >> number) {
            float value = 0;
            // The values are compared with ==, so the text must turn back into the exact float.
            // Parsing as a double and narrowing would round twice.
            std::from_chars(number.data(), number.data() + number.size(), value);
            row.values.push_back(value);
        }
        rows.push_back(row);
    }
    return rows;
}

class EaseExTest : public EngineTest {};

TEST_F(EaseExTest, CurvesMatchTheGoldenTableAtFivePoints) {
    const float times[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    const std::vector<EaseExRow> rows = readEaseExGolden();
    // Without this check an empty table would run no iterations and the test would pass. The
    // number has to change whenever a row is added to or dropped from the fixture.
    ASSERT_EQ(rows.size(), 19u) << "the golden fixture is missing or short";
    for (const EaseExRow& row : rows) {
        // One value for each entry of times; this also keeps the index in the loop below within
        // bounds.
        ASSERT_EQ(row.values.size(), 5u) << row.name;
        EaseExProbe* probe = EaseExProbe::make();
        CCActionInterval* ease = easeExNamed(row.name, probe);
        ASSERT_NE(ease, nullptr) << row.name;
        for (int i = 0; i < 5; ++i) {
            // One ease serves all five times, so its result must depend on t alone and not on
            // earlier updates.
            ease->update(times[i]);
            // Bit for bit: the reference rounds every step as the curve does.
            EXPECT_EQ(probe->last, row.values[static_cast<size_t>(i)]) << row.name << " at t = " << times[i];
        }
    }
}

TEST_F(EaseExTest, AnUnsetBezierPassesZeroForEveryTime) {
    EaseExProbe* probe = EaseExProbe::make();
    CCEaseBezierAction* ease = CCEaseBezierAction::create(probe);
    // The result stays 0 even at t = 1, where a curve with a last control value of 1 would end on
    // 1.
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        ease->update(t);
        EXPECT_EQ(probe->last, 0.0f) << t;
    }
}

TEST_F(EaseExTest, ReversesKeepTheCurveAroundTheReversedInnerAction) {
    // A quadratic ease-in reverses to a quadratic ease-in, not its mirror.
    CCFiniteTimeAction* reversed = CCEaseQuadraticActionIn::create(EaseExProbe::make())->reverse();
    // The cast succeeds only if reverse() built the same ease class, which is the first half of
    // the claim; the inner probe's flag is the second half.
    auto* quadIn = dynamic_cast<CCEaseQuadraticActionIn*>(reversed);
    ASSERT_NE(quadIn, nullptr);
    auto* inner = dynamic_cast<EaseExProbe*>(quadIn->getInnerAction());
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->reversed);
    quadIn->update(0.5f);
    // 0.5 * 0.5 = 0.25. The mirrored curve, a quadratic ease-out, would give 1 - 0.25 = 0.75 here,
    // so this time tells the two apart.
    EXPECT_EQ(inner->last, 0.25f);

    // Every class's reverse is its own class around the reversed inner action.
    const std::vector<std::function<CCActionInterval*(CCActionInterval*)>> makers = {
        [](CCActionInterval* a) { return CCEaseQuadraticActionOut::create(a); },
        [](CCActionInterval* a) { return CCEaseQuinticActionInOut::create(a); },
        [](CCActionInterval* a) { return CCEaseCircleActionOut::create(a); },
        [](CCActionInterval* a) { return CCEaseCubicActionInOut::create(a); },
    };
    for (size_t i = 0; i < makers.size(); ++i) {
        CCActionInterval* ease = makers[i](EaseExProbe::make());
        // The cast to CCActionEase gives access to getInnerAction(), while typeid on the
        // dereferenced pointers still compares the actual classes of both objects.
        auto* back = dynamic_cast<CCActionEase*>(ease->reverse());
        ASSERT_NE(back, nullptr) << i;
        EXPECT_EQ(typeid(*back), typeid(*ease)) << i;
        EXPECT_TRUE(static_cast<EaseExProbe*>(back->getInnerAction())->reversed) << i;
    }

    // The Bezier reverse runs its control values backwards: (0, 0, 1, 1)
    // reverses to (1, 1, 0, 0).
    auto* bezierBack = dynamic_cast<CCEaseBezierAction*>(bezierOf(EaseExProbe::make(), 0, 0, 1, 1)->reverse());
    ASSERT_NE(bezierBack, nullptr);
    auto* backProbe = static_cast<EaseExProbe*>(bezierBack->getInnerAction());
    bezierBack->update(0.25f);
    // With (1, 1, 0, 0) only the first two terms count: 0.75^3 + 3 * 0.25 * 0.75^2 = 0.421875 +
    // 0.421875. The forward curve would give 0.15625.
    EXPECT_EQ(backProbe->last, 0.84375f);
    bezierBack->update(1.0f);
    // At t = 1 only the last control value has weight, and after the reversal that is 0.
    EXPECT_EQ(backProbe->last, 0.0f);
}

TEST_F(EaseExTest, CopiesCarryTheCurveAndTheBezierControlValues) {
    auto* bezier = bezierOf(EaseExProbe::make(), 0.1f, 0.4f, 0.8f, 0.9f);
    // copy() returns a reference the test owns, unlike the pooled results of create(), hence the
    // release at the end.
    auto* copy = dynamic_cast<CCEaseBezierAction*>(bezier->copy());
    ASSERT_NE(copy, nullptr);
    auto* copyProbe = dynamic_cast<EaseExProbe*>(copy->getInnerAction());
    ASSERT_NE(copyProbe, nullptr);
    // A shared inner action would let an update of the copy drive the original's target as well.
    EXPECT_NE(copy->getInnerAction(), bezier->getInnerAction());
    copy->update(0.5f);
    // 0.125 * 0.1 + 0.375 * 0.4 + 0.375 * 0.8 + 0.125 * 0.9 = 0.575. The trailing digits are the
    // float rounding, which the exact comparison includes.
    EXPECT_EQ(copyProbe->last, 0.575000048f);
    copy->release();

    auto* quint = CCEaseQuinticActionOut::create(EaseExProbe::make());
    auto* quintCopy = dynamic_cast<CCEaseQuinticActionOut*>(quint->copy());
    ASSERT_NE(quintCopy, nullptr);
    quintCopy->update(0.25f);
    // The quintic ease-out is 1 + (t - 1)^5, so at 0.25 it gives 1 - 0.75^5 = 0.7626953125.
    EXPECT_EQ(static_cast<EaseExProbe*>(quintCopy->getInnerAction())->last, 0.762695312f);
    quintCopy->release();
}

} // namespace
