// Bodies of the scroll view's rows: the scroll listener.
#include "jsb_ccs.h"

#include "JSStudioEventListenerWrapper.h"

// The key differs from the list and page views' keys, so a list view can hold a scroll listener
// beside its item listener.
bool js_engine_ScrollView_addEventListener(JSContext* cx, JS::CallArgs& args, engine::ui::ScrollView* self) {
    auto* listener =
        JSStudioEventListenerWrapper::replace(cx, self, "scrollViewEventListener", args, "addEventListenerScrollView");
    self->addEventListenerScrollView(listener, scrollvieweventselector(JSStudioEventListenerWrapper::scrollViewEvent));
    return true;
}
