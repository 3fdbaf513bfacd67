// Scalar helpers of the engine's matrix module.
#pragma once

typedef float kmScalar;

#define kmPI 3.14159265358979323846f
#define kmEpsilon 0.0001f

// Degrees to radians and back, in single precision like the matrices.
kmScalar kmDegreesToRadians(kmScalar degrees);
kmScalar kmRadiansToDegrees(kmScalar radians);
