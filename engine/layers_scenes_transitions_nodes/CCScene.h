// CCScene: the root of a displayed node tree, sized to the window; its
// children are placed from its lower-left corner.
#pragma once

#include "base_nodes/CCNode.h"

namespace engine {

class CCScene : public CCNode {
public:
    // Ignores its anchor point for positioning; anchor (0.5, 0.5).
    CCScene();
    ~CCScene() override;

    // The window's size; false when there is no director.
    bool init() override;
    static CCScene* create();
};

} // namespace engine
