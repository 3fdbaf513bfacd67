// Bodies of the TrueType label's hand-written rows: the label's definition
// as a plain object.
#include "jsb_cc.h"

#include <js/PropertyAndElement.h>
#include <jsapi.h>

#include <memory>

namespace {

bool setValue(JSContext* cx, JS::HandleObject obj, const char* name, JS::HandleValue value) {
    return JS_SetProperty(cx, obj, name, value);
}

bool setNumber(JSContext* cx, JS::HandleObject obj, const char* name, double number) {
    JS::RootedValue v(cx, JS::NumberValue(number));
    return setValue(cx, obj, name, v);
}

bool setColor(JSContext* cx, JS::HandleObject obj, const char* name, const engine::ccColor3B& color) {
    JS::RootedValue v(cx);
    return jsb::fromColor3B(cx, color, &v) && setValue(cx, obj, name, v);
}

bool setSize(JSContext* cx, JS::HandleObject obj, const char* name, const engine::CCSize& size) {
    JS::RootedValue v(cx);
    return jsb::fromSize(cx, size, &v) && setValue(cx, obj, name, v);
}

} // namespace

// getTextDefinition(): the label's definition with the keys a definition
// argument takes (the shadow keys while the shadow is on, the stroke keys
// while the stroke is on), so it can be passed back unchanged.
bool js_engine_CCLabelTTF_getTextDefinition(JSContext* cx, JS::CallArgs& args, engine::CCLabelTTF* self) {
    // The label hands over a copy of its own; it goes when this returns.
    std::unique_ptr<engine::ccFontDefinition> def(self->getTextDefinition());
    args.rval().setNull();
    if (!def) {
        return true;
    }
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) {
        return false;
    }
    JS::RootedValue name(cx);
    if (!jsb::fromStdString(cx, def->m_fontName, &name)) {
        return false;
    }
    if (name.isNull()) {
        name.setString(JS_GetEmptyString(cx));
    }
    bool ok = setValue(cx, obj, "fontName", name) && setNumber(cx, obj, "fontSize", def->m_fontSize) &&
              setNumber(cx, obj, "fontAlignmentH", static_cast<int>(def->m_alignment)) &&
              setNumber(cx, obj, "fontAlignmentV", static_cast<int>(def->m_vertAlignment)) &&
              setColor(cx, obj, "fontFillColor", def->m_fontFillColor) &&
              setSize(cx, obj, "fontDimensions", def->m_dimensions);
    JS::RootedValue flag(cx, JS::BooleanValue(def->m_shadow.m_shadowEnabled));
    ok = ok && setValue(cx, obj, "shadowEnabled", flag);
    if (def->m_shadow.m_shadowEnabled) {
        ok = ok && setSize(cx, obj, "shadowOffset", def->m_shadow.m_shadowOffset) &&
             setNumber(cx, obj, "shadowBlur", def->m_shadow.m_shadowBlur) &&
             setNumber(cx, obj, "shadowOpacity", def->m_shadow.m_shadowOpacity);
    }
    flag.setBoolean(def->m_stroke.m_strokeEnabled);
    ok = ok && setValue(cx, obj, "strokeEnabled", flag);
    if (def->m_stroke.m_strokeEnabled) {
        ok = ok && setColor(cx, obj, "strokeColor", def->m_stroke.m_strokeColor) &&
             setNumber(cx, obj, "strokeSize", def->m_stroke.m_strokeSize);
    }
    if (!ok) {
        return false;
    }
    args.rval().setObject(*obj);
    return true;
}
