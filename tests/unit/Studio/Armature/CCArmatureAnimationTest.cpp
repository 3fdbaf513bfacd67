// The armature animation at 1/60 s steps: when movement events arrive (blend
// end, completion, loops), frame events of key frames passed, also when a
// step skips them, movement lists, the bones' values against the linear
// interpolation computed by hand, easing of short and full Bezier frames,
// the dropped long step, speed scales, and the names and indexes refused.
#include "ArmatureNodeSupport.h"

#include "Studio/Armature/animation/CCTween.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"

#include <algorithm>
#include <functional>

namespace engine::test {
namespace {

using namespace engine::extension;

constexpr float kStep = 1.0f / 60.0f;

// Writes every event it is told, with the step it arrived in.
class AnimationEventLog : public CCObject {
public:
    void onMovement(CCArmature*, MovementEventType type, const char* id) {
        lines.push_back(std::to_string(step) + " movement " + std::to_string(type) + " " + id);
    }
    void onFrame(CCBone* bone, const char* name, int origin, int current) {
        lines.push_back(std::to_string(step) + " frame " + bone->getName() + " " + name + " " + std::to_string(origin) +
                        " " + std::to_string(current));
    }
    std::vector<std::string> lines;
    int step = 0;
};

class ArmatureAnimationRenderTest : public ArmatureGLFixture {
protected:
    // "hero": one bone b whose x equals the frame index on every key frame
    // (0, 10, 20, 29) of "once" (30 frames, blend 10, played once, an event
    // on frame 10); "loop" (10 frames, blend 5, looping); "a" and "b" of two
    // frames each for the lists; "slow" of scale 0.5.
    void SetUp() override {
        ArmatureGLFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ArmatureBuilder b("hero");
        b.bone("b");
        CCMovementData* once = b.movement("once", 30, 10, 30, false);
        for (int index : {0, 10, 20, 29}) {
            CCFrameData* f = ArmatureBuilder::frame(once, "b", index, static_cast<float>(index));
            if (index == 10) {
                f->eventName = "e10";
            }
        }
        CCMovementData* loop = b.movement("loop", 10, 5, 10, true);
        ArmatureBuilder::frame(loop, "b", 0, 0);
        ArmatureBuilder::frame(loop, "b", 9, 9);
        for (const char* name : {"a", "b"}) {
            CCMovementData* m = b.movement(name, 2, 0, 2, false);
            ArmatureBuilder::frame(m, "b", 0, 0);
            ArmatureBuilder::frame(m, "b", 1, 1);
        }
        CCMovementData* slow = b.movement("slow", 10, 0, 10, true);
        slow->scale = 0.5f;
        ArmatureBuilder::frame(slow, "b", 0, 0);
        ArmatureBuilder::frame(slow, "b", 9, 9);
        armature = CCArmature::create("hero");
        ASSERT_NE(armature, nullptr);
        armature->retain();
        animation = armature->getAnimation();
        log = new AnimationEventLog();
        animation->setMovementEventCallFunc(log, movementEvent_selector(AnimationEventLog::onMovement));
        animation->setFrameEventCallFunc(log, frameEvent_selector(AnimationEventLog::onFrame));
    }
    void TearDown() override {
        if (armature) {
            armature->release();
        }
        if (log) {
            log->release();
        }
        ArmatureGLFixture::TearDown();
    }
    void steps(int n, float dt = kStep) {
        for (int i = 0; i < n; ++i) {
            ++log->step;
            armature->update(dt);
        }
    }
    float boneX() { return armature->getBone("b")->nodeToArmatureTransform().tx; }

    CCArmature* armature = nullptr;
    CCArmatureAnimation* animation = nullptr;
    AnimationEventLog* log = nullptr;
};

TEST_F(ArmatureAnimationRenderTest, APlayOnceMovementStartsAfterItsBlendAndCompletesAfterItsTween) {
    animation->play("once");
    steps(45);
    // Frame 10 is reached at step 21 (step 10 + j plays frame 29 * j / 30).
    EXPECT_EQ(log->lines,
              (std::vector<std::string>{"10 movement 0 once", "21 frame b e10 10 10", "40 movement 1 once"}));
    EXPECT_EQ(animation->getCurrentMovementID(), "");
}

TEST_F(ArmatureAnimationRenderTest, ALoopingMovementStartsOnceAndCompletesEachLoop) {
    animation->play("loop");
    steps(36);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"5 movement 0 loop", "15 movement 2 loop", "25 movement 2 loop",
                                                    "35 movement 2 loop"}));
    EXPECT_EQ(animation->getCurrentMovementID(), "loop");
}

TEST_F(ArmatureAnimationRenderTest, AStepOverAKeyFrameStillQueuesItsEvent) {
    // Without a blend the play's own update enters the main phase: step 1
    // plays frame 1, and a step of 25 frames lands on 26 of 30, frame 25.
    animation->play("once", 0);
    steps(1);
    log->lines.clear();
    steps(1, 25 * kStep);
    EXPECT_EQ(log->lines, std::vector<std::string>{"2 frame b e10 10 25"});
    // gotoAndPlay queues no frame event, wherever it lands.
    log->lines.clear();
    animation->gotoAndPlay(12);
    EXPECT_EQ(log->lines, std::vector<std::string>{});
}

TEST_F(ArmatureAnimationRenderTest, BonesFollowTheLinearFramesAtChosenSteps) {
    animation->play("once");
    // After the 10-frame blend, step 10 + j plays frame 29 * j / 30.
    const std::pair<int, float> checks[] = {{10, 0.0f}, {15, 29 * 15 / 30.0f}, {10, 29 * 25 / 30.0f}, {5, 29.0f}};
    int at = 0;
    for (const auto& [n, x] : checks) {
        steps(n);
        at += n;
        EXPECT_NEAR(boneX(), x, 1e-3) << "step " << at;
    }
}

TEST_F(ArmatureAnimationRenderTest, AShortBezierFrameEasesLinearlyAFullOneAlongItsCurve) {
    struct Case {
        int count;
        float expectedX;
    };
    // At step 25 the pair (0, 29) is halfway: linear 14.5; the curve with
    // p1 = 0 and p3 = p5 = p7 = 1 gives 0.875 of the way.
    const Case cases[] = {{3, 14.5f}, {8, 0.875f * 29}};
    for (const Case& c : cases) {
        ArmatureBuilder b("curve" + std::to_string(c.count));
        b.bone("b");
        CCMovementData* m = b.movement("m", 30, 10, 30, false);
        CCFrameData* first = ArmatureBuilder::frame(m, "b", 0, 0);
        ArmatureBuilder::frame(m, "b", 29, 29);
        const float params[] = {0, 0, 0, 1, 0, 1, 0, 1};
        first->easing = kCCTweenCustomEasing;
        first->easingParamCount = c.count;
        first->easingParams = CCFrameData::newEasingParams(params, c.count);
        CCArmature* curve = CCArmature::create(("curve" + std::to_string(c.count)).c_str());
        curve->getAnimation()->play("m");
        for (int i = 0; i < 25; ++i) {
            curve->update(kStep);
        }
        EXPECT_NEAR(curve->getBone("b")->nodeToArmatureTransform().tx, c.expectedX, 1e-3) << c.count;
    }
}

TEST_F(ArmatureAnimationRenderTest, ListsPlayInOrderOnceOrAround) {
    struct Case {
        bool loop;
        std::vector<std::string> completed;
        std::string current;
    };
    const Case cases[] = {
        {false, {"a", "b"}, ""},
        {true, {"a", "b", "a", "b", "a"}, "b"},
    };
    for (const Case& c : cases) {
        animation->playWithNames({"a", "b"}, -1, c.loop);
        std::vector<std::string> completed;
        for (int i = 0; i < 12; ++i) {
            log->lines.clear();
            steps(1);
            for (const std::string& line : log->lines) {
                if (line.find(" movement 1 ") != std::string::npos) {
                    completed.push_back(line.substr(line.rfind(' ') + 1));
                }
            }
            if (completed.size() >= c.completed.size()) {
                break;
            }
        }
        EXPECT_EQ(completed, c.completed) << c.loop;
        steps(c.loop ? 0 : 4);
        EXPECT_EQ(animation->getCurrentMovementID(), c.current) << c.loop;
    }
}

TEST_F(ArmatureAnimationRenderTest, UnknownNamesAndIndexesAreIgnoredAndLogged) {
    animation->play("loop");
    const std::function<void()> calls[] = {
        [&] { animation->play("nosuch"); },
        [&] { animation->playWithIndex(99); },
        [&] { animation->playWithIndex(-1); },
        [&] {
            animation->playWithNames({"a", "nosuch"});
        },
        [&] {
            animation->playWithIndexes({0, 9});
        },
        [&] {
            CCArray* mixed = CCArray::create();
            mixed->addObject(CCString::create("a"));
            mixed->addObject(CCInteger::create(1));
            animation->playWithArray(mixed);
        },
    };
    for (const auto& call : calls) {
        const std::string out = captureStdout(call);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(animation->getCurrentMovementID(), "loop");
    }
}

TEST_F(ArmatureAnimationRenderTest, ALongStepIsDroppedAndSpeedScalesReachTheTweens) {
    animation->play("loop");
    steps(3);
    const float x = boneX();
    steps(1, 1.5f);
    EXPECT_FLOAT_EQ(boneX(), x);
    animation->play("slow");
    animation->setSpeedScale(2);
    EXPECT_FLOAT_EQ(animation->getProcessScale(), 1.0f);
    EXPECT_FLOAT_EQ(armature->getBone("b")->getTween()->getProcessScale(), 1.0f);
}

TEST_F(ArmatureAnimationRenderTest, ATweensControllerIsForgottenWhenItDies) {
    CCTween* tween = armature->getBone("b")->getTween();
    tween->retain();
    auto* other = new CCArmatureAnimation();
    tween->setAnimation(other);
    other->release();
    EXPECT_EQ(tween->getAnimation(), nullptr);
    tween->release();
}

} // namespace
} // namespace engine::test
