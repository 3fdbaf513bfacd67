// The delegate bridges' shared call: node arguments as their script
// objects, the method by name, a failure reported and cleared.
#include "jsb_delegate_bridge.h"

#include <js/ValueArray.h>

#include "jsb_call.h"
#include "jsb_generated_support.h"

namespace jsb {

int DelegateBridge::s_live = 0;

void DelegateBridge::trace(JSTracer* trc) { JS::TraceEdge(trc, &m_jsReceiver, "DelegateBridge, receiver"); }

bool DelegateBridge::call(const char* name, std::initializer_list<engine::CCObject*> nodes,
                          const JS::HandleValueArray& extra, JS::MutableHandleValue result) {
    JSContext* cx = hostContext();
    // Set before the first early return, so a caller that ignores a false return still reads
    // undefined, not a stale value.
    result.setUndefined();
    if (cx == nullptr || m_jsReceiver == nullptr) {
        return false;
    }
    JS::RootedValueVector argv(cx);
    for (engine::CCObject* node : nodes) {
        // A null node takes the same path as an unpaired one: the whole call is dropped, not sent
        // with a gap in its arguments.
        js_proxy* proxy = node ? jsb_get_native_proxy(pairingKey(node)) : nullptr;
        if (proxy == nullptr) {
            return false; // a node no script object stands for
        }
        // A proxy whose object is gone still counts as paired and passes null, so later arguments
        // keep their positions.
        if (!argv.append(proxy->obj ? JS::ObjectValue(*proxy->obj) : JS::NullValue())) {
            JS_ClearPendingException(cx);
            return false;
        }
    }
    // Extras follow the nodes: {table} with index 4 gives argv = [table, 4].
    for (size_t i = 0; i < extra.length(); ++i) {
        if (!argv.append(extra[i])) {
            JS_ClearPendingException(cx);
            return false;
        }
    }
    JS::RootedValue owner(cx, JS::ObjectValue(*m_jsReceiver));
    return callFunctionOf(cx, owner, name, argv, result);
}

bool DelegateBridge::call(const char* name, std::initializer_list<engine::CCObject*> nodes) {
    JSContext* cx = hostContext();
    if (cx == nullptr) {
        return false;
    }
    // The four-argument form needs a rooted place for the return value, which is discarded here.
    JS::RootedValue ignored(cx);
    return call(name, nodes, JS::HandleValueArray::empty(), &ignored);
}

bool delegateArgument(JSContext* cx, JS::CallArgs& args, const char* function, JS::MutableHandleObject out) {
    // A missing argument reads as undefined, and isObject() is false for null, so both are
    // refused.
    if (!args.get(0).isObject()) {
        return fail(cx, __FILE__, __LINE__, function, kErrorProcessing);
    }
    out.set(&args.get(0).toObject());
    return true;
}

} // namespace jsb
