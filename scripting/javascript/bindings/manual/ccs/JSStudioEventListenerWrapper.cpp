/*
 * Registration and delivery of a widget's script listener. replace builds a listener from the
 * script's function and this, files it under its kind in the widget's dictionary and returns it
 * for the engine's add call. When the widget fires, eventCallbackFunc calls that function with the
 * widget's script value and the event number.
 */
#include "JSStudioEventListenerWrapper.h"

#include "jsb_call.h"
#include "jsb_generated_support.h"
#include "jsb_node_bindings.h"

JSStudioEventListenerWrapper* JSStudioEventListenerWrapper::replace(JSContext* cx, engine::ui::Widget* widget,
                                                                    const char* key, JS::CallArgs& args,
                                                                    const char* registeredBy) {
    auto* listener = new JSStudioEventListenerWrapper();
    listener->setJSCallbackFunc(cx, args[0], registeredBy);
    listener->setJSCallbackThis(args[1]);
    engine::CCDictionary* listeners = jsb::NodeBindings::of(widget)->listeners();
    // The listener replaced may be the one whose call is running: it lives
    // to the end of the frame.
    if (engine::CCObject* old = listeners->objectForKey(std::string(key))) {
        old->retain();
        old->autorelease();
    }
    listeners->setObject(listener, key);
    // The dictionary has retained the listener, so giving up the creation reference leaves the
    // entry as its owner.
    listener->release();
    return listener;
}

void JSStudioEventListenerWrapper::eventCallbackFunc(engine::CCObject* sender, int eventType) {
    JSContext* cx = jsb::hostContext();
    if (!cx || m_callback.get().isUndefined()) {
        return;
    }
    JS::RootedValueArray<2> args(cx);
    auto* widget = dynamic_cast<engine::ui::Widget*>(sender);
    if (!widget || !jsb::fromNative<engine::ui::Widget>(cx, widget, args[0])) {
        // A sender that is no widget, or does not convert, reaches the script as null; the call
        // still goes ahead.
        args[0].setNull();
    }
    args[1].setInt32(eventType);
    JS::RootedValue thisValue(cx, m_this.get());
    callJSCallback(cx, thisValue, args);
}
