// The one degrees-to-radians factor of the engine and its extensions: nodes,
// particles, the camera action, physics sprites and armatures turn a
// script's degrees into radians by the same float, so that a rotation gives
// the same matrix wherever it is applied.
#pragma once

namespace engine {

constexpr float kDegreesToRadians = 0.017453292f;
// Pi and its half as floats, for the actions' curves and waves.
constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.57079637f;
// Pi in double precision, for the armature readers' turn of a skew.
constexpr double kPiDouble = 3.14159265358979323846;

} // namespace engine
