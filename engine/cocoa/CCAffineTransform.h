// The 2D affine transform record and its functions. A point maps as
// x' = a x + c y + tx, y' = b x + d y + ty: (a, b) is the image of the x axis,
// (c, d) that of the y axis.
#pragma once

#include "cocoa/CCGeometry.h"

namespace engine {

struct CCAffineTransform {
    float a, b, c, d;
    float tx, ty;
};

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
inline CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return __CCAffineTransformMake(a, b, c, d, tx, ty);
}
CCAffineTransform CCAffineTransformMakeIdentity();

// Each coordinate is summed in double precision and rounded to float once.
CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t);
inline CCPoint CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t) {
    return __CCPointApplyAffineTransform(point, t);
}
// The axis-aligned box of the four mapped corners.
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& t);

// Translation in the transform's own space.
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty);
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, float angle);
// t1 applied first, then t2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
// A singular transform is not detected: the result holds infinities or NaNs.
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);

// a = d = 1, the rest 0.
extern const CCAffineTransform CCAffineTransformIdentity;

} // namespace engine
