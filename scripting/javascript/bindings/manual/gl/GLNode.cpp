// Body of cc.GLNode.create.
#include "jsb_gl.h"

bool jsb_GLNode_create(JSContext* cx, JS::CallArgs& args) {
    // Arguments are ignored, and the creation reference is kept: the node
    // lives until a script releases it once more than it retained it.
    auto* node = new GLNode();
    return jsb::fromNative<GLNode>(cx, node, args.rval());
}
