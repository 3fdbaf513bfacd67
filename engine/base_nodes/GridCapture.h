// The matrix and grid steps of a visit, for every node whose visit may draw
// through a grid (a node's own visit, the batches, the render texture): the
// matrix pushed, the grid's capture begun, the node's drawing, the capture
// ended and the matrix popped. The grid is held for the whole visit: the
// subtree may replace the node's grid, and the capture must end on the grid
// it began on.
#pragma once

namespace engine {

class CCGridBase;
class CCNode;

// Where the drawing inside a capture starts: from the parent's matrix (a
// node's own visit), or from the identity the grid sets, with the node's
// ancestors' transforms applied again inside the capture (batches and
// render textures).
enum class GridCaptureFrom { Parent, Identity };

// The two halves of visitThroughGrid; grid may be null (no capture).
void beginGridVisit(CCNode* node, CCGridBase* grid, GridCaptureFrom from);
void endGridVisit(CCNode* node, CCGridBase* grid);

// Runs drawing inside the node's matrix push and, when grid is not null
// (the node's drawing grid), inside its capture.
template <typename Drawing>
void visitThroughGrid(CCNode* node, CCGridBase* grid, GridCaptureFrom from, Drawing&& drawing) {
    beginGridVisit(node, grid, from);
    drawing();
    endGridVisit(node, grid);
}

} // namespace engine
