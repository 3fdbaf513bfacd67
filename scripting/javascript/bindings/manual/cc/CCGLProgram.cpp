// Bodies of the shader program's hand-written rows. The uniform array
// setters copy exactly the values the native will read out of a script array
// or typed array, and refuse a list shorter than the count asks for.
#include "jsb_cc.h"

#include "support/Create.h"

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>

#include <string>
#include <vector>

using engine::CCGLProgram;

namespace {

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

// (location, values, count): the native reads count x Width values, so
// exactly that many are copied from the list, and a shorter list is refused.
template <class Value, bool (*Convert)(JSContext*, JS::HandleValue, Value*), unsigned Width,
          void (CCGLProgram::*Setter)(GLint, Value*, unsigned int)>
bool uniformArraySetter(JSContext* cx, JS::CallArgs& args, CCGLProgram* program, const char* function) {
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

template <bool (CCGLProgram::*Init)(const char*, const char*)> bool createProgram(JSContext* cx, JS::CallArgs& args) {
    std::string first = looseString(cx, args[0]);
    std::string second = looseString(cx, args[1]);
    // A shader that does not compile is logged by the program; the object
    // is returned all the same.
    auto* program = engine::createInitialised<CCGLProgram>(
        [&](CCGLProgram* made) { (made->*Init)(first.c_str(), second.c_str()); });
    return jsb::fromNative<CCGLProgram>(cx, program, args.rval());
}

} // namespace

bool js_engine_CCGLProgram_setUniformLocationWith2iv(JSContext* cx, JS::CallArgs& args, CCGLProgram* self) {
    return uniformArraySetter<GLint, toInt, 2, &CCGLProgram::setUniformLocationWith2iv>(cx, args, self, __func__);
}

bool js_engine_CCGLProgram_setUniformLocationWith3iv(JSContext* cx, JS::CallArgs& args, CCGLProgram* self) {
    return uniformArraySetter<GLint, toInt, 3, &CCGLProgram::setUniformLocationWith3iv>(cx, args, self, __func__);
}

bool js_engine_CCGLProgram_setUniformLocationWith4iv(JSContext* cx, JS::CallArgs& args, CCGLProgram* self) {
    return uniformArraySetter<GLint, toInt, 4, &CCGLProgram::setUniformLocationWith4iv>(cx, args, self, __func__);
}

bool js_engine_CCGLProgram_setUniformLocationWithMatrix4fv(JSContext* cx, JS::CallArgs& args, CCGLProgram* self) {
    return uniformArraySetter<GLfloat, jsb::toFloat, 16, &CCGLProgram::setUniformLocationWithMatrix4fv>(cx, args, self,
                                                                                                        __func__);
}

// setUniformLocationF32(location, x[, y[, z[, w]]]).
bool js_engine_CCGLProgram_setUniformLocationWith4f(JSContext* cx, JS::CallArgs& args, CCGLProgram* self) {
    unsigned given = args.length();
    int32_t location = 0;
    float v[4] = {0, 0, 0, 0};
    bool ok = jsb::toInt32(cx, args[0], &location);
    for (unsigned i = 1; i < given; ++i) {
        ok &= jsb::toFloat(cx, args[i], &v[i - 1]);
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    switch (given) {
    case 2: self->setUniformLocationWith1f(location, v[0]); break;
    case 3: self->setUniformLocationWith2f(location, v[0], v[1]); break;
    case 4: self->setUniformLocationWith3f(location, v[0], v[1], v[2]); break;
    default: self->setUniformLocationWith4f(location, v[0], v[1], v[2], v[3]); break;
    }
    return true;
}

bool js_engine_CCGLProgram_getProgram(JSContext* cx, JS::CallArgs& args, CCGLProgram* self) {
    return jsb::fromUint32(cx, self->getProgram(), args.rval());
}

bool js_engine_CCGLProgram_create(JSContext* cx, JS::CallArgs& args) {
    return createProgram<&CCGLProgram::initWithVertexShaderFilename>(cx, args);
}

bool js_engine_CCGLProgram_createWithString(JSContext* cx, JS::CallArgs& args) {
    return createProgram<&CCGLProgram::initWithVertexShaderByteArray>(cx, args);
}
