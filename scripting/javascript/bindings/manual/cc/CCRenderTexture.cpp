// Body of the render texture's newCCImage: no script class stands for the
// image the native hands over, so the script gets null and the image is
// released at once instead of kept forever.
#include "jsb_cc.h"

#include "platform/CCImage.h"

using engine::CCRenderTexture;

bool js_engine_CCRenderTexture_newCCImage(JSContext* cx, JS::CallArgs& args, CCRenderTexture* self) {
    bool flip = true;
    if (args.length() == 1 && !jsb::toBool(cx, args[0], &flip)) {
        return false;
    }
    engine::CCImage* image = self->newCCImage(flip);
    if (image) {
        image->release();
    }
    args.rval().setNull();
    return true;
}
