/*
 * Provides the overflow-proof addition and the pass over neighbouring frames that keeps skew
 * angles within a short turn of each other.
 */
#include "Studio/Armature/utils/ArmatureReadSupport.h"

#include "Studio/Armature/datas/CCFrameData.h"
#include "cocoa/CCArray.h"
#include "support/Angles.h"

#include <climits>

namespace engine::extension {

namespace {
// Going from 3.0 to -3.0 the difference is -6.0, so previous becomes about -3.28 and the gap
// shrinks to 0.28. A difference of exactly pi changes nothing.
float turnToward(float previous, double difference) {
    if (difference < -kPiDouble || difference > kPiDouble) {
        return static_cast<float>(difference < 0 ? previous - 2 * kPiDouble : previous + 2 * kPiDouble);
    }
    return previous;
}
} // namespace

int armatureSaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
}

void armatureMakeSkewsContinuous(CCArray& frames) {
    // The last frame stays fixed as the reference. The cast to int makes an empty list start at -1
    // and skip the loop.
    for (int i = static_cast<int>(frames.count()) - 1; i > 0; --i) {
        auto* current = static_cast<CCFrameData*>(frames.objectAtIndex(static_cast<unsigned>(i)));
        auto* previous = static_cast<CCFrameData*>(frames.objectAtIndex(static_cast<unsigned>(i - 1)));
        previous->skewX = turnToward(previous->skewX, static_cast<double>(current->skewX) - previous->skewX);
        previous->skewY = turnToward(previous->skewY, static_cast<double>(current->skewY) - previous->skewY);
    }
}

} // namespace engine::extension
