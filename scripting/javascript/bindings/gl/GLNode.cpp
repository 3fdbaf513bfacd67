// GLNode's drawing: one pairing lookup, one property test and one property
// read before the script call, allocating nothing when the pair exists.
#include "GLNode.h"

#include "ScriptingCore.h"
#include "jsb_templates.h"

#include <js/PropertyAndElement.h>
#include <jsapi.h>

void GLNode::draw() {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getGlobalContext();
    if (!cx || !core->isStarted()) {
        return;
    }
    js_proxy* proxy = js_get_or_create_proxy<engine::CCNode>(cx, this);
    if (!proxy || !proxy->obj) {
        ScriptingCore::reportPendingException(cx); // a script object that could not be made
        return;
    }
    JS::RootedObject self(cx, proxy->obj);
    bool has = false;
    if (!JS_HasProperty(cx, self, "draw", &has)) {
        ScriptingCore::reportPendingException(cx);
        return;
    }
    if (!has) {
        return;
    }
    JS::RootedValue draw(cx);
    JS::RootedValue ignored(cx);
    if (!JS_GetProperty(cx, self, "draw", &draw) ||
        !JS_CallFunctionValue(cx, self, draw, JS::HandleValueArray::empty(), &ignored)) {
        ScriptingCore::reportPendingException(cx);
    }
}
