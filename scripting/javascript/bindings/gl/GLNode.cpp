// GLNode's drawing: one pairing lookup, one property test and one property
// read before the script call, allocating nothing when the pair exists.
#include "GLNode.h"

#include "ScriptingCore.h"
#include "jsb_templates.h"

#include <js/PropertyAndElement.h>
#include <jsapi.h>

#include <algorithm>
#include <vector>

namespace {

// The nodes whose script draw is running. Every script object inherits
// cc.Node's draw, which calls the node's draw again: for a node already
// here that call is CCNode's own drawing (nothing), not another script
// call, so a node without a draw of its own, or a draw that calls its
// parent class's, ends instead of recursing until the stack is gone.
std::vector<const GLNode*>& drawing() {
    static auto* nodes = new std::vector<const GLNode*>();
    return *nodes;
}

struct DrawingScope {
    explicit DrawingScope(const GLNode* node) { drawing().push_back(node); }
    ~DrawingScope() { drawing().pop_back(); }
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;
};

} // namespace

void GLNode::draw() {
    if (std::find(drawing().begin(), drawing().end(), this) != drawing().end()) {
        CCNode::draw();
        return;
    }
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
    DrawingScope scope(this);
    JS::RootedValue draw(cx);
    JS::RootedValue ignored(cx);
    if (!JS_GetProperty(cx, self, "draw", &draw) ||
        !JS_CallFunctionValue(cx, self, draw, JS::HandleValueArray::empty(), &ignored)) {
        ScriptingCore::reportPendingException(cx);
    }
}
