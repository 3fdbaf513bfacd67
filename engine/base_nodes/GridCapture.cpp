/*
 * Brackets a node's drawing between a matrix push and pop, with a grid's capture inside; each
 * begin needs an end given the same grid.
 */
#include "base_nodes/GridCapture.h"

#include "base_nodes/CCNode.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"

namespace engine {

void beginGridVisit(CCNode* node, CCGridBase* grid, GridCaptureFrom from) {
    kmGLPushMatrix();
    if (grid) {
        grid->retain();
        grid->beforeDraw();
        if (from == GridCaptureFrom::Identity) {
            node->transformAncestors();
        }
    }
}

void endGridVisit(CCNode* node, CCGridBase* grid) {
    if (grid) {
        grid->afterDraw(node);
        // Comes after afterDraw, since it may drop the last reference.
        grid->release();
    }
    kmGLPopMatrix();
}

} // namespace engine
