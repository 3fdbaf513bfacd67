// Conversion of a 2D affine transform into a 4x4 GL matrix.
#pragma once

#include "cocoa/CCAffineTransform.h"

namespace engine {

// Fills the 16-float column-major matrix m: the transform's linear part and
// translation, 1 on the z and w diagonal, 0 elsewhere.
void CGAffineToGL(const CCAffineTransform* t, float* m);

} // namespace engine
