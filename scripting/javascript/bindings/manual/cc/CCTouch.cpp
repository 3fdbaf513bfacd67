// Bodies of the touch and set tables' hand-written rows: the second
// constructor of sets.
#include "jsb_cc.h"

// Linked with the cc.Set prototype: an empty set (any argument gives null).
bool js_engine_CCSet_constructor(JSContext* cx, JS::CallArgs& args) {
    args.rval().setNull();
    auto* set = new engine::CCSet();
    set->autorelease();
    js_type_class* type = jsb_find_type_class(TypeTest<engine::CCSet>::s_id());
    js_proxy* proxy = type ? jsb_create_proxy_of_type(cx, set, type) : nullptr;
    if (proxy && proxy->obj) {
        args.rval().setObject(*proxy->obj.get());
    } else {
        JS_ClearPendingException(cx);
    }
    return true;
}
