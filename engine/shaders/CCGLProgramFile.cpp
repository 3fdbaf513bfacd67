// Shader programs from source files found by the file utilities.
#include "shaders/CCGLProgram.h"

#include "cocoa/CCString.h"
#include "platform/CCFileUtils.h"

namespace engine {

// Builds a program from two shader files: both names are resolved to full paths, read into strings
// and passed to initWithVertexShaderByteArray. A null name or an unreadable file returns false
// before any GL call, so the object is left as it was.
bool CCGLProgram::initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename) {
    if (!vShaderFilename || !fShaderFilename) {
        return false;
    }
    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    std::string vertexPath = fileUtils->fullPathForFilename(vShaderFilename);
    std::string fragmentPath = fileUtils->fullPathForFilename(fShaderFilename);
    CCString* vertexSource = CCString::createWithContentsOfFile(vertexPath.c_str());
    CCString* fragmentSource = CCString::createWithContentsOfFile(fragmentPath.c_str());
    if (!vertexSource || !fragmentSource) {
        return false;
    }
    return initWithVertexShaderByteArray(vertexSource->getCString(), fragmentSource->getCString());
}

} // namespace engine
