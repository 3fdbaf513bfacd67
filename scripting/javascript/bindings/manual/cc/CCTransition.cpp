// Body of the ease interface's easeActionWithAction: the interface is a
// second base of the transitions that have it, at another address than the
// object itself, so `this` is cast across to it; an object without it is
// refused as not a native object of the row's class.
#include "jsb_cc.h"

#include "layers_scenes_transitions_nodes/CCTransition.h"

bool js_engine_CCTransitionEaseScene_easeActionWithAction(JSContext* cx, JS::CallArgs& args, engine::CCObject* self,
                                                          engine::CCActionInterval* action) {
    auto* ease = dynamic_cast<engine::CCTransitionEaseScene*>(self);
    if (ease == nullptr) {
        return jsb::invalidNative(cx, __FILE__, __LINE__, __func__);
    }
    return jsb::fromNative<engine::CCActionInterval>(cx, ease->easeActionWithAction(action), args.rval());
}
