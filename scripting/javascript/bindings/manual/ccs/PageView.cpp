// Bodies of the page view's rows: the page listener.
#include "jsb_ccs.h"

#include "JSStudioEventListenerWrapper.h"

bool js_engine_PageView_addEventListener(JSContext* cx, JS::CallArgs& args, engine::ui::PageView* self) {
    auto* listener =
        JSStudioEventListenerWrapper::replace(cx, self, "pageViewEventListener", args, "addEventListenerPageView");
    self->addEventListenerPageView(listener, pagevieweventselector(JSStudioEventListenerWrapper::pageViewEvent));
    return true;
}
