// Bodies of the action table's hand-written rows: sequences and spawns from
// arguments or one script array. Each item must be a script object of an
// engine action of finite time; anything else is refused before the native
// fold casts it.
#include "jsb_cc.h"

#include "cocoa/CCArray.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

using engine::CCArray;
using engine::CCFiniteTimeAction;

namespace {

bool isArrayValue(JSContext* cx, JS::HandleValue v) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject obj(cx, &v.toObject());
    bool array = false;
    if (!JS::IsArrayObject(cx, obj, &array)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return array;
}

template <class T> bool createFromList(JSContext* cx, JS::CallArgs& args) {
    JS::RootedValueVector items(cx);
    if (args.length() == 1 && isArrayValue(cx, args[0])) {
        JS::RootedObject array(cx, &args[0].toObject());
        uint32_t length = 0;
        if (!JS::GetArrayLength(cx, array, &length)) {
            return false;
        }
        JS::RootedValue element(cx);
        for (uint32_t i = 0; i < length; ++i) {
            if (!JS_GetElement(cx, array, i, &element) || !items.append(element)) {
                return false;
            }
        }
    } else {
        for (unsigned i = 0; i < args.length(); ++i) {
            if (!items.append(args[i])) {
                return false;
            }
        }
    }
    CCArray* actions = CCArray::createWithCapacity(static_cast<unsigned int>(items.length()));
    for (size_t i = 0; i < items.length(); ++i) {
        CCFiniteTimeAction* action = nullptr;
        if (items[i].isObject()) {
            JS::RootedObject obj(cx, &items[i].toObject());
            action = jsb::nativeAs<CCFiniteTimeAction>(jsb_get_native(obj));
        }
        if (!action) {
            return jsb::invalidNativeAtOnce(cx, jsb::kInvalidNative);
        }
        actions->addObject(action);
    }
    // An empty array folds to no action: the result is null.
    return jsb::fromNative<T>(cx, T::create(actions), args.rval());
}

} // namespace

bool js_engine_CCSequence_create(JSContext* cx, JS::CallArgs& args) {
    return createFromList<engine::CCSequence>(cx, args);
}

bool js_engine_CCSpawn_create(JSContext* cx, JS::CallArgs& args) { return createFromList<engine::CCSpawn>(cx, args); }
