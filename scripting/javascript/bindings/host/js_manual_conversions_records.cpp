// The value conversions of records: points, sizes, rectangles, colours,
// affine transforms and accelerometer readings, the grid's vertices and
// tiles, and font definitions.
#include "js_manual_conversions.h"

#include "js_manual_conversions_support.h"

#include "jsb_entry.h"

#include "platform/CCAccelerometerDelegate.h"

#include <js/Conversions.h>
#include <js/Exception.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

using namespace engine;
using namespace jsb::conversions;

// --- records ---

bool jsval_to_ccpoint(JSContext* cx, JS::HandleValue v, CCPoint* ret) {
    static const char* const names[] = {"x", "y"};
    double d[2];
    // The record is written only after all its numbers are read, so a failure leaves ret as it
    // was. A missing property is no failure: it reads as undefined, which ToNumber makes NaN, so
    // {x: 3} gives y NaN.
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    ret->x = static_cast<float>(d[0]);
    ret->y = static_cast<float>(d[1]);
    return true;
}

bool jsval_to_ccsize(JSContext* cx, JS::HandleValue v, CCSize* ret) {
    static const char* const names[] = {"width", "height"};
    double d[2];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    ret->width = static_cast<float>(d[0]);
    ret->height = static_cast<float>(d[1]);
    return true;
}

bool jsval_to_ccrect(JSContext* cx, JS::HandleValue v, CCRect* ret) {
    static const char* const names[] = {"x", "y", "width", "height"};
    double d[4];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    // The script side is flat while the engine's rectangle nests an origin and a size; the indices
    // follow the order of names, so the two must change together.
    ret->origin.x = static_cast<float>(d[0]);
    ret->origin.y = static_cast<float>(d[1]);
    ret->size.width = static_cast<float>(d[2]);
    ret->size.height = static_cast<float>(d[3]);
    return true;
}

bool jsval_to_cccolor3b(JSContext* cx, JS::HandleValue v, ccColor3B* ret) {
    static const char* const names[] = {"r", "g", "b"};
    double d[3];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    // toByte keeps the low byte and does not saturate: 255.9 gives 255, but 300 gives 44 (300 -
    // 256).
    ret->r = toByte(d[0]);
    ret->g = toByte(d[1]);
    ret->b = toByte(d[2]);
    return true;
}

bool jsval_to_cccolor4b(JSContext* cx, JS::HandleValue v, ccColor4B* ret) {
    static const char* const names[] = {"r", "g", "b", "a"};
    double d[4];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    ret->r = toByte(d[0]);
    ret->g = toByte(d[1]);
    ret->b = toByte(d[2]);
    ret->a = toByte(d[3]);
    return true;
}

bool jsval_to_cccolor4f(JSContext* cx, JS::HandleValue v, ccColor4F* ret) {
    static const char* const names[] = {"r", "g", "b", "a"};
    double d[4];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    // Float components are stored as given, with no clamp to 0..1: 1.5 stays 1.5.
    ret->r = static_cast<float>(d[0]);
    ret->g = static_cast<float>(d[1]);
    ret->b = static_cast<float>(d[2]);
    ret->a = static_cast<float>(d[3]);
    return true;
}

bool jsval_to_ccaffinetransform(JSContext* cx, JS::HandleValue v, CCAffineTransform* ret) {
    JS::RootedObject obj(cx);
    // Primitives are wrapped here, unlike in the other records, which refuse them. The number 5
    // becomes a Number object without these properties, so it converts to a transform of NaNs.
    // Null and undefined give no object and fail.
    if (!JS_ValueToObject(cx, v, &obj) || !obj) {
        JS_ClearPendingException(cx);
        return false;
    }
    // readNumbers takes a value and refuses primitives, so the wrapped object is passed on in
    // place of v.
    JS::RootedValue objValue(cx, JS::ObjectValue(*obj));
    static const char* const names[] = {"a", "b", "c", "d", "tx", "ty"};
    double d[6];
    if (!readNumbers(cx, objValue, names, d)) {
        return false;
    }
    ret->a = static_cast<float>(d[0]);
    ret->b = static_cast<float>(d[1]);
    ret->c = static_cast<float>(d[2]);
    ret->d = static_cast<float>(d[3]);
    ret->tx = static_cast<float>(d[4]);
    ret->ty = static_cast<float>(d[5]);
    return true;
}

JS::Value ccpoint_to_jsval(JSContext* cx, const CCPoint& v) {
    static const char* const names[] = {"x", "y"};
    // This array is not rooted. That holds only because numbers are no collected things; strings
    // or objects put here could be lost when makeRecord allocates.
    const JS::Value values[] = {num(v.x), num(v.y)};
    return makeRecord(cx, names, values);
}

JS::Value ccsize_to_jsval(JSContext* cx, const CCSize& v) {
    static const char* const names[] = {"width", "height"};
    const JS::Value values[] = {num(v.width), num(v.height)};
    return makeRecord(cx, names, values);
}

JS::Value ccrect_to_jsval(JSContext* cx, const CCRect& v) {
    static const char* const names[] = {"x", "y", "width", "height"};
    // Flattened to the same four names jsval_to_ccrect reads, so a rectangle can go out to script
    // and come back.
    const JS::Value values[] = {num(v.origin.x), num(v.origin.y), num(v.size.width), num(v.size.height)};
    return makeRecord(cx, names, values);
}

JS::Value cccolor3b_to_jsval(JSContext* cx, const ccColor3B& v) {
    static const char* const names[] = {"r", "g", "b"};
    // Bytes always fit an int32 value, so they need no NaN handling through num.
    const JS::Value values[] = {JS::Int32Value(v.r), JS::Int32Value(v.g), JS::Int32Value(v.b)};
    return makeRecord(cx, names, values);
}

JS::Value cccolor4b_to_jsval(JSContext* cx, const ccColor4B& v) {
    static const char* const names[] = {"r", "g", "b", "a"};
    const JS::Value values[] = {JS::Int32Value(v.r), JS::Int32Value(v.g), JS::Int32Value(v.b), JS::Int32Value(v.a)};
    return makeRecord(cx, names, values);
}

JS::Value cccolor4f_to_jsval(JSContext* cx, const ccColor4F& v) {
    static const char* const names[] = {"r", "g", "b", "a"};
    const JS::Value values[] = {num(v.r), num(v.g), num(v.b), num(v.a)};
    return makeRecord(cx, names, values);
}

JS::Value ccaffinetransform_to_jsval(JSContext* cx, const CCAffineTransform& v) {
    static const char* const names[] = {"a", "b", "c", "d", "tx", "ty"};
    const JS::Value values[] = {num(v.a), num(v.b), num(v.c), num(v.d), num(v.tx), num(v.ty)};
    return makeRecord(cx, names, values);
}

JS::Value ccacceleration_to_jsval(JSContext* cx, double x, double y, double z, double timestamp) {
    static const char* const names[] = {"x", "y", "z", "timestamp"};
    const JS::Value values[] = {num(x), num(y), num(z), num(timestamp)};
    return makeRecord(cx, names, values);
}

JS::Value ccacceleration_to_jsval(JSContext* cx, const CCAcceleration& v) {
    // Forwarded so that both overloads give scripts the same four properties.
    return ccacceleration_to_jsval(cx, v.x, v.y, v.z, v.timestamp);
}

// --- grid geometry ---

bool jsval_to_ccvertex3f(JSContext* cx, JS::HandleValue v, ccVertex3F* ret) {
    static const char* const names[] = {"x", "y", "z"};
    double d[3];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    *ret = vertex3(static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2]));
    return true;
}

bool jsval_to_ccquad3(JSContext* cx, JS::HandleValue v, ccQuad3* ret) {
    if (!v.isObject()) {
        return false;
    }
    static const char* const names[] = {"bl", "br", "tl", "tr"};
    JS::RootedObject obj(cx, &v.toObject());
    JS::RootedValue corner(cx);
    // The corners are gathered locally, so a quad with one bad corner leaves ret untouched.
    ccVertex3F corners[4];
    for (int i = 0; i < 4; ++i) {
        if (!JS_GetProperty(cx, obj, names[i], &corner)) {
            JS_ClearPendingException(cx);
            return false;
        }
        // Only the property read above needs its exception cleared; the vertex conversion leaves
        // none pending when it fails.
        if (!jsval_to_ccvertex3f(cx, corner, &corners[i])) {
            return false;
        }
    }
    *ret = ccQuad3{corners[0], corners[1], corners[2], corners[3]};
    return true;
}

JS::Value ccvertex3f_to_jsval(JSContext* cx, const ccVertex3F& v) {
    static const char* const names[] = {"x", "y", "z"};
    const JS::Value values[] = {num(v.x), num(v.y), num(v.z)};
    return makeRecord(cx, names, values);
}

JS::Value ccquad3_to_jsval(JSContext* cx, const ccQuad3& v) {
    // Built by hand and not by makeRecord, whose values are unrooted: the corners are objects, so
    // each is kept in a rooted value while the next allocation runs.
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    static const char* const names[] = {"bl", "br", "tl", "tr"};
    // Must stay in the order of names, since the loop pairs the two by index.
    const ccVertex3F* corners[] = {&v.bl, &v.br, &v.tl, &v.tr};
    JS::RootedValue corner(cx);
    for (int i = 0; i < 4; ++i) {
        corner = ccvertex3f_to_jsval(cx, *corners[i]);
        // A corner that could not be made comes back as null and fails the whole quad, so scripts
        // do not see a partly filled one.
        if (corner.isNull() || !JS_DefineProperty(cx, obj, names[i], corner, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
            JS_ClearPendingException(cx);
            return JS::NullValue();
        }
    }
    return JS::ObjectValue(*obj);
}

bool jsval_to_ccfontdefinition(JSContext* cx, JS::HandleValue v, ccFontDefinition* ret) {
    JS::RootedObject obj(cx);
    // A failure here leaves its exception pending, and a null object raises one below. The later
    // failures, from nested properties, return false with nothing pending.
    if (!JS_ValueToObject(cx, v, &obj)) {
        return false;
    }
    if (!obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Not a valid JS object");
    }
    auto has = [&](const char* name) {
        bool found = false;
        // Inherited properties count as present, and so does one set to undefined; a check that
        // throws counts as absent.
        if (!JS_HasProperty(cx, obj, name, &found)) {
            JS_ClearPendingException(cx);
            return false;
        }
        return found;
    };
    JS::RootedValue value(cx);
    auto get = [&](const char* name) {
        // The result goes into the shared value, which the next get overwrites, so it must be used
        // before another property is read.
        if (!JS_GetProperty(cx, obj, name, &value)) {
            JS_ClearPendingException(cx);
            value.setUndefined();
        }
    };
    auto number = [&](double fallback) {
        double d = fallback;
        // Works on what the last get left in value. A failed conversion gives 0, but NaN passes
        // through: clampInt32 turns it into 0 for the integer fields, while the float fields keep
        // it.
        if (!toNumber(cx, value, &d)) {
            d = 0;
        }
        return d;
    };
    // A nested object property: false when it gives no object.
    auto nested = [&](const char* name, JS::MutableHandleObject out) {
        get(name);
        // Null and undefined give no object and fail; a primitive such as 5 is wrapped and passes.
        if (!JS_ValueToObject(cx, value, out) || !out) {
            JS_ClearPendingException(cx);
            return false;
        }
        return true;
    };
    auto component = [&](JS::HandleObject from, const char* name) {
        // Uses its own rooted value, so reading the parts of a nested object does not disturb the
        // shared one.
        JS::RootedValue c(cx);
        double d = 0;
        if (!JS_GetProperty(cx, from, name, &c) || !toNumber(cx, c, &d)) {
            JS_ClearPendingException(cx);
            d = 0;
        }
        return d;
    };

    // Defaults go straight into ret and are then overwritten property by property, so after a
    // false return it holds a mix of defaults and values already read.
    ret->m_shadow.m_shadowEnabled = false;
    ret->m_stroke.m_strokeEnabled = false;
    ret->m_fontFillColor = ccWHITE;

    ret->m_fontName = "Arial";
    if (has("fontName")) {
        get("fontName");
        // The name is not coerced: a number or null here keeps the default font.
        if (value.isString()) {
            std::string name;
            if (stringToUTF8(cx, value.toString(), &name)) {
                ret->m_fontName = name;
            }
        }
    }
    ret->m_fontSize = 32;
    if (has("fontSize")) {
        get("fontSize");
        // The default of 32 serves only an absent property. "24.7" gives 24, while "abc" or
        // undefined gives 0.
        ret->m_fontSize = clampInt32(number(0));
    }
    ret->m_alignment = static_cast<CCTextAlignment>(0);
    if (has("fontAlignmentH")) {
        get("fontAlignmentH");
        // Only the enumeration's own values reach the label; others leave the default.
        int32_t alignment = clampInt32(number(0));
        // The fraction is cut before the range test, so 1.9 is tested and stored as 1.
        if (alignment >= kCCTextAlignmentLeft && alignment <= kCCTextAlignmentRight) {
            ret->m_alignment = static_cast<CCTextAlignment>(alignment);
        }
    }
    ret->m_vertAlignment = static_cast<CCVerticalTextAlignment>(0);
    if (has("fontAlignmentV")) {
        get("fontAlignmentV");
        int32_t alignment = clampInt32(number(0));
        if (alignment >= kCCVerticalTextAlignmentTop && alignment <= kCCVerticalTextAlignmentBottom) {
            ret->m_vertAlignment = static_cast<CCVerticalTextAlignment>(alignment);
        }
    }
    JS::RootedObject inner(cx);
    if (has("fontFillColor")) {
        // A colour that is present but gives no object fails the whole definition instead of
        // falling back to white.
        if (!nested("fontFillColor", &inner)) {
            return false;
        }
        ret->m_fontFillColor =
            ccc3(toByte(component(inner, "r")), toByte(component(inner, "g")), toByte(component(inner, "b")));
    }
    // No default is written for the dimensions: without this property ret keeps what the caller
    // put there.
    if (has("fontDimensions")) {
        if (!nested("fontDimensions", &inner)) {
            return false;
        }
        ret->m_dimensions =
            CCSize(static_cast<float>(component(inner, "width")), static_cast<float>(component(inner, "height")));
    }
    if (has("shadowEnabled")) {
        get("shadowEnabled");
        // Script truthiness decides: 0 and the empty string switch the shadow off, but the string
        // "false" switches it on.
        ret->m_shadow.m_shadowEnabled = JS::ToBoolean(value);
        // With the shadow off its other properties are not even read, so a bad shadowOffset cannot
        // fail the definition.
        if (ret->m_shadow.m_shadowEnabled) {
            ret->m_shadow.m_shadowOffset = CCSize(5, 5);
            ret->m_shadow.m_shadowBlur = 1.0f;
            ret->m_shadow.m_shadowOpacity = 1.0f;
            if (has("shadowOffset")) {
                if (!nested("shadowOffset", &inner)) {
                    return false;
                }
                ret->m_shadow.m_shadowOffset = CCSize(static_cast<float>(component(inner, "width")),
                                                      static_cast<float>(component(inner, "height")));
            }
            if (has("shadowBlur")) {
                get("shadowBlur");
                // Neither blur nor opacity is limited to a range; the script's number is only
                // narrowed to float.
                ret->m_shadow.m_shadowBlur = static_cast<float>(number(0));
            }
            if (has("shadowOpacity")) {
                get("shadowOpacity");
                ret->m_shadow.m_shadowOpacity = static_cast<float>(number(0));
            }
        }
    }
    if (has("strokeEnabled")) {
        get("strokeEnabled");
        ret->m_stroke.m_strokeEnabled = JS::ToBoolean(value);
        if (!ret->m_stroke.m_strokeEnabled) {
            // Returning is possible only because the stroke comes last; a property read after this
            // block would be skipped whenever the stroke is off.
            return true;
        }
        // As with the shadow, these defaults are set only once the stroke is on, and the
        // properties below replace them one by one.
        ret->m_stroke.m_strokeSize = 1.0f;
        ret->m_stroke.m_strokeColor = ccBLUE;
        if (has("strokeColor")) {
            if (!nested("strokeColor", &inner)) {
                return false;
            }
            ret->m_stroke.m_strokeColor =
                ccc3(toByte(component(inner, "r")), toByte(component(inner, "g")), toByte(component(inner, "b")));
        }
        if (has("strokeSize")) {
            get("strokeSize");
            ret->m_stroke.m_strokeSize = static_cast<float>(number(0));
        }
    }
    return true;
}
