// Bodies of the vertex effects' hand-written rows: the centre of a lens, a
// ripple or a twirl, given as one point or as its two numbers.
#include "jsb_cc.h"
#include "jsb_two_form.h"

#include "actions/CCActionGrid3D.h"
#include "js_manual_conversions.h"

using engine::CCLens3D;
using engine::CCPoint;
using engine::CCRipple3D;
using engine::CCTwirl;

bool js_engine_CCLens3D_setPosition(JSContext* cx, JS::CallArgs& args, CCLens3D* self) {
    return jsb::setTwoForm<CCPoint>(cx, args, self, jsval_to_ccpoint, &CCLens3D::setPosition, __func__);
}

bool js_engine_CCRipple3D_setPosition(JSContext* cx, JS::CallArgs& args, CCRipple3D* self) {
    return jsb::setTwoForm<CCPoint>(cx, args, self, jsval_to_ccpoint, &CCRipple3D::setPosition, __func__);
}

bool js_engine_CCTwirl_setPosition(JSContext* cx, JS::CallArgs& args, CCTwirl* self) {
    return jsb::setTwoForm<CCPoint>(cx, args, self, jsval_to_ccpoint, &CCTwirl::setPosition, __func__);
}
