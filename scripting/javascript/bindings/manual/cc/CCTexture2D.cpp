// Bodies of the texture's hand-written rows.
#include "jsb_cc.h"

// Converts four arguments to unsigned integers and passes them, in order, as one ccTexParams; if a
// conversion fails, the call errors before the texture is touched.
bool js_engine_CCTexture2D_setTexParameters(JSContext* cx, JS::CallArgs& args, engine::CCTexture2D* self) {
    uint32_t values[4] = {0, 0, 0, 0};
    bool ok = true;
    for (unsigned i = 0; i < 4; ++i) {
        ok &= jsb::toUint32(cx, args[i], &values[i]);
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    engine::ccTexParams params{values[0], values[1], values[2], values[3]};
    self->setTexParameters(&params);
    return true;
}
