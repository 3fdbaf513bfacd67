// CCTransformHelp: conversions between a record's position, skews and scales
// and an affine matrix, and the helpers built on them. They keep nothing
// between calls (every matrix and point is local), so the loader's thread and
// the main thread call them at once.
#pragma once

#include "Studio/Armature/datas/CCBaseData.h"
#include "cocoa/CCAffineTransform.h"

namespace engine::extension {

class CCTransformHelp {
public:
    // The record's linear part and position as a matrix; equal and opposite
    // skews are a rotation.
    static void nodeToMatrix(const CCBaseData& node, CCAffineTransform& matrix);
    // Position, skews and scales of the matrix; no other field changes.
    static void matrixToNode(const CCAffineTransform& matrix, CCBaseData& node);
    // The node's transform expressed in the parent's space (position, skews
    // and scales of node change).
    static void transformFromParent(CCBaseData& node, const CCBaseData& parentNode);
    // Adds (or takes away) the source's position, skews and scales.
    static void nodeConcat(CCBaseData& target, CCBaseData& source);
    static void nodeSub(CCBaseData& target, CCBaseData& source);
};

} // namespace engine::extension
