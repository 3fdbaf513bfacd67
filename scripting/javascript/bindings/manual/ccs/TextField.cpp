// Bodies of the text field's rows: the text-field listener.
#include "jsb_ccs.h"

#include "JSStudioEventListenerWrapper.h"

bool js_engine_TextField_addEventListener(JSContext* cx, JS::CallArgs& args, engine::ui::TextField* self) {
    auto* listener =
        JSStudioEventListenerWrapper::replace(cx, self, "textfieldEventListener", args, "addEventListenerTextField");
    self->addEventListenerTextField(listener, textfieldeventselector(JSStudioEventListenerWrapper::textFieldEvent));
    return true;
}
