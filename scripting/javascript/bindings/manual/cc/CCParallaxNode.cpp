// Body of the parallax node's setParallaxArray: the records of the node's
// children have no script form, so no value can stand for them; the call
// is refused and the node keeps its own array.
#include "jsb_cc.h"

using engine::CCParallaxNode;

bool js_engine_CCParallaxNode_setParallaxArray(JSContext* cx, JS::CallArgs& args, CCParallaxNode* self) {
    (void)args;
    (void)self;
    return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
}
