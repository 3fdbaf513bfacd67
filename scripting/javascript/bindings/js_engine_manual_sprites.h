// Hand-written bindings of the sprite, frame, animation and atlas classes:
// the static create of cc.Animation (three argument forms on one name) and
// setBlendFunc, which takes the two blend factors as plain numbers. The
// blend-function template serves every class with a blend function, so
// other node classes instantiate it for their own prototypes.
#pragma once

#include "ccTypes.h"
#include "jsb_generated_support.h"

#include <js/CallArgs.h>
#include <js/TypeDecls.h>

bool js_engine_CCAnimation_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCSprite_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCAtlasNode_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp);

namespace jsb {

// setBlendFunc(source, destination) on a T: the two factors as 32-bit
// integers, passed on unchanged. A factor that is no number keeps the
// value the object has; an exception thrown by a script valueOf stays
// pending. The result is undefined.
template <class T> bool setBlendFuncOf(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    T* native = nullptr;
    if (!thisNative<T>(cx, args, &native)) {
        JS_ReportErrorUTF8(cx, "%s", kInvalidNative);
        return false;
    }
    if (argc != 2) {
        return countError(cx, argc, 2);
    }
    engine::ccBlendFunc blend = native->getBlendFunc();
    int32_t factors[2] = {static_cast<int32_t>(blend.src), static_cast<int32_t>(blend.dst)};
    for (unsigned i = 0; i < 2; ++i) {
        int32_t value = 0;
        if (toInt32(cx, args[i], &value)) {
            factors[i] = value;
        } else if (JS_IsExceptionPending(cx)) {
            return false;
        }
    }
    blend.src = static_cast<uint32_t>(factors[0]);
    blend.dst = static_cast<uint32_t>(factors[1]);
    native->setBlendFunc(blend);
    return true;
}

} // namespace jsb
