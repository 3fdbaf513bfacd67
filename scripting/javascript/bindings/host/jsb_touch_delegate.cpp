// Script touch delegates and the map of them by script object.
#include "jsb_touch_delegate.h"

#include "ScriptingCore.h"

#include <js/GCHashTable.h>
#include <js/GCPolicyAPI.h>
#include <js/TracingAPI.h>

// The map's tracing needs a policy for its value type. This one ignores the delegate pointers,
// which are not garbage-collected things.
template <> struct JS::GCPolicy<JSTouchDelegate*> : public JS::IgnoreGCPolicy<JSTouchDelegate*> {};

namespace {

using DelegateTable = JS::GCHashMap<JS::Heap<JSObject*>, JSTouchDelegate*, js::MovableCellHasher<JS::Heap<JSObject*>>,
                                    js::SystemAllocPolicy>;

class DelegateMap : public JSBTraced {
public:
    // Tracing keeps the key objects alive and updates keys the collector has moved. The hasher
    // works from an object's stable id rather than its address, so a moved key is still found.
    void trace(JSTracer* trc) override { map.trace(trc); }
    // The delegates are the dispatcher's; only the keys go.
    void dropScriptValues() override { map.clear(); }
    DelegateTable map;
};

DelegateMap& delegateMap() {
    // Created on first use and not deleted, so static destruction at exit does not touch the table
    // or its JS::Heap keys.
    static DelegateMap* map = new DelegateMap();
    return *map;
}

// A delegate without a script object has nothing to call.
JSContext* touchContext(const JS::Heap<JSObject*>& obj) {
    return obj.get() ? ScriptingCore::getInstance()->getGlobalContext() : nullptr;
}

} // namespace

// Null or an unknown object gives null, and an empty table answers without hashing the object.
JSTouchDelegate* JSTouchDelegate::delegateForJSObject(JSObject* obj) {
    DelegateTable& map = delegateMap().map;
    if (!obj || map.empty()) {
        return nullptr;
    }
    auto p = map.lookup(obj);
    return p ? p->value() : nullptr;
}

void JSTouchDelegate::setDelegateForJSObject(JSObject* obj, JSTouchDelegate* delegate) {
    // To give an object another delegate, remove the present one first; otherwise the call has no
    // effect.
    if (!obj || delegateForJSObject(obj)) {
        return; // unique keys: the first registration stays
    }
    // Out of memory leaves the delegate registered but not found by object.
    (void)delegateMap().map.put(obj, delegate);
}

void JSTouchDelegate::removeDelegateForJSObject(JSObject* obj) {
    DelegateTable& map = delegateMap().map;
    // Drops the table entry alone: the delegate is neither released nor changed, and an object
    // that is not registered is ignored.
    if (obj && !map.empty()) {
        map.remove(obj);
    }
}

size_t JSTouchDelegate::delegateCount() { return delegateMap().map.count(); }

// Covers the delegate's own reference to its script object, which is separate from the key in the
// map.
void JSTouchDelegate::trace(JSTracer* trc) { JS::TraceEdge(trc, &m_obj, "touch delegate object"); }

bool JSTouchDelegate::ccTouchBegan(engine::CCTouch* touch, engine::CCEvent*) {
    JSContext* cx = touchContext(m_obj);
    if (!cx) {
        return false;
    }
    // The handler may drop the last other reference to this delegate, so it holds one on itself
    // until the call is over. The script object is rooted locally for the same stretch, whatever
    // becomes of m_obj.
    retain();
    JS::RootedObject owner(cx, m_obj.get());
    JS::RootedValue result(cx);
    ScriptingCore::getInstance()->executeCustomTouchEvent(0, touch, owner, &result);
    release();
    // A handler must return the boolean true to claim the touch. Other truthy values, such as 1,
    // and a missing return value count as false.
    return result.isBoolean() && result.toBoolean();
}

// Defines a forwarder that passes its event to the ScriptingCore method given as call, with the
// same retain and rooting as ccTouchBegan but no result. The declaration passed as arg must name
// its parameter value, since the body uses that name.
#define JSB_FORWARD_TOUCH(method, arg, kind, call)                                                                     \
    void JSTouchDelegate::method(arg, engine::CCEvent*) {                                                              \
        JSContext* cx = touchContext(m_obj);                                                                           \
        if (!cx) {                                                                                                     \
            return;                                                                                                    \
        }                                                                                                              \
        retain();                                                                                                      \
        JS::RootedObject owner(cx, m_obj.get());                                                                       \
        ScriptingCore::getInstance()->call(kind, value, owner);                                                        \
        release();                                                                                                     \
    }

// The kinds are 0 began, 1 moved, 2 ended and 3 cancelled. The single-touch lines start at 1
// because ccTouchBegan, which has to return an answer, sends 0 itself.
JSB_FORWARD_TOUCH(ccTouchMoved, engine::CCTouch* value, 1, executeCustomTouchEvent)
JSB_FORWARD_TOUCH(ccTouchEnded, engine::CCTouch* value, 2, executeCustomTouchEvent)
JSB_FORWARD_TOUCH(ccTouchCancelled, engine::CCTouch* value, 3, executeCustomTouchEvent)
JSB_FORWARD_TOUCH(ccTouchesBegan, engine::CCSet* value, 0, executeCustomTouchesEvent)
JSB_FORWARD_TOUCH(ccTouchesMoved, engine::CCSet* value, 1, executeCustomTouchesEvent)
JSB_FORWARD_TOUCH(ccTouchesEnded, engine::CCSet* value, 2, executeCustomTouchesEvent)
JSB_FORWARD_TOUCH(ccTouchesCancelled, engine::CCSet* value, 3, executeCustomTouchesEvent)
#undef JSB_FORWARD_TOUCH
