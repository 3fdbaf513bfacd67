// Bodies of the layers' hand-written rows: the colour layer's blend function
// and the multiplex creator, which takes layers only.
#include "jsb_cc.h"

#include "cocoa/CCArray.h"

#include "jsb_blend_func.h"

bool js_engine_CCLayerColor_setBlendFunc(JSContext* cx, JS::CallArgs& args, engine::CCLayerColor* self) {
    return jsb::setBlendFuncOf(cx, args, self);
}

// cc.LayerMultiplex.create(layer...): every argument a layer object (null and
// undefined skipped, as in a layer array); anything else, a plain object
// included, is refused before the multiplex would show it as a layer.
bool js_engine_CCLayerMultiplex_create(JSContext* cx, JS::CallArgs& args) {
    engine::CCArray* layers = engine::CCArray::createWithCapacity(args.length());
    for (unsigned i = 0; i < args.length(); ++i) {
        if (args[i].isNullOrUndefined()) {
            continue;
        }
        engine::CCLayer* layer =
            args[i].isObject() ? jsb::nativeAs<engine::CCLayer>(jsb_get_native(&args[i].toObject())) : nullptr;
        if (!layer) {
            return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
        }
        layers->addObject(layer);
    }
    // A failed engine check inside init (a layer already shown elsewhere)
    // raises out of the create, which gives the multiplex back.
    engine::CCLayerMultiplex* multiplex = engine::CCLayerMultiplex::createWithArray(layers);
    if (!multiplex) {
        args.rval().setNull();
        return true;
    }
    return jsb::fromNative<engine::CCLayerMultiplex>(cx, multiplex, args.rval());
}
