// Bodies of the global and cc namespace functions: re-pairing a native with
// another script object, script touch delegates, the GL vertex attributes
// and the point math, which computes in single precision on plain {x, y}
// objects. The global garbageCollect is the host's forceGC.
#include "jsb_cc.h"

#include "CCDirector.h"
#include "jsb_touch_delegate.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <typeinfo>

using engine::CCPoint;

namespace {

// Lets scripts move a native to another object, register touch delegates, enable vertex attributes
// and compute with points. The point functions receive converted values, work in floats and return
// through setPoint or setNumber. The touch functions share two registries, the touch dispatcher
// and the JSTouchDelegate map keyed by script object; unregistering finds the delegate through the
// map and then takes it out of both.
void setPoint(JSContext* cx, JS::CallArgs& args, const CCPoint& p) { args.rval().set(ccpoint_to_jsval(cx, p)); }
// A NaN result must be canonical before it is boxed, since arbitrary NaN bits could be read as
// another kind of value.
void setNumber(JS::CallArgs& args, float f) { args.rval().set(JS::CanonicalizedDoubleValue(f)); }

} // namespace

// __associateObjWithNative(object, holder): the native of holder moves to
// object, which becomes its script object; holder is a plain object after.
// Nothing changes when holder has no native or either is no object.
bool js_engine_swap_native_object(JSContext* cx, JS::CallArgs& args) {
    if (!args[0].isObject() || !args[1].isObject()) {
        return true;
    }
    JS::RootedObject target(cx, &args[0].toObject());
    js_proxy* holder = jsb_get_js_proxy(&args[1].toObject());
    void* native = holder ? holder->ptr : nullptr;
    if (!native || !jsb_get_native_proxy(native)) {
        return true;
    }
    // The old pairing goes before the new one is made, so the native is not paired with two
    // objects at once. The pointer was copied out beforehand because the holder's record is not to
    // be read after this.
    jsb_remove_proxy(holder, holder);
    jsb_new_proxy(native, target);
    return true;
}

bool js_engine_JSTouchDelegate_registerStandardDelegate(JSContext* cx, JS::CallArgs& args) {
    JSObject* obj = args[0].isObject() ? &args[0].toObject() : nullptr;
    if (!obj) {
        return jsb_raise(cx, jsb::kErrorProcessing);
    }
    // Only an int32 value counts as a priority; a string such as "3" or a fraction gives 0 without
    // an error.
    int priority = args.length() >= 2 && args[1].isInt32() ? args[1].toInt32() : 0;
    auto* delegate = new JSTouchDelegate();
    delegate->autorelease();
    delegate->setJSObject(obj);
    engine::CCDirector::sharedDirector()->getTouchDispatcher()->addStandardDelegate(delegate, priority);
    JSTouchDelegate::setDelegateForJSObject(obj, delegate);
    return true;
}

bool js_engine_JSTouchDelegate_registerTargetedDelegate(JSContext*, JS::CallArgs& args) {
    unsigned given = args.length();
    int priority = args[0].isInt32() ? args[0].toInt32() : 0;
    // Anything but a real boolean leaves swallowing on, so passing 0 still means true.
    bool swallows = given >= 2 && args[1].isBoolean() ? args[1].toBoolean() : true;
    // The object is taken only when exactly three arguments are given.
    JSObject* obj = given == 3 && args[2].isObject() ? &args[2].toObject() : nullptr;
    auto* delegate = new JSTouchDelegate();
    delegate->autorelease();
    delegate->setJSObject(obj);
    engine::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(delegate, priority, swallows);
    // A delegate without an object cannot be unregistered by object; it
    // answers no touch (began gives false) and is kept out of the map.
    if (obj) {
        JSTouchDelegate::setDelegateForJSObject(obj, delegate);
    }
    return true;
}

bool js_engine_JSTouchDelegate_unregisterTouchDelegate(JSContext*, JS::CallArgs& args) {
    JSObject* obj = args[0].isObject() ? &args[0].toObject() : nullptr;
    JSTouchDelegate* delegate = obj ? JSTouchDelegate::delegateForJSObject(obj) : nullptr;
    // An object with no delegate in the map is ignored, so the call succeeds and does nothing.
    if (!delegate) {
        return true;
    }
    engine::CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(delegate);
    JSTouchDelegate::removeDelegateForJSObject(obj);
    return true;
}

bool js_engine_ccGLEnableVertexAttribs(JSContext*, JS::CallArgs& args, uint32_t flags) {
    engine::ccGLEnableVertexAttribs(flags);
    args.rval().setNull();
    return true;
}

bool js_engine_ccpAdd(JSContext* cx, JS::CallArgs& args, CCPoint a, CCPoint b) {
    setPoint(cx, args, a + b);
    return true;
}

bool js_engine_ccpSub(JSContext* cx, JS::CallArgs& args, CCPoint a, CCPoint b) {
    setPoint(cx, args, a - b);
    return true;
}

bool js_engine_ccpNeg(JSContext* cx, JS::CallArgs& args, CCPoint a) {
    setPoint(cx, args, -a);
    return true;
}

bool js_engine_ccpMult(JSContext* cx, JS::CallArgs& args, CCPoint a, double s) {
    // The factor is narrowed before the multiplication, so 0.1 takes part as the nearest float,
    // not as the double the script passed.
    setPoint(cx, args, a * static_cast<float>(s));
    return true;
}

bool js_engine_ccpMidpoint(JSContext* cx, JS::CallArgs& args, CCPoint a, CCPoint b) {
    // For (1, 2) and (4, 6) the sum is (5, 8) and the result (2.5, 4).
    setPoint(cx, args, (a + b) / 2.0f);
    return true;
}

bool js_engine_ccpDot(JSContext*, JS::CallArgs& args, CCPoint a, CCPoint b) {
    setNumber(args, a.x * b.x + a.y * b.y);
    return true;
}

bool js_engine_ccpCross(JSContext*, JS::CallArgs& args, CCPoint a, CCPoint b) {
    // The sign tells the turn from a to b: (1, 0) and (0, 1) give 1, and swapping them gives -1.
    setNumber(args, a.x * b.y - a.y * b.x);
    return true;
}

bool js_engine_ccpPerp(JSContext* cx, JS::CallArgs& args, CCPoint a) {
    // A quarter turn, counterclockwise when y points up: (3, 4) becomes (-4, 3).
    setPoint(cx, args, CCPoint(-a.y, a.x));
    return true;
}

bool js_engine_ccpRPerp(JSContext* cx, JS::CallArgs& args, CCPoint a) {
    // The opposite quarter turn: (3, 4) becomes (4, -3).
    setPoint(cx, args, CCPoint(a.y, -a.x));
    return true;
}

bool js_engine_ccpProject(JSContext* cx, JS::CallArgs& args, CCPoint a, CCPoint b) {
    // The share of b that lies along a's projection: for a = (3, 4) and b = (2, 0), k is 6 / 4 =
    // 1.5 and the result (3, 0). A zero b makes k 0 / 0, so both coordinates come out NaN.
    float k = (a.x * b.x + a.y * b.y) / (b.x * b.x + b.y * b.y);
    setPoint(cx, args, CCPoint(b.x * k, b.y * k));
    return true;
}

bool js_engine_ccpRotate(JSContext* cx, JS::CallArgs& args, CCPoint a, CCPoint b) {
    // Multiplies the points as complex numbers: angles add and lengths multiply, so b must have
    // length 1 for a pure rotation. For example, (2, 0) turned by (0, 1) gives (0, 2).
    setPoint(cx, args, CCPoint(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x));
    return true;
}

bool js_engine_ccpNormalize(JSContext* cx, JS::CallArgs& args, CCPoint a) {
    setPoint(cx, args, engine::ccpNormalize(a));
    return true;
}

bool js_engine_ccpClamp(JSContext* cx, JS::CallArgs& args, CCPoint p, CCPoint low, CCPoint high) {
    setPoint(cx, args, engine::ccpClamp(p, low, high));
    return true;
}

bool js_engine_ccpLengthSQ(JSContext*, JS::CallArgs& args, CCPoint a) {
    // Skips the square root, which is enough for comparing lengths: (3, 4) gives 25.
    setNumber(args, a.x * a.x + a.y * a.y);
    return true;
}

bool js_engine_ccpLength(JSContext*, JS::CallArgs& args, CCPoint a) {
    setNumber(args, engine::ccpLength(a));
    return true;
}

bool js_engine_ccpDistance(JSContext*, JS::CallArgs& args, CCPoint a, CCPoint b) {
    setNumber(args, engine::ccpDistance(a, b));
    return true;
}
