/*
 * Turns native armature callbacks into calls of the script function held in m_callback, with
 * m_this as its `this`. Each entry point takes the same path: it stops when there is no host
 * context or no callback, fills a rooted argument array and hands it to callJSCallback. Two local
 * helpers make the text and object arguments and fall back to null, so an argument that cannot be
 * made does not stop the call.
 */
#include "JSArmatureWrapper.h"

#include "jsb_call.h"
#include "jsb_generated_support.h"

using engine::extension::CCArmature;
using engine::extension::CCBone;
using engine::extension::MovementEventType;

namespace {

JS::Value textOrNull(JSContext* cx, const char* text) {
    JS::RootedValue out(cx, JS::NullValue());
    // Null and "" both reach the script as null, so it has one case to test.
    if (text && *text && !jsb::fromCString(cx, text, &out)) {
        out.setNull();
    }
    return out;
}

template <typename T> JS::Value scriptObjectOf(JSContext* cx, T* native) {
    JS::RootedValue out(cx, JS::NullValue());
    if (native && !jsb::fromNative<T>(cx, native, &out)) {
        out.setNull();
    }
    return out;
}

} // namespace

void JSArmatureWrapper::movementCallbackFunc(CCArmature* armature, MovementEventType type, const char* movementID) {
    JSContext* cx = jsb::hostContext();
    if (!cx || m_callback.get().isUndefined()) {
        return;
    }
    // Rooted before it is filled: making the text for args[2] can trigger a collection, which must
    // not lose the object already in args[0].
    JS::RootedValueArray<3> args(cx);
    args[0].set(scriptObjectOf(cx, armature));
    args[1].setInt32(static_cast<int32_t>(type));
    args[2].set(textOrNull(cx, movementID));
    JS::RootedValue thisValue(cx, m_this.get());
    callJSCallback(cx, thisValue, args);
}

void JSArmatureWrapper::frameCallbackFunc(CCBone* bone, const char* frameEventName, int originFrameIndex,
                                          int currentFrameIndex) {
    JSContext* cx = jsb::hostContext();
    if (!cx || m_callback.get().isUndefined()) {
        return;
    }
    JS::RootedValueArray<4> args(cx);
    args[0].set(scriptObjectOf(cx, bone));
    args[1].set(textOrNull(cx, frameEventName));
    args[2].setInt32(originFrameIndex);
    args[3].setInt32(currentFrameIndex);
    JS::RootedValue thisValue(cx, m_this.get());
    callJSCallback(cx, thisValue, args);
}

void JSArmatureWrapper::addArmatureFileInfoAsyncCallbackFunc(float percent) {
    JSContext* cx = jsb::hostContext();
    if (!cx || m_callback.get().isUndefined()) {
        return;
    }
    JS::RootedValueArray<1> args(cx);
    args[0].set(JS::NumberValue(JS::CanonicalizeNaN(static_cast<double>(percent))));
    JS::RootedValue thisValue(cx, m_this.get());
    callJSCallback(cx, thisValue, args);
}
