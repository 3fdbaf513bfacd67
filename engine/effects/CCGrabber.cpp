// The grid's frame buffer object: attach, redirect and restore.
#include "effects/CCGrabber.h"

#include "platform/CCCommon.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"

namespace engine {

CCGrabber::CCGrabber() { glGenFramebuffers(1, &m_fbo); }

CCGrabber::~CCGrabber() {
    // Deleting the bound framebuffer binds the window's.
    glDeleteFramebuffers(1, &m_fbo);
    ccGLForgetFramebuffer();
}

bool CCGrabber::grab(CCTexture2D* texture) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    ccGLBindFramebuffer(m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture ? texture->getName() : 0, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    ccGLBindFramebuffer(static_cast<GLuint>(m_oldFBO));
    // A frame buffer GL refuses makes no grid; the game goes on without the
    // effect rather than stopping.
    if (!complete) {
        CCLog("Frame Grabber: could not attach texture to framebuffer");
    }
    return complete;
}

void CCGrabber::beforeRender(CCTexture2D* texture) {
    (void)texture;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    ccGLBindFramebuffer(m_fbo);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCGrabber::afterRender(CCTexture2D* texture) {
    (void)texture;
    ccGLBindFramebuffer(static_cast<GLuint>(m_oldFBO));
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

} // namespace engine
