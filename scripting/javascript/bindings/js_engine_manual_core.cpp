// Hand-written rows of the core classes and their registration. The uniform
// array setters copy exactly the values the native will read out of a script
// array or typed array, and refuse a list shorter than the count asks for;
// the camera getters build {x, y, z}; the multiplex creator takes layers
// only; the set constructor is linked with the cc.Set prototype.
#include "js_engine_manual_core.h"

#include "CCCamera.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCSet.h"
#include "js_engine_manual.h"
#include "js_engine_manual_sprites.h"
#include "js_proxy.h"
#include "jsb_templates.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using engine::CCCamera;
using engine::CCGLProgram;

namespace {

using jsb::thisAs;

// The length of a script array or typed array; false for any other value.
bool listLength(JSContext* cx, JS::HandleValue v, uint32_t* length) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject obj(cx, &v.toObject());
    if (JS_IsTypedArrayObject(obj)) {
        size_t n = JS_GetTypedArrayLength(obj);
        if (n > UINT32_MAX) {
            return false;
        }
        *length = static_cast<uint32_t>(n);
        return true;
    }
    bool isArray = false;
    if (!JS::IsArrayObject(cx, obj, &isArray) || !isArray) {
        return false;
    }
    return JS::GetArrayLength(cx, obj, length);
}

// The first `needed` elements of a list of numbers, converted by convert.
// False when the value is no list, holds fewer values, or an element does
// not convert; the native is then never called.
template <class Value, bool (*Convert)(JSContext*, JS::HandleValue, Value*)>
bool listValues(JSContext* cx, JS::HandleValue v, uint64_t needed, std::vector<Value>* out) {
    uint32_t length = 0;
    if (!listLength(cx, v, &length) || needed > length) {
        return false;
    }
    JS::RootedObject obj(cx, &v.toObject());
    JS::RootedValue element(cx);
    out->resize(static_cast<size_t>(needed));
    for (uint32_t i = 0; i < needed; ++i) {
        if (!JS_GetElement(cx, obj, i, &element) || !Convert(cx, element, &(*out)[i])) {
            return false;
        }
    }
    return true;
}

bool toInt(JSContext* cx, JS::HandleValue v, GLint* out) {
    int32_t value = 0;
    if (!jsb::toInt32(cx, v, &value)) {
        return false;
    }
    *out = value;
    return true;
}

// setUniformLocationWith{2,3,4}iv / WithMatrix4fv(location, values, count):
// the native reads count x Width values, so exactly that many are copied
// from the list, and a shorter list is refused.
template <class Value, bool (*Convert)(JSContext*, JS::HandleValue, Value*), unsigned Width,
          void (CCGLProgram::*Setter)(GLint, Value*, unsigned int)>
bool uniformArraySetter(JSContext* cx, unsigned argc, JS::Value* vp, const char* function) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CCGLProgram* program = thisAs<CCGLProgram>(cx, args);
    if (!program) {
        return jsb::fail(cx, __FILE__, __LINE__, function, jsb::kInvalidNative);
    }
    if (argc != 3) {
        return jsb::countError(cx, argc, 3);
    }
    int32_t location = 0;
    uint32_t count = 0;
    bool ok = jsb::toInt32(cx, args[0], &location);
    ok &= jsb::toUint32(cx, args[2], &count);
    std::vector<Value> values;
    ok = ok && listValues<Value, Convert>(cx, args[1], static_cast<uint64_t>(count) * Width, &values);
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
    }
    if (count > 0) {
        (program->*Setter)(location, values.data(), count);
    }
    args.rval().setUndefined();
    return true;
}

// The text of a value by the engine's string conversion; an argument that
// does not convert gives an empty text, without an error.
std::string looseString(JSContext* cx, JS::HandleValue v) {
    JS::RootedString str(cx, JS::ToString(cx, v));
    if (!str) {
        JS_ClearPendingException(cx);
        return std::string();
    }
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, str);
    return chars ? std::string(chars.get()) : std::string();
}

template <bool (CCGLProgram::*Init)(const char*, const char*)>
bool createProgram(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 2) {
        return jsb::countError(cx, argc, 2);
    }
    std::string first = looseString(cx, args[0]);
    std::string second = looseString(cx, args[1]);
    // A shader that does not compile is logged by the program; the object
    // is returned all the same.
    auto* program = engine::createInitialised<CCGLProgram>(
        [&](CCGLProgram* made) { (made->*Init)(first.c_str(), second.c_str()); });
    return jsb::fromNative<CCGLProgram>(cx, program, args.rval());
}

// getEye / getCenter / getUp: {x, y, z}, each enumerable and permanent.
template <void (CCCamera::*Getter)(float*, float*, float*) const>
bool cameraVector(JSContext* cx, unsigned argc, JS::Value* vp, const char* function) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CCCamera* camera = thisAs<CCCamera>(cx, args);
    if (!camera) {
        return jsb::fail(cx, __FILE__, __LINE__, function, jsb::kInvalidNative);
    }
    if (argc != 0) {
        return jsb::countError(cx, argc, 0);
    }
    float xyz[3] = {0, 0, 0};
    (camera->*Getter)(&xyz[0], &xyz[1], &xyz[2]);
    args.rval().setNull();
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) {
        JS_ClearPendingException(cx);
        return true;
    }
    static const char* const names[3] = {"x", "y", "z"};
    for (unsigned i = 0; i < 3; ++i) {
        JS::RootedValue value(cx, JS::NumberValue(JS::CanonicalizeNaN(static_cast<double>(xyz[i]))));
        if (!JS_DefineProperty(cx, obj, names[i], value, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
            JS_ClearPendingException(cx);
            return true;
        }
    }
    args.rval().setObject(*obj);
    return true;
}

} // namespace

// --- shader programs ---------------------------------------------------------------

bool js_engine_CCGLProgram_setUniformLocationWith2iv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return uniformArraySetter<GLint, toInt, 2, &CCGLProgram::setUniformLocationWith2iv>(cx, argc, vp, __func__);
}

bool js_engine_CCGLProgram_setUniformLocationWith3iv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return uniformArraySetter<GLint, toInt, 3, &CCGLProgram::setUniformLocationWith3iv>(cx, argc, vp, __func__);
}

bool js_engine_CCGLProgram_setUniformLocationWith4iv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return uniformArraySetter<GLint, toInt, 4, &CCGLProgram::setUniformLocationWith4iv>(cx, argc, vp, __func__);
}

bool js_engine_CCGLProgram_setUniformLocationWithMatrix4fv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return uniformArraySetter<GLfloat, jsb::toFloat, 16, &CCGLProgram::setUniformLocationWithMatrix4fv>(cx, argc, vp,
                                                                                                        __func__);
}

// setUniformLocationF32(location, x[, y[, z[, w]]]); other counts do nothing.
bool js_engine_CCGLProgram_setUniformLocationWith4f(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCGLProgram* program = thisAs<CCGLProgram>(cx, args);
    if (!program) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kInvalidNative);
    }
    if (argc < 2 || argc > 5) {
        return true;
    }
    int32_t location = 0;
    float v[4] = {0, 0, 0, 0};
    bool ok = jsb::toInt32(cx, args[0], &location);
    for (unsigned i = 1; i < argc; ++i) {
        ok &= jsb::toFloat(cx, args[i], &v[i - 1]);
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    switch (argc) {
    case 2: program->setUniformLocationWith1f(location, v[0]); break;
    case 3: program->setUniformLocationWith2f(location, v[0], v[1]); break;
    case 4: program->setUniformLocationWith3f(location, v[0], v[1], v[2]); break;
    default: program->setUniformLocationWith4f(location, v[0], v[1], v[2], v[3]); break;
    }
    return true;
}

bool js_engine_CCGLProgram_getProgram(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CCGLProgram* program = thisAs<CCGLProgram>(cx, args);
    if (!program) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kInvalidNative);
    }
    if (argc != 0) {
        return jsb::countError(cx, argc, 0);
    }
    return jsb::fromUint32(cx, program->getProgram(), args.rval());
}

bool js_engine_CCGLProgram_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createProgram<&CCGLProgram::initWithVertexShaderFilename>(cx, argc, vp);
}

bool js_engine_CCGLProgram_createWithString(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createProgram<&CCGLProgram::initWithVertexShaderByteArray>(cx, argc, vp);
}

bool js_engine_ccGLEnableVertexAttribs(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        return jsb::countError(cx, argc, 1);
    }
    uint32_t flags = 0;
    if (!jsb::toUint32(cx, args[0], &flags)) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    engine::ccGLEnableVertexAttribs(flags);
    args.rval().setNull();
    return true;
}

// --- textures, cameras, colour layers ------------------------------------------------

bool js_engine_CCTexture2D_setTexParameters(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* texture = thisAs<engine::CCTexture2D>(cx, args);
    if (!texture) {
        JS_ReportErrorUTF8(cx, "%s", jsb::kInvalidNative);
        return false;
    }
    if (argc != 4) {
        return jsb::countError(cx, argc, 4);
    }
    uint32_t values[4] = {0, 0, 0, 0};
    bool ok = true;
    for (unsigned i = 0; i < 4; ++i) {
        ok &= jsb::toUint32(cx, args[i], &values[i]);
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    engine::ccTexParams params{values[0], values[1], values[2], values[3]};
    texture->setTexParameters(&params);
    args.rval().setUndefined();
    return true;
}

bool js_engine_CCCamera_getEyeXYZ(JSContext* cx, unsigned argc, JS::Value* vp) {
    return cameraVector<&CCCamera::getEyeXYZ>(cx, argc, vp, __func__);
}

bool js_engine_CCCamera_getCenterXYZ(JSContext* cx, unsigned argc, JS::Value* vp) {
    return cameraVector<&CCCamera::getCenterXYZ>(cx, argc, vp, __func__);
}

bool js_engine_CCCamera_getUpXYZ(JSContext* cx, unsigned argc, JS::Value* vp) {
    return cameraVector<&CCCamera::getUpXYZ>(cx, argc, vp, __func__);
}

bool js_engine_CCLayerColor_setBlendFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    return jsb::setBlendFuncOf<engine::CCLayerColor>(cx, argc, vp);
}

// --- multiplex and set ---------------------------------------------------------------

// cc.LayerMultiplex.create(layer...): every argument a layer object (null and
// undefined skipped, as in a layer array); anything else, a plain object
// included, is refused before the multiplex would show it as a layer.
bool js_engine_CCLayerMultiplex_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    engine::CCArray* layers = engine::CCArray::createWithCapacity(argc);
    for (unsigned i = 0; i < argc; ++i) {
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

// The constructor linked with the cc.Set prototype: an empty set without
// arguments, null with any.
bool js_engine_CCSet_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setNull();
    if (argc != 0) {
        return true;
    }
    auto* set = new engine::CCSet();
    set->autorelease();
    js_type_class* type = jsb_find_type_class(TypeTest<engine::CCSet>::s_id());
    js_proxy* proxy = type ? jsb_create_proxy_of_type(cx, set, type) : nullptr;
    if (proxy && proxy->obj) {
        args.rval().setObject(*proxy->obj.get());
    } else {
        JS_ClearPendingException(cx);
    }
    return true;
}

// --- registration --------------------------------------------------------------------

namespace {

using jsb::defineRows;
using jsb::kFixed;
using jsb::kListed;
using jsb::prototypeOf;
using jsb::Row;

// The constructor object cc.<name> as a script finds it, or null.
JSObject* classObject(JSContext* cx, const char* name) {
    std::string text = std::string("(function () { return cc.") + name + "; })()";
    return jsb::evaluatedObject(cx, text.c_str());
}

} // namespace

void register_engine_core_rows(JSContext* cx, JS::HandleObject ns) {
    JS::RootedObject program(cx, prototypeOf(TypeTest<CCGLProgram>::s_id()));
    static const Row programRows[] = {
        {"retain", JSB_NATIVE(js_engine_retain), 0, kFixed},
        {"release", JSB_NATIVE(js_engine_release), 0, kFixed},
        {"setUniformLocationF32", JSB_NATIVE(js_engine_CCGLProgram_setUniformLocationWith4f), 1, kFixed},
        {"getProgram", JSB_NATIVE(js_engine_CCGLProgram_getProgram), 1, kFixed},
    };
    defineRows(cx, program, programRows);

    JS::RootedObject texture(cx, prototypeOf(TypeTest<engine::CCTexture2D>::s_id()));
    static const Row textureRows[] = {
        {"setTexParameters", JSB_NATIVE(js_engine_CCTexture2D_setTexParameters), 4, kListed},
    };
    defineRows(cx, texture, textureRows);

    JS::RootedObject layerColor(cx, prototypeOf(TypeTest<engine::CCLayerColor>::s_id()));
    static const Row layerColorRows[] = {
        {"setBlendFunc", JSB_NATIVE(js_engine_CCLayerColor_setBlendFunc), 2, kFixed},
    };
    defineRows(cx, layerColor, layerColorRows);

    JS::RootedObject camera(cx, prototypeOf(TypeTest<CCCamera>::s_id()));
    static const Row cameraRows[] = {
        {"getCenter", JSB_NATIVE(js_engine_CCCamera_getCenterXYZ), 0, kFixed},
        {"getUp", JSB_NATIVE(js_engine_CCCamera_getUpXYZ), 0, kFixed},
        {"getEye", JSB_NATIVE(js_engine_CCCamera_getEyeXYZ), 0, kFixed},
    };
    defineRows(cx, camera, cameraRows);

    JS::RootedObject multiplex(
        cx, prototypeOf(TypeTest<engine::CCLayerMultiplex>::s_id()) ? classObject(cx, "LayerMultiplex") : nullptr);
    static const Row multiplexRows[] = {
        {"create", JSB_NATIVE(js_engine_CCLayerMultiplex_create), 0, kFixed},
    };
    defineRows(cx, multiplex, multiplexRows);

    JS::RootedObject programClass(cx, program ? classObject(cx, "GLProgram") : nullptr);
    static const Row programClassRows[] = {
        {"create", JSB_NATIVE(js_engine_CCGLProgram_create), 1, kFixed},
        {"createWithString", JSB_NATIVE(js_engine_CCGLProgram_createWithString), 1, kFixed},
    };
    defineRows(cx, programClass, programClassRows);

    static const Row ccRows[] = {
        {"glEnableVertexAttribs", JSB_NATIVE(js_engine_ccGLEnableVertexAttribs), 1, kFixed},
    };
    defineRows(cx, ns, ccRows);

    // Last: a second constructor of sets, linked with the cc.Set prototype.
    JS::RootedObject setProto(cx, prototypeOf(TypeTest<engine::CCSet>::s_id()));
    if (setProto) {
        JSFunction* fn =
            JS_NewFunction(cx, JSB_NATIVE(js_engine_CCSet_constructor), 0, JSFUN_CONSTRUCTOR, "constructor");
        JS::RootedObject ctor(cx, fn ? JS_GetFunctionObject(fn) : nullptr);
        if (!ctor || !JS_LinkConstructorAndPrototype(cx, ctor, setProto)) {
            JS_ClearPendingException(cx);
        }
    }
}
