// Body of cc.GLNode.create.
#include "jsb_gl.h"
#include "jsb_script_retains.h"

bool jsb_GLNode_create(JSContext* cx, JS::CallArgs& args) {
    // Arguments are ignored, and the creation reference is kept: the node
    // lives until a script releases it once more than it retained it. The
    // kept reference counts as the script's own, so that release is one the
    // script may give back.
    auto* node = new GLNode();
    jsb_script_retain_adopt(node);
    return jsb::fromNative<GLNode>(cx, node, args.rval());
}
