// Guards of the touch layer's rows: a layer made by new has no root widget
// until its init, and its widget rows raise a script error before.
#include "jsb_ccs.h"

#include "jsb_generated_support.h"

namespace {

bool layerReady(JSContext* cx, engine::ui::TouchGroup* layer, const char* function) {
    if (layer->getRootWidget()) {
        return true;
    }
    return jsb::fail(cx, __FILE__, __LINE__, function, "UILayer used before its init");
}

} // namespace

bool jsb_studio_layer_ready(JSContext* cx, engine::ui::TouchGroup* cobj) { return layerReady(cx, cobj, __func__); }

bool jsb_studio_layer_ready(JSContext* cx, engine::ui::TouchGroup* cobj, engine::ui::Widget*) {
    return layerReady(cx, cobj, __func__);
}

bool jsb_studio_layer_ready(JSContext* cx, engine::ui::TouchGroup* cobj, int32_t) {
    return layerReady(cx, cobj, __func__);
}

bool jsb_studio_layer_ready(JSContext* cx, engine::ui::TouchGroup* cobj, const char*) {
    return layerReady(cx, cobj, __func__);
}
