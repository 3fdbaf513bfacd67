// Body of the particle batch node's blend-function row.
#include "jsb_cc.h"

#include "jsb_blend_func.h"

bool js_engine_CCParticleBatchNode_setBlendFunc(JSContext* cx, JS::CallArgs& args, engine::CCParticleBatchNode* self) {
    return jsb::setBlendFuncOf(cx, args, self);
}
