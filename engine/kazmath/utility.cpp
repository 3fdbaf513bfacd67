// Scalar helpers of the engine's matrix module.
#include "kazmath/utility.h"

kmScalar kmDegreesToRadians(kmScalar degrees) { return degrees * (kmPI / 180.0f); }

kmScalar kmRadiansToDegrees(kmScalar radians) { return radians * (180.0f / kmPI); }
