// CCTextureETC: the loader of ETC1 (".pkm") files. This platform has no ETC
// decoder and its GL takes no ETC upload, so every load fails.
#pragma once

#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

namespace engine {

class CCTextureETC : public CCObject {
public:
    CCTextureETC();
    ~CCTextureETC() override;

    // Always false here.
    bool initWithFile(const char* file);

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }

private:
    GLuint m_uName;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
};

} // namespace engine
