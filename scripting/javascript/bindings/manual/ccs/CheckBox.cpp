// Bodies of the check box's rows: the check-box listener.
#include "jsb_ccs.h"

#include "JSStudioEventListenerWrapper.h"

bool js_engine_CheckBox_addEventListener(JSContext* cx, JS::CallArgs& args, engine::ui::CheckBox* self) {
    auto* listener =
        JSStudioEventListenerWrapper::replace(cx, self, "checkBoxEventListener", args, "addEventListenerCheckBox");
    self->addEventListenerCheckBox(listener, checkboxselector(JSStudioEventListenerWrapper::checkBoxEvent));
    return true;
}
