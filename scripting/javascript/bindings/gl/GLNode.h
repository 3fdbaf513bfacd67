// GLNode: a scene node drawn by its script object. When the engine draws the
// node (inside its visit, with the node's transform applied), the node calls
// the "draw" function of its script object (cc.GLNode and the classes scripts
// derive from it), which draws with the gl functions. The node sets no GL
// state before the call and restores none after it.
#pragma once

#include "base_nodes/CCNode.h"

class GLNode : public engine::CCNode {
public:
    ~GLNode() override = default;

    // Calls draw() of the node's script object (made for it when it has
    // none) with the object as `this` and no arguments; the result is
    // ignored. No script object or no "draw" property, own or inherited:
    // nothing is drawn. A draw that throws, or is no function, is reported
    // as file:line:message and cleared, and the frame goes on. Called again
    // from inside that script call (cc.Node's draw, which every script
    // object inherits), it is CCNode's drawing.
    void draw() override;
};
