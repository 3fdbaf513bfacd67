// A draw node that draws, every frame, each shape and the common joints of
// one physics space in fixed colours, then discards the primitives. The
// space is held by its serial (not owned): once it is freed the node draws
// nothing, as without one.
#pragma once

#include "ChipmunkShim.h"
#include "draw_nodes/CCDrawNode.h"

namespace engine::extension {

class CCPhysicsDebugNode : public CCDrawNode {
public:
    CCPhysicsDebugNode() = default;
    ~CCPhysicsDebugNode() override = default;

    // Initialised (the draw node's init) and autoreleased, with the space.
    static CCPhysicsDebugNode* create(cpSpace* space);

    cpSpace* getSpace() const { return static_cast<cpSpace*>(cp61::objectById(m_spaceId)); }
    void setSpace(cpSpace* space) { m_spaceId = cp61::objectId(space); }

    // Nothing without a space, not even what scripts drew into the node.
    void draw() override;

private:
    uint64_t m_spaceId = 0;
};

} // namespace engine::extension
