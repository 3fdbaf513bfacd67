/*
 * Turns position, skews in radians and scales into an affine matrix and back. Work that needs real
 * composition, such as moving a node into its parent's space, goes through matrices and is then
 * read back into the record. The concat and sub helpers skip matrices and work field by field.
 */
#include "Studio/Armature/utils/CCTransformHelp.h"

#include <cmath>

namespace engine::extension {

void CCTransformHelp::nodeToMatrix(const CCBaseData& node, CCAffineTransform& matrix) {
    // Sine and cosine in double, the products stored as floats.
    if (node.skewX == -node.skewY) {
        const double sine = std::sin(static_cast<double>(node.skewX));
        const double cosine = std::cos(static_cast<double>(node.skewX));
        matrix.a = static_cast<float>(node.scaleX * cosine);
        matrix.b = static_cast<float>(node.scaleX * -sine);
        matrix.c = static_cast<float>(node.scaleY * sine);
        matrix.d = static_cast<float>(node.scaleY * cosine);
    } else {
        matrix.a = static_cast<float>(node.scaleX * std::cos(static_cast<double>(node.skewY)));
        matrix.b = static_cast<float>(node.scaleX * std::sin(static_cast<double>(node.skewY)));
        matrix.c = static_cast<float>(node.scaleY * std::sin(static_cast<double>(node.skewX)));
        matrix.d = static_cast<float>(node.scaleY * std::cos(static_cast<double>(node.skewX)));
    }
    matrix.tx = node.x;
    matrix.ty = node.y;
}

void CCTransformHelp::matrixToNode(const CCAffineTransform& matrix, CCBaseData& node) {
    // The images of the unit vectors under the linear part alone.
    CCPoint helpPoint1 = CCPointApplyAffineTransform(CCPoint(0, 1), matrix);
    helpPoint1.x -= matrix.tx;
    helpPoint1.y -= matrix.ty;
    CCPoint helpPoint2 = CCPointApplyAffineTransform(CCPoint(1, 0), matrix);
    helpPoint2.x -= matrix.tx;
    helpPoint2.y -= matrix.ty;

    // The image of (0, 1) is (c, d), whose angle is a quarter turn minus skewX. With skewX 0.5 and
    // scaleY 2 it is about (0.96, 1.76), angle 1.07, and 1.57 - 1.07 gives 0.5 back.
    node.skewX = 1.5707964f - std::atan2(helpPoint1.y, helpPoint1.x);
    node.skewY = std::atan2(helpPoint2.y, helpPoint2.x);
    // Roots are never negative, so a mirrored axis returns as a positive scale with its skew half
    // a turn away.
    node.scaleX = std::sqrt(matrix.a * matrix.a + matrix.b * matrix.b);
    node.scaleY = std::sqrt(matrix.c * matrix.c + matrix.d * matrix.d);
    node.x = matrix.tx;
    node.y = matrix.ty;
}

void CCTransformHelp::transformFromParent(CCBaseData& node, const CCBaseData& parentNode) {
    CCAffineTransform matrix;
    CCAffineTransform parentMatrix;
    nodeToMatrix(node, matrix);
    nodeToMatrix(parentNode, parentMatrix);
    // The parent's matrix must be invertible, so neither of its scales may be zero. A node at x 30
    // with scale 2 under a parent at x 10 with scale 2 becomes x 10, scale 1.
    parentMatrix = CCAffineTransformInvert(parentMatrix);
    matrix = CCAffineTransformConcat(matrix, parentMatrix);
    matrixToNode(matrix, node);
}

void CCTransformHelp::nodeConcat(CCBaseData& target, CCBaseData& source) {
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    // Scales add rather than multiply, so the source acts as a difference and a neutral one has
    // scale 0, not 1.
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void CCTransformHelp::nodeSub(CCBaseData& target, CCBaseData& source) {
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

} // namespace engine::extension
