// The armature data records: their defaults, the delta of subtract (skew
// range, colour, whole turns), colours as unclamped ints, what the copies
// take, and how the containers of names store and list.
#include "EngineTest.h"

#include "Studio/Armature/datas/CCAnimationData.h"
#include "Studio/Armature/datas/CCArmatureData.h"
#include "Studio/Armature/datas/CCContourData.h"
#include "Studio/Armature/datas/CCTextureData.h"
#include "Studio/Armature/utils/CCTweenFunction.h"

#include <cmath>

namespace engine::test {
namespace {

using namespace engine::extension;

// The product is formed in double and rounded to float once, at the end.
constexpr float kTwoPiF = static_cast<float>(2 * 3.14159265358979323846);

using ArmatureRecordsTest = EngineTest;

// Expected values are written as plain numbers, not as the engine's constants, so a changed
// constant fails here too. The text dumps in ArmatureTestSupport.h leave out fields equal to
// several of these defaults and must change with them.
TEST_F(ArmatureRecordsTest, DefaultsOfEveryRecord) {
    CCBaseData base;
    EXPECT_EQ(base.x, 0);
    EXPECT_EQ(base.scaleX, 1);
    EXPECT_EQ(base.scaleY, 1);
    EXPECT_FALSE(base.useColor);
    EXPECT_EQ(base.alpha, 255);
    EXPECT_EQ(base.blue, 255);

    CCFrameData frame;
    EXPECT_EQ(frame.duration, 1);
    EXPECT_EQ(frame.displayIndex, 0);
    EXPECT_EQ(frame.blendFunc.src, 1u);
    EXPECT_EQ(frame.blendFunc.dst, 771u);
    EXPECT_FALSE(frame.tweenFrame);
    EXPECT_EQ(frame.easingParams, nullptr);

    // Each display class sets its own kind in its constructor; the plain base record keeps 3.
    EXPECT_EQ(CCDisplayData().displayType, 3);
    EXPECT_EQ(CCSpriteDisplayData().displayType, 0);
    EXPECT_EQ(CCArmatureDisplayData().displayType, 1);
    EXPECT_EQ(CCParticleDisplayData().displayType, 2);
    EXPECT_FLOAT_EQ(CCArmatureData().dataVersion, 0.1f);

    CCMovementData movement;
    EXPECT_TRUE(movement.loop);
    EXPECT_EQ(movement.scale, 1);
    EXPECT_EQ(movement.duration, 0);
    CCMovementBoneData movementBone;
    EXPECT_EQ(movementBone.scale, 1);
    EXPECT_EQ(movementBone.delay, 0);
    CCTextureData texture;
    EXPECT_EQ(texture.pivotX, 0.5f);
    EXPECT_EQ(texture.pivotY, 0.5f);
    EXPECT_EQ(texture.width, 0);

    // create() hands the pool its reference.
    CCBaseData* made = CCBaseData::create();
    EXPECT_EQ(made->retainCount(), 1u);
    // The one reference is already promised to the pool, so code that keeps the record beyond the
    // pool's next drain must retain it.
    EXPECT_EQ(made->autoreleaseCount(), 1u);
    EXPECT_NE(CCBoneData::create(), nullptr);
    EXPECT_NE(CCFrameData::create(), nullptr);
}

// With the limit, a skew difference beyond half a turn is brought back by a whole turn, so a tween
// takes the short way round. Without it the plain difference stays.
TEST_F(ArmatureRecordsTest, SubtractBringsSkewsIntoRangeOnlyWithTheLimit) {
    struct Case {
        float difference;
        bool limit;
        float expected;
    };
    // Half a turn is about 3.1416: 3 lies inside and stays, -3.5 lies outside and becomes about
    // 2.7832, and 7 becomes about 0.7168.
    const Case cases[] = {
        {-7, true, -7 + kTwoPiF},       {7, true, 7 - kTwoPiF}, {-7, false, -7}, {7, false, 7}, {3, true, 3},
        {-3.5f, true, -3.5f + kTwoPiF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difference << (c.limit ? " limited" : ""));
        CCBaseData from, to, delta;
        from.skewX = 1;
        from.skewY = 2;
        // Both records start from non-zero skews, different for each axis, so a result that
        // ignored from or mixed up the axes would miss the expected value.
        to.skewX = 1 + c.difference;
        to.skewY = 2 + c.difference;
        delta.subtract(&from, &to, c.limit);
        EXPECT_NEAR(delta.skewX, c.expected, 1e-5);
        EXPECT_NEAR(delta.skewY, c.expected, 1e-5);
    }
    // Pins the expected value itself to a decimal, since the table computes it with the same
    // constant.
    EXPECT_NEAR(-7 + kTwoPiF, -0.7168, 1e-4);
}

TEST_F(ArmatureRecordsTest, SubtractTakesPositionScaleColourAndWholeTurns) {
    CCBaseData from, to, delta;
    from.x = 1;
    from.y = 2;
    from.scaleX = 2;
    to.x = 4;
    to.y = -2;
    to.scaleY = 3;
    to.useColor = true;
    to.alpha = 100;
    to.red = 0;
    // These two are set on the result record beforehand to show that subtract() does not write
    // them.
    delta.zOrder = 7;
    delta.tweenRotation = 5;
    delta.subtract(&from, &to, true);
    EXPECT_EQ(delta.x, 3);
    EXPECT_EQ(delta.y, -4);
    // from.scaleX is 2 and to.scaleX is still the default 1, which gives -1; for y it is 3 - 1 =
    // 2.
    EXPECT_EQ(delta.scaleX, -1);
    EXPECT_EQ(delta.scaleY, 2);
    // Only to has a colour: the deltas are from the defaults of 255.
    EXPECT_TRUE(delta.useColor);
    // 100 - 255 = -155. Deltas can be negative, which is why the channels are ints and not bytes.
    EXPECT_EQ(delta.alpha, -155);
    EXPECT_EQ(delta.red, -255);
    EXPECT_EQ(delta.green, 0);
    // Left as they were.
    EXPECT_EQ(delta.zOrder, 7);
    EXPECT_EQ(delta.tweenRotation, 5);

    // Without a colour anywhere the colour deltas are 0.
    CCBaseData plain;
    // Both ends are the same record and neither uses colour. The channels of the result still have
    // to be written, as a new record starts them at 255 and not at 0.
    plain.subtract(&from, &from, false);
    EXPECT_FALSE(plain.useColor);
    EXPECT_EQ(plain.alpha, 0);
    EXPECT_EQ(plain.blue, 0);

    // A tween rotation of to: a whole turn onto skewX and off skewY, after
    // the range step (which would otherwise take the turns away again).
    CCBaseData start, end;
    end.skewX = 1;
    end.tweenRotation = 1;
    CCBaseData turning;
    turning.subtract(&start, &end, true);
    // The skew difference of 1 plus one turn gives about 7.2832. Applying the range step
    // afterwards would bring that back to 1, and skewY back to 0.
    EXPECT_NEAR(turning.skewX, 1 + kTwoPiF, 1e-5);
    EXPECT_NEAR(turning.skewY, -kTwoPiF, 1e-5);
}

TEST_F(ArmatureRecordsTest, ColoursAreIntsCutToBytesOnlyWhenRead) {
    CCBaseData data;
    data.red = 300;
    data.green = -1;
    data.blue = 255;
    data.alpha = 256;
    ccColor4B colour = data.getColor();
    // Each channel keeps its low eight bits: 300 - 256 = 44, -1 becomes 255 and 256 becomes 0.
    // Nothing is clamped to the nearest end.
    EXPECT_EQ(colour.r, 44);
    EXPECT_EQ(colour.g, 255);
    EXPECT_EQ(colour.b, 255);
    EXPECT_EQ(colour.a, 0);
    data.setColor(ccc4(1, 2, 3, 4));
    EXPECT_EQ(data.red, 1);
    EXPECT_EQ(data.alpha, 4);
    // Setting a colour does not switch it on; whoever wants it applied must set useColor as well.
    EXPECT_FALSE(data.useColor);
}

TEST_F(ArmatureRecordsTest, FrameCopiesTakeAFreshParameterArrayAndNotTheIndexOrNames) {
    CCFrameData source;
    source.x = 3;
    source.frameIndex = 9;
    source.duration = 4;
    source.displayIndex = -1;
    source.easing = -1;
    source.tweenFrame = true;
    source.blendFunc = ccBlendFunc{770, 1};
    source.eventName = "hit";
    source.easingParamCount = 3;
    source.easingParams = new float[3]{0.1f, 0.2f, 0.3f};

    CCFrameData copy;
    // The target starts with its own index and a shorter array, so the copy has to keep the first
    // and replace the second along with its count.
    copy.frameIndex = 2;
    copy.easingParamCount = 1;
    copy.easingParams = new float[1]{5};
    copy.copy(&source);
    EXPECT_EQ(copy.x, 3);
    EXPECT_EQ(copy.duration, 4);
    EXPECT_EQ(copy.displayIndex, -1);
    EXPECT_EQ(copy.easing, -1);
    EXPECT_TRUE(copy.tweenFrame);
    EXPECT_EQ(copy.blendFunc.src, 770u);
    EXPECT_EQ(copy.frameIndex, 2);
    // The event name stays behind, so a copied frame does not carry the source's event with it.
    EXPECT_EQ(copy.eventName, "");
    ASSERT_EQ(copy.easingParamCount, 3);
    ASSERT_NE(copy.easingParams, source.easingParams);
    // Changing the source after the copy shows that the two arrays are separate and not just at
    // different addresses for the moment.
    source.easingParams[2] = 9;
    EXPECT_EQ(copy.easingParams[2], 0.3f);
    // The custom curve reads items 1, 3, 5 and 7 of any array: past the
    // three values they are 0 (and readable).
    EXPECT_FLOAT_EQ(CCTweenFunction::tweenTo(0.5f, kCCTweenCustomEasing, copy.easingParams), 0.125f * 0.2f);
    // The array is longer than easingParamCount says, and the extra items are zero. Only item 1
    // therefore counts in the curve above: 0.5^3 * 0.2 = 0.025.
    for (int i = 3; i < CCFrameData::kEasingParamsRead; ++i) {
        EXPECT_EQ(copy.easingParams[i], 0) << i;
    }

    // From a plain record: the frame's own fields stay.
    CCBaseData base;
    base.x = 7;
    // Called with a base record, copy() takes only the shared fields; duration and the parameters
    // still come from the earlier copy.
    copy.copy(&base);
    EXPECT_EQ(copy.x, 7);
    EXPECT_EQ(copy.duration, 4);
    EXPECT_EQ(copy.easingParamCount, 3);

    // No parameters: no array.
    CCFrameData none;
    // The target still holds three parameters here, so this copy must clear both the count and the
    // pointer, not merely skip the array.
    copy.copy(&none);
    EXPECT_EQ(copy.easingParamCount, 0);
    EXPECT_EQ(copy.easingParams, nullptr);
}

TEST_F(ArmatureRecordsTest, DisplayCopiesTakeTheSkinOnlyFromASpriteDisplay) {
    CCSpriteDisplayData sprite;
    sprite.displayName = "a.png";
    sprite.skinData.x = 4;
    CCSpriteDisplayData target;
    target.copy(&sprite);
    EXPECT_EQ(target.displayName, "a.png");
    EXPECT_EQ(target.skinData.x, 4);

    CCArmatureDisplayData armature;
    armature.displayName = "nested";
    target.copy(&armature);
    EXPECT_EQ(target.displayName, "nested");
    // displayType now says 1 although the object is still a CCSpriteDisplayData, so the field
    // alone does not tell the C++ class of a record. The old skin stays too.
    EXPECT_EQ(target.displayType, 1);
    EXPECT_EQ(target.skinData.x, 4);
}

TEST_F(ArmatureRecordsTest, NamedContainersStoreListAndReplace) {
    CCAnimationData animation;
    auto* first = new CCMovementData();
    first->name = "walk";
    auto* second = new CCMovementData();
    second->name = "walk";
    auto* unnamed = new CCMovementData();
    animation.addMovement(first);
    animation.addMovement(second);
    animation.addMovement(unnamed);
    // The dictionary keeps one entry per name while movementNames records each named addition, so
    // its size can exceed the count. The movement without a name enters neither.
    EXPECT_EQ(animation.getMovementCount(), 1);
    EXPECT_EQ(animation.movementNames, (std::vector<std::string>{"walk", "walk"}));
    EXPECT_EQ(animation.getMovement("walk"), second);
    EXPECT_EQ(animation.getMovement(""), nullptr);
    // The replaced movement is back to the one reference from new: the container let go of its own
    // when the second took its place.
    EXPECT_EQ(first->retainCount(), 1u);
    // The casts give the list one element type. The releases drop the test's own references, while
    // second stays alive through the animation.
    for (CCObject* o :
         {static_cast<CCObject*>(first), static_cast<CCObject*>(second), static_cast<CCObject*>(unnamed)}) {
        o->release();
    }

    CCArmatureData armature;
    auto* bone = new CCBoneData();
    bone->init();
    bone->name = "b";
    auto* nameless = new CCBoneData();
    armature.addBoneData(bone);
    armature.addBoneData(nameless);
    // The bone without a name is dropped silently, with no entry under an empty key.
    EXPECT_EQ(armature.bones.count(), 1u);
    EXPECT_EQ(armature.getBoneData("b"), bone);
    EXPECT_EQ(armature.getBoneData("none"), nullptr);
    bone->release();
    nameless->release();

    CCMovementData movement;
    auto* movementBone = new CCMovementBoneData();
    movementBone->init();
    movement.addMovementBoneData(movementBone);
    // The name is read at the moment of adding, so a record must be named first. The same object
    // is accepted below once it has one.
    EXPECT_EQ(movement.boneMovements.count(), 0u);
    movementBone->name = "b";
    movement.addMovementBoneData(movementBone);
    EXPECT_EQ(movement.getMovementBoneData("b"), movementBone);
    auto* frame = new CCFrameData();
    movementBone->addFrameData(frame);
    EXPECT_EQ(movementBone->getFrameData(0), frame);
    // An index past the end or below zero gives null, so callers can probe for a frame without
    // checking the count.
    EXPECT_EQ(movementBone->getFrameData(1), nullptr);
    EXPECT_EQ(movementBone->getFrameData(-1), nullptr);
    frame->release();
    movementBone->release();
}

TEST_F(ArmatureRecordsTest, AContourOwnsTheVerticesItMakes) {
    CCContourData contour;
    contour.init();
    CCPoint a(1, 2);
    // The point is a local on the stack; the contour makes a vertex record of its own from the
    // coordinates.
    contour.addVertex(&a);
    ASSERT_EQ(contour.vertices.count(), 1u);
    auto* vertex = static_cast<CCContourVertex2*>(contour.vertices.objectAtIndex(0));
    EXPECT_EQ(vertex->x, 1);
    EXPECT_EQ(vertex->y, 2);
    // The array in the contour holds the only reference, so the vertex goes away with it and the
    // caller has nothing to release.
    EXPECT_EQ(vertex->retainCount(), 1u);

    CCTextureData texture;
    auto* held = new CCContourData();
    texture.addContourData(held);
    // One reference is the test's and one the texture's, so a caller still has to release what it
    // made with new.
    EXPECT_EQ(held->retainCount(), 2u);
    held->release();
}

} // namespace
} // namespace engine::test
