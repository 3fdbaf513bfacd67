// What the XML and JSON armature readers share: whole-number arithmetic that
// saturates instead of overflowing on file values, and the skew fix-up that
// makes a bone's frames turn the short way.
#pragma once

namespace engine {
class CCArray;
}

namespace engine::extension {

// A multiplier of frame positions that nothing changes.
inline constexpr float s_PositionReadScale = 1.0f;

// a + b, saturating at the ends of int.
int armatureSaturatingAdd(int a, int b);
// Walking back from the last CCFrameData, a skew more than pi (double) away
// from the next frame's moves a whole turn toward it; each change is seen by
// the next step.
void armatureMakeSkewsContinuous(CCArray& frames);

} // namespace engine::extension
