// Bodies of the widget's rows: the touch listener.
#include "jsb_ccs.h"

#include "JSStudioEventListenerWrapper.h"

// Touch has a key of its own, so a slider or list view keeps its touch listener when its other
// listener is replaced.
bool js_engine_Widget_addTouchEventListener(JSContext* cx, JS::CallArgs& args, engine::ui::Widget* self) {
    auto* listener = JSStudioEventListenerWrapper::replace(cx, self, "widgetTouchEvent", args, "addTouchEventListener");
    self->addTouchEventListener(listener, toucheventselector(JSStudioEventListenerWrapper::touchEvent));
    return true;
}
