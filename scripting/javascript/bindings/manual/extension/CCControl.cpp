// Script targets of control events: addTargetWithActionForControlEvents and
// removeTargetWithActionForControlEvents of cc.Control, and the bridge that
// carries one (target, function, mask) to the control's target-action list.
//
// A bridge lives in its control's bindings holder, never in the user
// object, so nothing a script does to the node frees a target the control
// still calls. It roots its function and its `this` always (traced by the
// host, so moves update them), paired or not: a plain target object stays
// alive without any other reference, and a paired one cannot die under it.
// The registry lists live bridges in the order they were added, to find
// duplicates and removals by (target, function, whole mask).
#include "jsb_extension.h"

#include <algorithm>
#include <vector>

#include "jsb_call.h"
#include "jsb_node_bindings.h"

using engine::CCObject;
using engine::extension::CCControl;
using engine::extension::CCControlEvent;

namespace {

constexpr const char* kErrorControlEvent = "Error processing control event";

class JSB_ControlButtonTarget : public CCObject, public JSBTraced {
public:
    JSB_ControlButtonTarget(JSObject* target, JSObject* handler, CCControlEvent events)
        : m_jsHandler(handler), m_events(events), m_jsThis(target) {
        registry().push_back(this);
    }
    ~JSB_ControlButtonTarget() override {
        auto& all = registry();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }

    // The control's action: the handler with (sender, the one event bit).
    void onEvent(CCObject* sender, CCControlEvent event) {
        JSContext* cx = jsb::hostContext();
        js_proxy* proxy = jsb_get_native_proxy(sender);
        if (cx == nullptr || proxy == nullptr || m_jsHandler == nullptr) {
            return; // a sender no script object stands for, or no handler left
        }
        JS::RootedValue senderValue(cx, proxy->obj ? JS::ObjectValue(*proxy->obj) : JS::NullValue());
        JS::RootedValueArray<2> argv(cx);
        argv[0].set(senderValue);
        argv[1].setInt32(static_cast<int32_t>(event));
        JS::RootedValue thisValue(cx, m_jsThis ? JS::ObjectValue(*m_jsThis) : JS::NullValue());
        JS::RootedValue handler(cx, JS::ObjectValue(*m_jsHandler));
        JS::RootedValue ignored(cx);
        jsb::callFunctionWithThis(cx, thisValue, handler, argv, &ignored);
    }

    bool matches(JSObject* target, JSObject* handler, CCControlEvent events) const {
        return m_jsThis.get() == target && m_jsHandler.get() == handler && m_events == events;
    }

    void trace(JSTracer* trc) override {
        JS::TraceEdge(trc, &m_jsHandler, "JSB_ControlButtonTarget, func");
        JS::TraceEdge(trc, &m_jsThis, "JSB_ControlButtonTarget, target");
    }
    void dropScriptValues() override {
        m_jsHandler = nullptr;
        m_jsThis = nullptr;
    }

    // Live bridges still listed, in the order they were added.
    static std::vector<JSB_ControlButtonTarget*>& listed() { return registry(); }
    void unlist() {
        auto& all = registry();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }

private:
    static std::vector<JSB_ControlButtonTarget*>& registry() {
        static std::vector<JSB_ControlButtonTarget*> all;
        return all;
    }

    JS::Heap<JSObject*> m_jsHandler;
    CCControlEvent m_events;
    JS::Heap<JSObject*> m_jsThis;
};

bool refuse(JSContext* cx, int line, const char* function, const char* message) {
    return jsb::fail(cx, __FILE__, line, function, message);
}

// The three arguments: a target (null or an object), a function (callable;
// null as well when removing) and an event mask (a number, not NaN).
bool readTargetArguments(JSContext* cx, JS::CallArgs& args, const char* function, bool handlerMayBeNull,
                         JS::MutableHandleObject target, JS::MutableHandleObject handler, CCControlEvent* events) {
    int32_t mask = 0;
    if (!jsval_to_int32(cx, args.get(2), &mask)) {
        JS_ClearPendingException(cx);
        return refuse(cx, __LINE__, function, kErrorControlEvent);
    }
    *events = static_cast<CCControlEvent>(mask);
    JS::HandleValue t = args.get(0);
    JS::HandleValue h = args.get(1);
    if (!t.isNull() && !t.isObject()) {
        return refuse(cx, __LINE__, function, jsb::kErrorProcessing);
    }
    bool handlerNull = h.isNull() && handlerMayBeNull;
    if (!handlerNull && !(h.isObject() && JS::IsCallable(&h.toObject()))) {
        return refuse(cx, __LINE__, function, jsb::kErrorProcessing);
    }
    target.set(t.isObject() ? &t.toObject() : nullptr);
    handler.set(h.isObject() ? &h.toObject() : nullptr);
    return true;
}

} // namespace

bool js_engine_CCControl_addTargetWithActionForControlEvents(JSContext* cx, JS::CallArgs& args, CCControl* self) {
    JS::RootedObject target(cx);
    JS::RootedObject handler(cx);
    CCControlEvent events = 0;
    if (!readTargetArguments(cx, args, "js_engine_CCControl_addTargetWithActionForControlEvents", false, &target,
                             &handler, &events)) {
        return false;
    }
    for (JSB_ControlButtonTarget* listed : JSB_ControlButtonTarget::listed()) {
        if (listed->matches(target, handler, events)) {
            return true; // the same target, function and mask: added once
        }
    }
    auto* bridge = new JSB_ControlButtonTarget(target, handler, events);
    jsb::NodeBindings::of(self)->controlTargets()->addObject(bridge);
    bridge->release(); // the holder keeps the only reference
    self->addTargetWithActionForControlEvents(bridge, cccontrol_selector(JSB_ControlButtonTarget::onEvent), events);
    return true;
}

bool js_engine_CCControl_removeTargetWithActionForControlEvents(JSContext* cx, JS::CallArgs& args, CCControl* self) {
    JS::RootedObject target(cx);
    JS::RootedObject handler(cx);
    CCControlEvent events = 0;
    if (!readTargetArguments(cx, args, "js_engine_CCControl_removeTargetWithActionForControlEvents", true, &target,
                             &handler, &events)) {
        return false;
    }
    JSB_ControlButtonTarget* found = nullptr;
    for (JSB_ControlButtonTarget* listed : JSB_ControlButtonTarget::listed()) {
        if (listed->matches(target, handler, events)) {
            found = listed;
            break;
        }
    }
    if (found != nullptr) {
        found->unlist();
    }
    // With no bridge found this detaches every script handler on the mask's
    // events, as scripts have relied on. The bridge itself stays in the
    // holder until the control goes.
    self->removeTargetWithActionForControlEvents(found, cccontrol_selector(JSB_ControlButtonTarget::onEvent), events);
    return true;
}
