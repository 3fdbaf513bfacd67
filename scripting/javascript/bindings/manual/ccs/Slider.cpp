// Bodies of the slider's rows: the slider listener.
#include "jsb_ccs.h"

#include "JSStudioEventListenerWrapper.h"

// replace runs first, so the dictionary already holds the new listener when the slider is given
// its pointer and the selector to call.
bool js_engine_Slider_addEventListener(JSContext* cx, JS::CallArgs& args, engine::ui::Slider* self) {
    auto* listener =
        JSStudioEventListenerWrapper::replace(cx, self, "sliderEventListener", args, "addEventListenerSlider");
    self->addEventListenerSlider(listener, sliderpercentchangedselector(JSStudioEventListenerWrapper::sliderEvent));
    return true;
}
