// CCGrabber: the frame buffer object through which a grid captures what a
// node draws. grab attaches the grid's texture; beforeRender redirects
// drawing into it (cleared to transparent black) and afterRender gives the
// previous frame buffer and clear colour back. Main thread, GL context
// current.
#pragma once

#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

namespace engine {

class CCTexture2D;

class CCGrabber : public CCObject {
public:
    // Generates the frame buffer.
    CCGrabber();
    ~CCGrabber() override;
    CCGrabber(const CCGrabber&) = delete;
    CCGrabber& operator=(const CCGrabber&) = delete;

    // Attaches the texture as the colour buffer; the frame buffer bound
    // before is bound again. False, with a log line, when GL will not make a
    // complete frame buffer of it (a texture of no size, one GL refused).
    bool grab(CCTexture2D* texture);
    // The texture argument is not used; the attached one receives the drawing.
    void beforeRender(CCTexture2D* texture);
    void afterRender(CCTexture2D* texture);

protected:
    GLuint m_fbo = 0;
    GLint m_oldFBO = 0;
    GLfloat m_oldClearColor[4] = {0, 0, 0, 0};
};

} // namespace engine
