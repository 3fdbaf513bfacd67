// Bodies of the twenty hand-written gl rows and the guards of the generated
// ones.
//
// The guards run after a call's conversions and right before GL: they
// refuse script memory too short for what GL will read or write, and keep
// the engine's drawing sound around the scripts' calls. The engine caches
// GL state (its GL state cache) and draws sprites from client memory, so a
// call that changes a cached state makes that entry unknown, buffers a
// script binds are unbound before the engine's next draw, every script call
// that touches vertex array state works on the default vertex array (never
// on an engine vertex array object left bound), and before a script draws,
// each enabled attribute array it did not point into a buffer itself is
// disabled: the engine may have left it pointing at memory that is gone.
#include "jsb_gl.h"

#include "GLScriptData.h"
#include "shaders/ccGLStateCache.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// GL_ACTIVE_ATTRIBUTE_MAX_LENGTH and its like write one GLint, but a
// parameter name from a script can be any query: some write more (a
// program's compute work-group size writes three, a texture's border colour
// four), so every single-value query gets room for the largest.
constexpr int kQueryRoom = 16;

// The buffer each attribute array was pointed into by a script (0: none).
std::vector<GLint> s_pointedBuffer;

GLuint vertexAttribCount() {
    static GLint count = 0;
    if (count <= 0) {
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count); // 0 without a context: asked again
    }
    return count > 0 ? static_cast<GLuint>(count) : 0;
}

// Before a script's draw: on the default vertex array, every enabled
// attribute array that is not the script's own pointer into a buffer goes
// off, through the cache for the engine's three.
void disableStrayAttribArrays() {
    engine::ccGLBindVAO(0);
    GLuint count = vertexAttribCount();
    for (GLuint i = 0; i < count; ++i) {
        GLint enabled = GL_FALSE;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled) {
            continue;
        }
        GLint buffer = 0;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        bool own = buffer != 0 && i < s_pointedBuffer.size() && s_pointedBuffer[i] == buffer;
        if (!own) {
            engine::ccGLDisableVertexAttrib(i);
        }
    }
}

bool viewTooShort(JSContext* cx, const char* function, const char* verb, uint64_t needed, size_t held) {
    char message[160];
    std::snprintf(message, sizeof message, "View too short: the call %s %llu bytes, the view holds %zu", verb,
                  static_cast<unsigned long long>(needed), held);
    return jsb::fail(cx, __FILE__, __LINE__, function, message);
}

bool viewHolds(JSContext* cx, const char* function, const jsb::ArrayView& view, uint64_t needed,
               const char* verb = "reads") {
    size_t held = view.byteLength();
    return needed <= held || viewTooShort(cx, function, verb, needed, held);
}

// count groups of size elements (a negative count reads nothing: GL refuses it).
bool dataHolds(JSContext* cx, const char* function, const jsb::ElementData& data, int64_t count, int64_t size) {
    uint64_t needed = count > 0 ? static_cast<uint64_t>(count) * static_cast<uint64_t>(size) : 0;
    size_t held = data.count();
    if (needed <= held) {
        return true;
    }
    char message[160];
    std::snprintf(message, sizeof message, "Data too short: the call reads %llu elements, the data holds %zu",
                  static_cast<unsigned long long>(needed), held);
    return jsb::fail(cx, __FILE__, __LINE__, function, message);
}

// A script string of GL's text: UTF-8 (shader sources come in as UTF-8),
// else one character per byte; "" for none.
bool textValue(JSContext* cx, const char* text, JS::MutableHandleValue rval) {
    if (!*text) {
        rval.setString(JS_GetEmptyString(cx));
        return true;
    }
    JSString* str = JS_NewStringCopyUTF8Z(cx, JS::ConstUTF8CharsZ(text, std::strlen(text)));
    if (!str) {
        JS_ClearPendingException(cx);
        str = JS_NewStringCopyZ(cx, text);
    }
    if (!str) {
        return false;
    }
    rval.setString(str);
    return true;
}

// A log or source whose length (with its NUL) GL gives first.
template <class Length, class Text>
bool lengthThenText(JSContext* cx, JS::CallArgs& args, GLuint object, GLenum lengthName, Length length, Text text) {
    GLint size[kQueryRoom] = {};
    length(object, lengthName, size);
    if (size[0] < 1) {
        args.rval().setString(JS_GetEmptyString(cx));
        return true;
    }
    std::vector<char> buffer(static_cast<size_t>(size[0]) + 1, '\0');
    text(object, size[0], nullptr, buffer.data());
    return textValue(cx, buffer.data(), args.rval());
}

// {size, type, name} of an active attribute or uniform; -1, -1 and "" when
// GL writes nothing.
template <class Active>
bool activeVariable(JSContext* cx, JS::CallArgs& args, GLuint program, GLuint index, GLenum maxLengthName,
                    Active active) {
    GLint maxLength[kQueryRoom] = {};
    glGetProgramiv(program, maxLengthName, maxLength);
    std::vector<char> name(static_cast<size_t>(std::max(maxLength[0], 1)) + 1, '\0');
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    active(program, index, static_cast<GLsizei>(name.size() - 1), nullptr, &size, &type, name.data());
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object) {
        return false;
    }
    JS::RootedValue nameValue(cx);
    if (!textValue(cx, name.data(), &nameValue)) {
        return false;
    }
    constexpr unsigned attrs = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    if (!JS_DefineProperty(cx, object, "size", size, attrs) ||
        !JS_DefineProperty(cx, object, "type", static_cast<int32_t>(type), attrs) ||
        !JS_DefineProperty(cx, object, "name", nameValue, attrs)) {
        return false;
    }
    args.rval().setObject(*object);
    return true;
}

// The GL type of the uniform at location in program, found by location:
// GL numbers locations its own way, not like active-uniform indices. 0 when
// no active uniform (or element of an array) has that location.
GLenum uniformTypeAt(GLuint program, GLint location) {
    GLint count[kQueryRoom] = {};
    GLint maxLength[kQueryRoom] = {};
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, maxLength);
    std::vector<char> name(static_cast<size_t>(std::max(maxLength[0], 1)) + 1, '\0');
    for (GLint i = 0; i < count[0]; ++i) {
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size() - 1), nullptr, &size,
                           &type, name.data());
        std::string base(name.data());
        bool array = base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0;
        if (!array) {
            if (glGetUniformLocation(program, base.c_str()) == location) {
                return type;
            }
            continue;
        }
        base.resize(base.size() - 3);
        for (GLint element = 0; element < size; ++element) {
            std::string elementName = base + "[" + std::to_string(element) + "]";
            if (glGetUniformLocation(program, elementName.c_str()) == location) {
                return type;
            }
        }
    }
    return 0;
}

// The values of one uniform, read into room for the largest (a mat4), as a
// new typed array of count elements.
bool floatUniform(JSContext* cx, JS::CallArgs& args, GLuint program, GLint location, uint32_t count) {
    GLfloat values[16] = {};
    glGetUniformfv(program, location, values);
    JS::RootedObject array(cx, JS_NewFloat32Array(cx, count));
    if (!array) {
        return false;
    }
    {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        std::copy_n(values, count, JS_GetFloat32ArrayData(array, &shared, nogc));
    }
    args.rval().setObject(*array);
    return true;
}

bool intUniform(JSContext* cx, JS::CallArgs& args, GLuint program, GLint location, uint32_t count) {
    GLint values[16] = {};
    glGetUniformiv(program, location, values);
    JS::RootedObject array(cx, JS_NewInt32Array(cx, count));
    if (!array) {
        return false;
    }
    {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        std::copy_n(values, count, JS_GetInt32ArrayData(array, &shared, nogc));
    }
    args.rval().setObject(*array);
    return true;
}

} // namespace

// -- hand-written rows --------------------------------------------------------

bool JSB_glGetSupportedExtensions(JSContext* cx, JS::CallArgs& args) {
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::vector<std::string> names = text ? jsb_gl::splitExtensions(text) : std::vector<std::string>();
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (!array) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, "Error creating JS Object");
    }
    JS::RootedValue name(cx);
    for (size_t i = 0; i < names.size(); ++i) {
        if (!textValue(cx, names[i].c_str(), &name) || !JS_SetElement(cx, array, static_cast<uint32_t>(i), name)) {
            return false;
        }
    }
    args.rval().setObject(*array);
    return true;
}

bool JSB_glGenTextures(JSContext*, JS::CallArgs& args) {
    GLuint name = 0;
    glGenTextures(1, &name);
    args.rval().setInt32(static_cast<int32_t>(name));
    return true;
}

bool JSB_glGenBuffers(JSContext*, JS::CallArgs& args) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    args.rval().setInt32(static_cast<int32_t>(name));
    return true;
}

bool JSB_glGenRenderbuffers(JSContext*, JS::CallArgs& args) {
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    args.rval().setInt32(static_cast<int32_t>(name));
    return true;
}

bool JSB_glGenFramebuffers(JSContext*, JS::CallArgs& args) {
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    args.rval().setInt32(static_cast<int32_t>(name));
    return true;
}

bool JSB_glDeleteTextures(JSContext*, JS::CallArgs&, uint32_t texture) {
    // GL unbinds a deleted texture and may give its name to the engine's next one.
    engine::ccGLForgetTextures();
    glDeleteTextures(1, &texture);
    return true;
}

bool JSB_glDeleteBuffers(JSContext*, JS::CallArgs&, uint32_t buffer) {
    glDeleteBuffers(1, &buffer);
    return true;
}

bool JSB_glDeleteRenderbuffers(JSContext*, JS::CallArgs&, uint32_t renderbuffer) {
    glDeleteRenderbuffers(1, &renderbuffer);
    return true;
}

bool JSB_glDeleteFramebuffers(JSContext*, JS::CallArgs&, uint32_t framebuffer) {
    // Deleting the bound framebuffer binds the window's.
    glDeleteFramebuffers(1, &framebuffer);
    engine::ccGLForgetFramebuffer();
    return true;
}

bool JSB_glShaderSource(JSContext*, JS::CallArgs&, uint32_t shader, const char* source) {
    glShaderSource(shader, 1, &source, nullptr);
    return true;
}

bool JSB_glGetShaderiv(JSContext*, JS::CallArgs& args, uint32_t shader, uint32_t pname) {
    GLint value[kQueryRoom] = {};
    glGetShaderiv(shader, pname, value);
    args.rval().setInt32(value[0]);
    return true;
}

bool JSB_glGetProgramiv(JSContext*, JS::CallArgs& args, uint32_t program, uint32_t pname) {
    GLint value[kQueryRoom] = {};
    glGetProgramiv(program, pname, value);
    args.rval().setInt32(value[0]);
    return true;
}

bool JSB_glGetProgramInfoLog(JSContext* cx, JS::CallArgs& args, uint32_t program) {
    return lengthThenText(cx, args, program, GL_INFO_LOG_LENGTH, glGetProgramiv, glGetProgramInfoLog);
}

bool JSB_glGetShaderInfoLog(JSContext* cx, JS::CallArgs& args, uint32_t shader) {
    return lengthThenText(cx, args, shader, GL_INFO_LOG_LENGTH, glGetShaderiv, glGetShaderInfoLog);
}

bool JSB_glGetShaderSource(JSContext* cx, JS::CallArgs& args, uint32_t shader) {
    return lengthThenText(cx, args, shader, GL_SHADER_SOURCE_LENGTH, glGetShaderiv, glGetShaderSource);
}

bool JSB_glGetActiveAttrib(JSContext* cx, JS::CallArgs& args, uint32_t program, uint32_t index) {
    return activeVariable(cx, args, program, index, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, glGetActiveAttrib);
}

bool JSB_glGetActiveUniform(JSContext* cx, JS::CallArgs& args, uint32_t program, uint32_t index) {
    return activeVariable(cx, args, program, index, GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform);
}

bool JSB_glGetAttachedShaders(JSContext* cx, JS::CallArgs& args, uint32_t program) {
    GLint count[kQueryRoom] = {};
    glGetProgramiv(program, GL_ATTACHED_SHADERS, count);
    size_t n = count[0] > 0 ? static_cast<size_t>(count[0]) : 0;
    std::vector<GLuint> shaders(n + 1, 0);
    if (n > 0) {
        glGetAttachedShaders(program, static_cast<GLsizei>(n), nullptr, shaders.data());
    }
    JS::RootedObject array(cx, JS::NewArrayObject(cx, n));
    if (!array) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, "Error creating JS Object");
    }
    for (size_t i = 0; i < n; ++i) {
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), static_cast<int32_t>(shaders[i]))) {
            return false;
        }
    }
    args.rval().setObject(*array);
    return true;
}

bool JSB_glGetTexParameterfv(JSContext*, JS::CallArgs& args, uint32_t target, uint32_t pname) {
    GLfloat value[kQueryRoom] = {};
    glGetTexParameterfv(target, pname, value);
    args.rval().set(JS::NumberValue(JS::CanonicalizeNaN(static_cast<double>(value[0]))));
    return true;
}

bool JSB_glGetUniformfv(JSContext* cx, JS::CallArgs& args, uint32_t program, uint32_t location) {
    GLint at = static_cast<GLint>(location);
    switch (uniformTypeAt(program, at)) {
    case GL_FLOAT: return floatUniform(cx, args, program, at, 1);
    case GL_FLOAT_VEC2: return floatUniform(cx, args, program, at, 2);
    case GL_FLOAT_VEC3: return floatUniform(cx, args, program, at, 3);
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2: return floatUniform(cx, args, program, at, 4);
    case GL_FLOAT_MAT3: return floatUniform(cx, args, program, at, 9);
    case GL_FLOAT_MAT4: return floatUniform(cx, args, program, at, 16);
    case GL_INT: return intUniform(cx, args, program, at, 1);
    case GL_INT_VEC2: return intUniform(cx, args, program, at, 2);
    case GL_INT_VEC3: return intUniform(cx, args, program, at, 3);
    case GL_INT_VEC4: return intUniform(cx, args, program, at, 4);
    default: return jsb::fail(cx, __FILE__, __LINE__, __func__, "JSB_glGetUniformfv: Uniform Type not supported");
    }
}

// -- guards of the generated rows ---------------------------------------------

bool jsb_gl_forgetTextures(JSContext*, uint32_t) {
    engine::ccGLForgetTextures();
    return true;
}

bool jsb_gl_forgetTextures(JSContext*, uint32_t, uint32_t) {
    engine::ccGLForgetTextures();
    return true;
}

bool jsb_gl_forgetProgram(JSContext*, uint32_t) {
    engine::ccGLForgetProgram();
    return true;
}

bool jsb_gl_forgetBlendFunc(JSContext*, uint32_t, uint32_t) {
    engine::ccGLForgetBlendFunc();
    return true;
}

bool jsb_gl_forgetBlendFunc(JSContext*, uint32_t, uint32_t, uint32_t, uint32_t) {
    engine::ccGLForgetBlendFunc();
    return true;
}

bool jsb_gl_forgetCapability(JSContext*, uint32_t capability) {
    // The cache keeps blending as part of its blend function.
    if (capability == GL_BLEND) {
        engine::ccGLForgetBlendFunc();
    }
    return true;
}

bool jsb_gl_forgetAttribArray(JSContext*, uint32_t index) {
    engine::ccGLBindVAO(0);
    engine::ccGLForgetVertexAttrib(index);
    return true;
}

// A framebuffer bound, or given other attachments or storage: its stencil
// bits, which stencil clipping asks of the cache, are asked of GL again.
bool jsb_gl_forgetFramebuffer(JSContext*, uint32_t, uint32_t) {
    engine::ccGLForgetFramebuffer();
    return true;
}

bool jsb_gl_forgetFramebuffer(JSContext*, uint32_t, uint32_t, uint32_t, uint32_t) {
    engine::ccGLForgetFramebuffer();
    return true;
}

bool jsb_gl_forgetFramebuffer(JSContext*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t) {
    engine::ccGLForgetFramebuffer();
    return true;
}

bool jsb_gl_forgetFramebuffer(JSContext*, uint32_t, uint32_t, int32_t, int32_t) {
    engine::ccGLForgetFramebuffer();
    return true;
}

bool jsb_gl_noteBufferBinding(JSContext*, uint32_t target, uint32_t) {
    engine::ccGLBindVAO(0);
    if (target == GL_ARRAY_BUFFER || target == GL_ELEMENT_ARRAY_BUFFER) {
        engine::ccGLForeignBuffersBound();
    }
    return true;
}

bool jsb_gl_onDefaultVertexArray(JSContext*, uint32_t, const jsb::ArrayView&, uint32_t) {
    // The element target is the bound vertex array's.
    engine::ccGLBindVAO(0);
    return true;
}

bool jsb_gl_onDefaultVertexArray(JSContext*, uint32_t, int32_t, const jsb::ArrayView&) {
    engine::ccGLBindVAO(0);
    return true;
}

bool jsb_gl_vertexAttribPointer_bound(JSContext* cx, uint32_t index, int32_t, uint32_t, uint8_t, int32_t, int32_t) {
    engine::ccGLBindVAO(0);
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    if (buffer == 0) {
        // GL would take the offset for an address in client memory.
        return jsb::fail(cx, __FILE__, __LINE__, __func__, "No buffer is bound to the array-buffer target");
    }
    if (index < vertexAttribCount()) {
        if (s_pointedBuffer.size() <= index) {
            s_pointedBuffer.resize(index + 1, 0);
        }
        s_pointedBuffer[index] = buffer;
    }
    return true;
}

bool jsb_gl_beforeDrawArrays(JSContext*, uint32_t, int32_t, int32_t) {
    disableStrayAttribArrays();
    return true;
}

bool jsb_gl_drawElements_fits(JSContext* cx, uint32_t, int32_t count, uint32_t type, const jsb::ArrayView& indices) {
    engine::ccGLBindVAO(0);
    GLint elements = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    if (elements != 0) {
        // GL would take the view's address for an offset into that buffer.
        return jsb::fail(cx, __FILE__, __LINE__, __func__,
                         "An element buffer is bound: drawElements takes its indices from the view");
    }
    if (!viewHolds(cx, __func__, indices, jsb_gl::indexBytes(count, type))) {
        return false;
    }
    disableStrayAttribArrays();
    return true;
}

bool jsb_gl_readPixels_fits(JSContext* cx, int32_t, int32_t, int32_t width, int32_t height, uint32_t format,
                            uint32_t type, const jsb::ArrayView& pixels) {
    uint64_t needed = jsb_gl::rectangleBytes(width, height, format, type, jsb_gl::currentPackStore());
    return viewHolds(cx, __func__, pixels, needed, "writes");
}

bool jsb_gl_texImage2D_fits(JSContext* cx, uint32_t, int32_t, int32_t, int32_t width, int32_t height, int32_t,
                            uint32_t format, uint32_t type, const jsb::ArrayView& pixels) {
    uint64_t needed = jsb_gl::rectangleBytes(width, height, format, type, jsb_gl::currentUnpackStore());
    return viewHolds(cx, __func__, pixels, needed);
}

bool jsb_gl_texSubImage2D_fits(JSContext* cx, uint32_t, int32_t, int32_t, int32_t, int32_t width, int32_t height,
                               uint32_t format, uint32_t type, const jsb::ArrayView& pixels) {
    uint64_t needed = jsb_gl::rectangleBytes(width, height, format, type, jsb_gl::currentUnpackStore());
    return viewHolds(cx, __func__, pixels, needed);
}

bool jsb_gl_compressedTexImage2D_fits(JSContext* cx, uint32_t, int32_t, uint32_t, int32_t, int32_t, int32_t,
                                      int32_t imageSize, const jsb::ArrayView& data) {
    return viewHolds(cx, __func__, data, imageSize > 0 ? static_cast<uint64_t>(imageSize) : 0);
}

bool jsb_gl_compressedTexSubImage2D_fits(JSContext* cx, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                                         int32_t imageSize, const jsb::ArrayView& data) {
    return viewHolds(cx, __func__, data, imageSize > 0 ? static_cast<uint64_t>(imageSize) : 0);
}

bool jsb_gl_vector1_fits(JSContext* cx, int32_t, int32_t count, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, count, 1);
}

bool jsb_gl_vector2_fits(JSContext* cx, int32_t, int32_t count, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, count, 2);
}

bool jsb_gl_vector3_fits(JSContext* cx, int32_t, int32_t count, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, count, 3);
}

bool jsb_gl_vector4_fits(JSContext* cx, int32_t, int32_t count, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, count, 4);
}

bool jsb_gl_matrix2_fits(JSContext* cx, int32_t, uint8_t, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, 1, 4);
}

bool jsb_gl_matrix3_fits(JSContext* cx, int32_t, uint8_t, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, 1, 9);
}

bool jsb_gl_matrix4_fits(JSContext* cx, int32_t, uint8_t, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, 1, 16);
}

bool jsb_gl_attrib1_fits(JSContext* cx, uint32_t, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, 1, 1);
}

bool jsb_gl_attrib2_fits(JSContext* cx, uint32_t, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, 1, 2);
}

bool jsb_gl_attrib3_fits(JSContext* cx, uint32_t, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, 1, 3);
}

bool jsb_gl_attrib4_fits(JSContext* cx, uint32_t, const jsb::ElementData& data) {
    return dataHolds(cx, __func__, data, 1, 4);
}
