// CCGLProgram: compiling, linking, the built-in uniforms and the per-location
// upload cache.
#include "shaders/CCGLProgram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <uthash.h>

#include "cocoa/CCString.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCCommon.h"
#include "platform/Stage.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"

// One cached upload: the bytes last sent to a location, with their size, so a
// longer array upload to the same location is compared and stored safely.
struct _hashUniformEntry {
    // The hash key. HASH_FIND_INT and HASH_ADD_INT need an int-sized key, which GLint is.
    GLint location;
    // Heap copy owned by the entry; it must be freed before the entry itself, as clearUniformCache
    // does.
    GLvoid* value;
    // Size of the copy at value. Two uploads count as equal only when this matches too, which
    // keeps memcmp inside the buffer.
    unsigned int bytes;
    // Links the entry into the uthash table, which allocates no nodes of its own, so an entry must
    // leave the table before it is freed.
    UT_hash_handle hh;
};

namespace engine {

namespace {

// Put ahead of every source, so shaders use these names without declaring them and must not
// declare them again. The sampler CC_Texture0 is not in the list: a source that samples it
// declares it itself. A built-in that the shader never uses gets location -1 after linking.
const char* kBuiltinUniformDeclarations = "uniform mat4 CC_PMatrix;\n"
                                          "uniform mat4 CC_MVMatrix;\n"
                                          "uniform mat4 CC_MVPMatrix;\n"
                                          "uniform vec4 CC_Time;\n"
                                          "uniform vec4 CC_SinTime;\n"
                                          "uniform vec4 CC_CosTime;\n"
                                          "uniform vec4 CC_Random01;\n"
                                          "//CC INCLUDES END\n\n";

// Ahead of a source compiled at high precision: its own qualifiers, in
// precision statements and declarations alike, name highp, and so do the
// samplers' defaults, which GLSL ES sets at lowp: a lowp sampler's fetch
// costs this GL a conversion as a lowp float does.
const char* kRaisedPrecision = "#define lowp highp\n"
                               "#define mediump highp\n"
                               "precision highp sampler2D;\n"
                               "precision highp samplerCube;\n";

// Seconds the director has run, for the time uniforms: total frames times the
// animation interval.
float builtinTime() { return static_cast<float>(stageRunningSeconds()); }

} // namespace

// Makes no GL call: the GL program is created by initWithVertexShaderByteArray, and until then the
// name 0 stands for no program.
CCGLProgram::CCGLProgram()
    : m_uProgram(0), m_uVertShader(0), m_uFragShader(0), m_pHashForUniforms(nullptr), m_bUsesTime(false) {
    std::memset(m_uUniforms, 0, sizeof(m_uUniforms));
}

CCGLProgram::~CCGLProgram() {
    // Stages survive only when a compile was not followed by link (a failed
    // compile, or a script that never linked): give them back to GL.
    if (m_uVertShader) {
        glDeleteShader(m_uVertShader);
    }
    if (m_uFragShader) {
        glDeleteShader(m_uFragShader);
    }
    m_uVertShader = m_uFragShader = 0;
    if (m_uProgram) {
        ccGLDeleteProgram(m_uProgram);
    }
    clearUniformCache();
}

// Empties the table and frees both allocations of each entry. HASH_ITER keeps the next entry in
// tmp, which is what allows the current one to be deleted and freed inside the loop.
void CCGLProgram::clearUniformCache() {
    _hashUniformEntry* entry = nullptr;
    _hashUniformEntry* tmp = nullptr;
    HASH_ITER(hh, m_pHashForUniforms, entry, tmp) {
        HASH_DEL(m_pHashForUniforms, entry);
        std::free(entry->value);
        std::free(entry);
    }
    m_pHashForUniforms = nullptr;
}

// Expects an object that holds no GL program, either new or after reset, because the name is
// overwritten here. The attached stages still have to go through link, with any addAttribute calls
// made in between. On a failed compile the program and stage names stay in the members, so the
// logs can still be read and the destructor can release them.
bool CCGLProgram::initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    m_uProgram = glCreateProgram();
    CHECK_GL_ERROR_DEBUG();

    m_uVertShader = m_uFragShader = 0;
    // A null source skips its stage and is not an error here; its shader name stays 0 and nothing
    // is attached for it.
    if (vShaderByteArray) {
        if (!compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
            CCLog("engine: ERROR: Failed to compile vertex shader");
            return false;
        }
    }
    if (fShaderByteArray) {
        if (!compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
            CCLog("engine: ERROR: Failed to compile fragment shader");
            return false;
        }
    }
    if (m_uVertShader) {
        glAttachShader(m_uProgram, m_uVertShader);
    }
    CHECK_GL_ERROR_DEBUG();
    if (m_uFragShader) {
        glAttachShader(m_uProgram, m_uFragShader);
    }
    // Locations belong to one GL program. Bytes remembered from an earlier one could match a new
    // value and suppress an upload that the new program needs.
    clearUniformCache();
    CHECK_GL_ERROR_DEBUG();
    return true;
}

// Stores the new shader name through the pointer before compiling, so on failure the caller's
// member still names the shader whose log is wanted.
bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    if (!source) {
        return false;
    }
    // GL joins the four strings in this order. The macros must come first to affect the qualifiers
    // after them, and the default precision must precede the uniform declarations that depend on
    // it. A precision statement in the source comes later and so overrides the default. Since text
    // precedes the source, it cannot carry a #version line, which GLSL accepts only at the start.
    const GLchar* sources[] = {
        m_bHighPrecision ? kRaisedPrecision : "",
        type == GL_VERTEX_SHADER || m_bHighPrecision ? "precision highp float;\n" : "precision mediump float;\n",
        kBuiltinUniformDeclarations,
        source,
    };
    *shader = glCreateShader(type);
    // A null length array tells GL that each string ends at its null character, so the count must
    // equal the number of entries in sources.
    glShaderSource(*shader, 4, sources, nullptr);
    glCompileShader(*shader);
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (!status) {
        GLint length = 0;
        // The source length GL reports covers all four joined strings and the terminator, so the
        // logged text includes the prefix and matches the line numbers in the compile log.
        glGetShaderiv(*shader, GL_SHADER_SOURCE_LENGTH, &length);
        std::string full(length > 0 ? static_cast<size_t>(length) : 1, '\0');
        glGetShaderSource(*shader, static_cast<GLsizei>(full.size()), nullptr, full.data());
        CCLog("engine: ERROR: Failed to compile shader:\n%s", full.c_str());
        // The log functions read m_uVertShader and m_uFragShader, not the shader argument. This
        // works because the caller passes the address of the member that matches type.
        const char* log = type == GL_VERTEX_SHADER ? vertexShaderLog() : fragmentShaderLog();
        CCLog("engine: %s", log ? log : "");
        return false;
    }
    return status == GL_TRUE;
}

// GL applies the binding at the next link, so this must come after init has created the program
// and before link.
void CCGLProgram::addAttribute(const char* attributeName, GLuint index) {
    glBindAttribLocation(m_uProgram, index, attributeName);
}

// Run after link, since linking is what assigns uniform locations. It leaves this program current.
void CCGLProgram::updateUniforms() {
    // Indexed by the kCCUniform values, so the order must follow that enum; a swapped pair would
    // send one built-in's data to another's location.
    static const char* const names[kCCUniform_MAX] = {
        kCCUniformPMatrix_s, kCCUniformMVMatrix_s, kCCUniformMVPMatrix_s, kCCUniformTime_s,
        kCCUniformSinTime_s, kCCUniformCosTime_s,  kCCUniformRandom01_s,  kCCUniformSampler_s,
    };
    for (int i = 0; i < kCCUniform_MAX; ++i) {
        // A failed link leaves no program: GL would raise an error for name 0.
        m_uUniforms[i] = m_uProgram ? glGetUniformLocation(m_uProgram, names[i]) : -1;
    }
    // One location other than -1 is enough. The flag spares setUniformsForBuiltins the clock
    // reading and the sine and cosine for programs that use none of the three.
    m_bUsesTime = m_uUniforms[kCCUniformTime] != -1 || m_uUniforms[kCCUniformSinTime] != -1 ||
                  m_uUniforms[kCCUniformCosTime] != -1;
    // glUniform calls write to the current program, so this one has to be in use before the
    // sampler is set.
    use();
    // The value is texture unit 0, not a texture name. Without the sampler the location is -1, and
    // the cache check drops the call.
    setUniformLocationWith1i(m_uUniforms[kCCUniformSampler], 0);
}

// Attribute bindings must be in place before this call, and updateUniforms belongs after it.
bool CCGLProgram::link() {
    CCAssert(m_uProgram != 0, "Cannot link invalid program");
    glLinkProgram(m_uProgram);
    // Deleting an attached shader only marks it: GL keeps it until the program lets go of it, so
    // the linked program is unaffected.
    if (m_uVertShader) {
        glDeleteShader(m_uVertShader);
    }
    if (m_uFragShader) {
        glDeleteShader(m_uFragShader);
    }
    // Zeroed so that the destructor does not delete the same names a second time.
    m_uVertShader = m_uFragShader = 0;

    GLint status = GL_TRUE;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (status == GL_FALSE) {
        // The log belongs to the program object, so it has to be fetched before the program is
        // deleted below.
        const char* log = programLog();
        CCLog("engine: ERROR: Failed to link program: %i\n%s", m_uProgram, log ? log : "");
        ccGLDeleteProgram(m_uProgram);
        // With the name at 0, updateUniforms sets each built-in location to -1, and the destructor
        // has no program left to delete.
        m_uProgram = 0;
    }
    return status == GL_TRUE;
}

void CCGLProgram::use() { ccGLUseProgram(m_uProgram); }

// Shaders and programs have separate GL queries, and isProgram picks the pair used for both the
// length and the text.
const char* CCGLProgram::logForOpenGLObject(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    if (length < 1) {
        return nullptr;
    }
    std::string log(static_cast<size_t>(length), '\0');
    if (isProgram) {
        glGetProgramInfoLog(object, length, nullptr, log.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, log.data());
    }
    // The length from GL counts the terminator: a log of 11 characters reports 12. Cutting at the
    // first null character removes it from the string.
    log.resize(std::strlen(log.c_str()));
    // Lives until the current autorelease pool is emptied.
    return CCString::create(log)->getCString();
}

const char* CCGLProgram::vertexShaderLog() { return logForOpenGLObject(m_uVertShader, false); }

const char* CCGLProgram::fragmentShaderLog() { return logForOpenGLObject(m_uFragShader, false); }

const char* CCGLProgram::programLog() { return logForOpenGLObject(m_uProgram, true); }

// Returns true when the caller must upload, and has by then normally recorded the new bytes. For
// example, sending 1.0f to location 3 adds an entry and returns true; sending 1.0f again finds the
// same 4 bytes and returns false; sending 2.0f overwrites them and returns true.
bool CCGLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes) {
    // GL gives -1 for a uniform the program does not use, so setters may be called with it freely
    // and do nothing.
    if (location < 0) {
        return false;
    }
    _hashUniformEntry* element = nullptr;
    HASH_FIND_INT(m_pHashForUniforms, &location, element);
    if (!element) {
        element = static_cast<_hashUniformEntry*>(std::calloc(1, sizeof(*element)));
        element->location = location;
        // At least one byte is requested, because malloc(0) may return null.
        element->value = std::malloc(bytes ? bytes : 1);
        std::memcpy(element->value, data, bytes);
        element->bytes = bytes;
        HASH_ADD_INT(m_pHashForUniforms, location, element);
        return true;
    }
    // The test is on bits, not on numeric equality: 0.0f and -0.0f count as different and are
    // uploaded, while a NaN with the same bits is skipped.
    if (element->bytes == bytes && std::memcmp(element->value, data, bytes) == 0) {
        return false;
    }
    if (element->bytes != bytes) {
        void* grown = std::realloc(element->value, bytes ? bytes : 1);
        if (!grown) {
            return true;
        }
        element->value = grown;
        element->bytes = bytes;
    }
    std::memcpy(element->value, data, bytes);
    return true;
}

// Asks GL on each call and keeps nothing, so code that sets a uniform every frame does better to
// hold on to the location.
GLint CCGLProgram::getUniformLocationForName(const char* name) {
    CCAssert(name != nullptr, "Invalid uniform name");
    CCAssert(m_uProgram != 0, "Invalid operation. Cannot get uniform location when program is not initialized");
    return glGetUniformLocation(m_uProgram, name);
}

// As with the other setters, this program must be current: the cache records the value before
// glUniform runs, and that call writes to whichever program is in use.
void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        glUniform1i(location, i1);
    }
}

void CCGLProgram::setUniformLocationWith2i(GLint location, GLint i1, GLint i2) {
    GLint ints[2] = {i1, i2};
    if (updateUniformLocation(location, ints, sizeof(ints))) {
        glUniform2i(location, i1, i2);
    }
}

void CCGLProgram::setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3) {
    GLint ints[3] = {i1, i2, i3};
    if (updateUniformLocation(location, ints, sizeof(ints))) {
        glUniform3i(location, i1, i2, i3);
    }
}

void CCGLProgram::setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4) {
    GLint ints[4] = {i1, i2, i3, i4};
    if (updateUniformLocation(location, ints, sizeof(ints))) {
        glUniform4i(location, i1, i2, i3, i4);
    }
}

// numberOfArrays counts vectors, not ints: 3 vectors of 2 ints make 24 bytes to compare, and ints
// must hold at least that many.
void CCGLProgram::setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 2 * numberOfArrays)) {
        glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void CCGLProgram::setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 3 * numberOfArrays)) {
        glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void CCGLProgram::setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 4 * numberOfArrays)) {
        glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        glUniform1f(location, f1);
    }
}

void CCGLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform2f(location, f1, f2);
    }
}

void CCGLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform3f(location, f1, f2, f3);
    }
}

void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

void CCGLProgram::setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays)) {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

// Each matrix is 16 floats in column-major order, so 2 matrices compare 128 bytes. The transpose
// flag stays GL_FALSE, the only value OpenGL ES 2.0 accepts.
void CCGLProgram::setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray, unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 16 * numberOfMatrices)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

// The product is projection times modelview, so a column vector multiplied by it goes through the
// modelview first. All three pointers must refer to writable matrices.
void CCGLProgram::builtinMatrices(kmMat4* projection, kmMat4* modelview, kmMat4* mvp) {
    kmGLGetMatrix(KM_GL_PROJECTION, projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, modelview);
    kmMat4Multiply(mvp, projection, modelview);
}

// Call it with this program in use and the matrix stacks already set for the draw. Matrices that
// have not changed since the last call cost a comparison and no upload.
void CCGLProgram::setUniformsForBuiltins() {
    kmMat4 matrixP;
    kmMat4 matrixMV;
    kmMat4 matrixMVP;
    builtinMatrices(&matrixP, &matrixMV, &matrixMVP);

    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformPMatrix], matrixP.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVMatrix], matrixMV.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVPMatrix], matrixMVP.mat, 1);

    if (m_bUsesTime) {
        float time = builtinTime();
        // At 8 seconds the vector is 0.8, 8, 16, 32, which gives shaders slower and faster clocks
        // without arithmetic of their own.
        setUniformLocationWith4f(m_uUniforms[kCCUniformTime], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(m_uUniforms[kCCUniformSinTime], time / 8.0f, time / 4.0f, time / 2.0f, std::sin(time));
        setUniformLocationWith4f(m_uUniforms[kCCUniformCosTime], time / 8.0f, time / 4.0f, time / 2.0f, std::cos(time));
    }
    // Checked first so that programs without the uniform do not draw from the shared rand
    // sequence. Each component lies between 0 and 1, both included, and new values are drawn at
    // every call.
    if (m_uUniforms[kCCUniformRandom01] != -1) {
        const float max = static_cast<float>(RAND_MAX);
        setUniformLocationWith4f(m_uUniforms[kCCUniformRandom01], static_cast<float>(std::rand()) / max,
                                 static_cast<float>(std::rand()) / max, static_cast<float>(std::rand()) / max,
                                 static_cast<float>(std::rand()) / max);
    }
}

void CCGLProgram::reset() {
    m_uVertShader = m_uFragShader = 0;
    std::memset(m_uUniforms, 0, sizeof(m_uUniforms));
    // The GL program itself is not deleted: whoever reinitialises this object
    // after a context loss relies on the old name being gone with the context.
    m_uProgram = 0;
    // The cached bytes describe the old program; kept, they could stop the first uploads to its
    // successor.
    clearUniformCache();
}

} // namespace engine
