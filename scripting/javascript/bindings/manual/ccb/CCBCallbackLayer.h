// The seam of the builder reader's callback layer for tests: its script
// owner is otherwise set only when the loader makes the layer.
#pragma once

#include "js/Value.h"

namespace engine {
class CCNode;
}

// Gives a callback layer the loader made an owner, as createNew would copy
// it; false for a node that is no callback layer.
bool jsb_ccb_setCallbackLayerOwner(engine::CCNode* node, const JS::Value& owner);
