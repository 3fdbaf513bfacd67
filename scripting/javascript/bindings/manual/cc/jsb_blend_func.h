// The blend-function rows of the classes with a blend function: two GL
// factors as numbers; a factor that does not convert keeps the current one
// (unless its conversion threw).
#pragma once

#include "jsb_generated_support.h"

namespace jsb {

template <class T> bool setBlendFuncOf(JSContext* cx, JS::CallArgs& args, T* native) {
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
