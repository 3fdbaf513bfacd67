// CCShaderCache: the singleton that compiles the nine built-in programs on
// first use and hands programs out by key. Needs a current GL context.
#pragma once

#include <string>

#include "cocoa/CCObject.h"

namespace engine {

class CCDictionary;
class CCGLProgram;

// Built-in program types, in the order they are created.
enum {
    kCCShaderType_PositionTextureColor,
    kCCShaderType_PositionTextureColorAlphaTest,
    kCCShaderType_PositionColor,
    kCCShaderType_PositionTexture,
    kCCShaderType_PositionTexture_uColor,
    kCCShaderType_PositionTextureA8Color,
    kCCShaderType_Position_uColor,
    kCCShaderType_PositionLengthTexureColor,
    kCCShaderType_ControlSwitch,
    kCCShaderType_MAX,
};

class CCShaderCache : public CCObject {
public:
    CCShaderCache();
    ~CCShaderCache() override;

    static CCShaderCache* sharedShaderCache();
    static void purgeSharedShaderCache();

    bool init();
    void loadDefaultShaders();
    // Rebuilds types 0 to 7 in place (the program objects stay the same).
    void reloadDefaultShaders();
    // Not retained for the caller; null for an unknown key.
    CCGLProgram* programForKey(const char* key);
    // The same without making a string of the key: for lookups every frame.
    CCGLProgram* programForKey(const std::string& key);
    // Retains the program; an earlier program under the key is released.
    void addProgram(CCGLProgram* program, const char* key);

    // Initialises, binds, links and prepares the program as built-in type
    // 0 to 8; another type logs and leaves the program alone.
    void loadDefaultShader(CCGLProgram* program, int type);

private:
    // String keys; retains its programs.
    CCDictionary* m_pPrograms = nullptr;
};

// The key under which built-in type 0 to 8 is stored; null for other types.
const char* ccShaderKeyForType(int type);

} // namespace engine
