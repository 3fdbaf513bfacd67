// The common part of the delegate and data-source bridges of the scroll
// view, the table view and the edit box: the script object whose methods a
// bridge calls by name, traced for as long as the bridge lives (a plain
// object has nothing else keeping it), and the call itself. A node argument
// goes as its script object; a node no script object stands for calls
// nothing. A method that is missing or undefined is not called; what a
// call throws is reported and cleared here, so the engine carries on as if
// it had returned undefined.
#pragma once

#include <initializer_list>

#include "cocoa/CCObject.h"
#include "js_proxy.h"

namespace jsb {

class DelegateBridge : public JSBTraced {
public:
    explicit DelegateBridge(JSObject* receiver) : m_jsReceiver(receiver) { ++s_live; }
    ~DelegateBridge() override { --s_live; }

    void trace(JSTracer* trc) override;
    // Without its receiver a bridge calls nothing.
    void dropScriptValues() override { m_jsReceiver = nullptr; }

    // Calls receiver[name](nodes..., extra...) with the nodes' script
    // objects first; false when nothing was called (a node without a script
    // object, no such method) or the call failed. result holds what the
    // method returned (undefined when it failed).
    bool call(const char* name, std::initializer_list<engine::CCObject*> nodes, const JS::HandleValueArray& extra,
              JS::MutableHandleValue result);
    bool call(const char* name, std::initializer_list<engine::CCObject*> nodes);

    JSObject* receiver() const { return m_jsReceiver; }

    // Bridges alive (tests and diagnostics).
    static int live() { return s_live; }

private:
    JS::Heap<JSObject*> m_jsReceiver;
    static int s_live;
};

// The delegate or data-source argument: an object, else the binding error
// path with "Error processing arguments" (false).
bool delegateArgument(JSContext* cx, JS::CallArgs& args, const char* function, JS::MutableHandleObject out);

} // namespace jsb
