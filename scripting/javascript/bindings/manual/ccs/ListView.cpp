// Bodies of the list view's rows: the item listener.
#include "jsb_ccs.h"

#include "JSStudioEventListenerWrapper.h"

bool js_engine_ListView_addEventListener(JSContext* cx, JS::CallArgs& args, engine::ui::ListView* self) {
    auto* listener =
        JSStudioEventListenerWrapper::replace(cx, self, "listViewEventListener", args, "addEventListenerListView");
    self->addEventListenerListView(listener, listvieweventselector(JSStudioEventListenerWrapper::listViewEvent));
    return true;
}
