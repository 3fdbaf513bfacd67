// CCShaderCache: the built-in programs and their attribute bindings.
#include "shaders/CCShaderCache.h"

#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "platform/CCCommon.h"
#include "platform/linux/ShaderPrecision.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"

namespace engine {

namespace {

// Builds the built-in shader programs from a constant table and keeps them in a dictionary under
// string keys. The shared instance is created on first request, and its init walks the table,
// compiling, binding, linking and storing one program per row. The table is indexed by shader
// type, so its rows must keep the order of the type enum. Reloading runs the same steps on the
// stored program objects, so pointers to them held elsewhere stay valid.
CCShaderCache* _sharedShaderCache = nullptr;

struct Attribute {
    const char* name;
    GLuint index;
};

// One table row. A vertex source may serve several rows, as ccPositionTextureColor_vert does, with
// the fragment source making the difference.
struct BuiltinProgram {
    const char* key;
    const GLchar* const* vertex;
    const GLchar* const* fragment;
    // Room for three bindings; a row with fewer leaves the rest with null names, so loops must
    // stop at attributeCount.
    Attribute attributes[3];
    int attributeCount;
};

const Attribute kPosition = {kCCAttributeNamePosition, kCCVertexAttrib_Position};
const Attribute kColor = {kCCAttributeNameColor, kCCVertexAttrib_Color};
const Attribute kTexCoord = {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords};

// Rows in type order; the sources are referenced, not copied, because they
// are initialised in another translation unit.
const BuiltinProgram kBuiltins[kCCShaderType_MAX] = {
    {kCCShader_PositionTextureColor,
     &ccPositionTextureColor_vert,
     &ccPositionTextureColor_frag,
     {kPosition, kColor, kTexCoord},
     3},
    {kCCShader_PositionTextureColorAlphaTest,
     &ccPositionTextureColor_vert,
     &ccPositionTextureColorAlphaTest_frag,
     {kPosition, kColor, kTexCoord},
     3},
    {kCCShader_PositionColor, &ccPositionColor_vert, &ccPositionColor_frag, {kPosition, kColor}, 2},
    {kCCShader_PositionTexture, &ccPositionTexture_vert, &ccPositionTexture_frag, {kPosition, kTexCoord}, 2},
    {kCCShader_PositionTexture_uColor,
     &ccPositionTexture_uColor_vert,
     &ccPositionTexture_uColor_frag,
     {kPosition, kTexCoord},
     2},
    {kCCShader_PositionTextureA8Color,
     &ccPositionTextureA8Color_vert,
     &ccPositionTextureA8Color_frag,
     {kPosition, kColor, kTexCoord},
     3},
    {kCCShader_Position_uColor, &ccPosition_uColor_vert, &ccPosition_uColor_frag, {kPosition}, 1},
    {kCCShader_PositionLengthTexureColor,
     &ccPositionColorLengthTexture_vert,
     &ccPositionColorLengthTexture_frag,
     {kPosition, kColor, {"a_texcoord", kCCVertexAttrib_TexCoords}},
     3},
    {kCCShader_ControlSwitch, &ccPositionTextureColor_vert, &ccExSwitchMask_frag, {kPosition, kColor, kTexCoord}, 3},
};

} // namespace

// The range check comes before the table access, so kCCShaderType_MAX and negative types give
// null.
const char* ccShaderKeyForType(int type) {
    if (type < 0 || type >= kCCShaderType_MAX) {
        return nullptr;
    }
    return kBuiltins[type].key;
}

// A cache made by itself (not the shared one) starts with empty storage, so
// every operation works on it.
CCShaderCache::CCShaderCache() : m_pPrograms(new CCDictionary()) {}

CCShaderCache::~CCShaderCache() {
    if (m_pPrograms) {
        m_pPrograms->release();
    }
}

// The first call compiles the whole table, so it needs the GL context and takes correspondingly
// longer than later ones.
CCShaderCache* CCShaderCache::sharedShaderCache() {
    if (!_sharedShaderCache) {
        _sharedShaderCache = new CCShaderCache();
        if (!_sharedShaderCache->init()) {
            delete _sharedShaderCache;
            _sharedShaderCache = nullptr;
        }
    }
    return _sharedShaderCache;
}

// Drops the reference held here. The pointer is cleared so that the next sharedShaderCache call
// builds a new cache.
void CCShaderCache::purgeSharedShaderCache() {
    if (_sharedShaderCache) {
        _sharedShaderCache->release();
        _sharedShaderCache = nullptr;
    }
}

// The constructor has already made a dictionary; it is released and replaced, so init starts from
// empty storage even when called again.
bool CCShaderCache::init() {
    CC_SAFE_RELEASE(m_pPrograms);
    m_pPrograms = new CCDictionary();
    loadDefaultShaders();
    return true;
}

void CCShaderCache::loadDefaultShaders() {
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        auto* program = new CCGLProgram();
        loadDefaultShader(program, type);
        addProgram(program, kBuiltins[type].key);
        // The dictionary retained the program in addProgram, so giving up the reference from new
        // leaves the cache as its owner.
        program->release();
    }
}

void CCShaderCache::reloadDefaultShaders() {
    // The switch program is left as it is.
    for (int type = 0; type < kCCShaderType_ControlSwitch; ++type) {
        CCGLProgram* program = programForKey(kBuiltins[type].key);
        if (!program) {
            continue;
        }
        // Must precede the load: it forgets the old GL names and cached uniform bytes, so the
        // object takes a new GL program as if freshly made.
        program->reset();
        loadDefaultShader(program, type);
    }
}

// The order of steps matters: precision is read while compiling, attribute indexes take effect
// only at link, and uniform locations exist only after it.
void CCShaderCache::loadDefaultShader(CCGLProgram* program, int type) {
    if (type < 0 || type >= kCCShaderType_MAX) {
        CCLog("engine: %s:%d, error shader type", __func__, __LINE__);
        return;
    }
    const BuiltinProgram& row = kBuiltins[type];
    program->setCompiledAtHighPrecision(builtinProgramsAtHighPrecision());
    program->initWithVertexShaderByteArray(*row.vertex, *row.fragment);
    for (int i = 0; i < row.attributeCount; ++i) {
        program->addAttribute(row.attributes[i].name, row.attributes[i].index);
    }
    program->link();
    program->updateUniforms();
    CHECK_GL_ERROR_DEBUG();
}

CCGLProgram* CCShaderCache::programForKey(const char* key) {
    if (!key) {
        return nullptr;
    }
    // The cast is unchecked and relies on addProgram being the one place that puts objects into
    // this private dictionary.
    return static_cast<CCGLProgram*>(m_pPrograms->objectForKey(std::string(key)));
}

CCGLProgram* CCShaderCache::programForKey(const std::string& key) {
    return static_cast<CCGLProgram*>(m_pPrograms->objectForKey(key));
}

// A null program or key is ignored, leaving whatever is stored unchanged.
void CCShaderCache::addProgram(CCGLProgram* program, const char* key) {
    if (!program || !key) {
        return;
    }
    m_pPrograms->setObject(program, std::string(key));
}

} // namespace engine
