// Bodies of the instant actions' hand-written rows: the call-function action
// of a script function, its this and extra data.
#include "jsb_cc.h"

#include "js_bindings_core.h"

bool js_callFunc(JSContext* cx, JS::CallArgs& args) {
    unsigned given = args.length();
    auto* wrapper = new JSCallFuncWrapper();
    wrapper->autorelease();
    wrapper->setJSCallbackFunc(cx, args[0], "cc.CallFunc.create");
    if (given >= 2) {
        wrapper->setJSCallbackThis(args[1]);
    }
    if (given == 3) {
        wrapper->setJSExtraData(args[2]);
    }
    // The action retains its target, so it owns the wrapper.
    engine::CCCallFuncN* action =
        engine::CCCallFuncN::create(wrapper, callfuncN_selector(JSCallFuncWrapper::callbackFunc));
    js_proxy* proxy = js_get_or_create_proxy<engine::CCCallFunc>(cx, action);
    if (!proxy) {
        args.rval().setNull();
        return true;
    }
    JS::RootedObject obj(cx, proxy->obj.get());
    jsb_set_reserved_slot(obj, JSB_SLOT_CALLBACK, args[0]);
    if (given >= 2) {
        jsb_set_reserved_slot(obj, JSB_SLOT_THIS, args[1]);
    }
    args.rval().setObject(*obj);
    return true;
}
