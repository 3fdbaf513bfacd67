// Bodies of the atlas node's hand-written rows.
#include "jsb_cc.h"

#include "jsb_blend_func.h"

bool js_engine_CCAtlasNode_setBlendFunc(JSContext* cx, JS::CallArgs& args, engine::CCAtlasNode* self) {
    return jsb::setBlendFuncOf(cx, args, self);
}
