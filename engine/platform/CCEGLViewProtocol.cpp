// CCEGLViewProtocol: design resolution, viewport and scissor in points.
#include "platform/CCEGLViewProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/CCGL.h"
#include "support/Checks.h"

namespace engine {

CCEGLViewProtocol::CCEGLViewProtocol()
    : m_fScaleX(1.0f), m_fScaleY(1.0f), m_eResolutionPolicy(kResolutionUnKnown) {
    std::memset(m_szViewName, 0, sizeof(m_szViewName));
}

CCEGLViewProtocol::~CCEGLViewProtocol() = default;

const CCSize& CCEGLViewProtocol::getFrameSize() const {
    return m_obScreenSize;
}

void CCEGLViewProtocol::setFrameSize(float width, float height) {
    m_obDesignResolutionSize = m_obScreenSize = CCSize(width, height);
}

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height,
                                                ResolutionPolicy resolutionPolicy) {
    CCAssert(resolutionPolicy != kResolutionUnKnown, "should set resolutionPolicy");
    if (resolutionPolicy == kResolutionUnKnown || width == 0.0f || height == 0.0f) {
        return;
    }
    m_obDesignResolutionSize.setSize(width, height);
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;

    switch (resolutionPolicy) {
    case kResolutionFillFrame:
        m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY);
        break;
    case kResolutionFitFrame:
        m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
        break;
    case kResolutionKeepHeight:
        m_fScaleX = m_fScaleY;
        m_obDesignResolutionSize.width = std::ceil(m_obScreenSize.width / m_fScaleX);
        break;
    case kResolutionKeepWidth:
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = std::ceil(m_obScreenSize.height / m_fScaleY);
        break;
    default:
        break;
    }

    float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) / 2,
                             (m_obScreenSize.height - viewPortH) / 2, viewPortW, viewPortH);
    m_eResolutionPolicy = resolutionPolicy;
}

const CCSize& CCEGLViewProtocol::getDesignResolutionSize() const {
    return m_obDesignResolutionSize;
}

CCSize CCEGLViewProtocol::getVisibleSize() const {
    if (m_eResolutionPolicy == kResolutionFillFrame) {
        return CCSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    }
    return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const {
    if (m_eResolutionPolicy == kResolutionFillFrame) {
        return CCPoint((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                       (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    }
    return CCPoint(0, 0);
}

void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    glViewport(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
               static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y),
               static_cast<GLsizei>(w * m_fScaleX), static_cast<GLsizei>(h * m_fScaleY));
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    glScissor(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
              static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y),
              static_cast<GLsizei>(w * m_fScaleX), static_cast<GLsizei>(h * m_fScaleY));
}

bool CCEGLViewProtocol::isScissorEnabled() {
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

CCRect CCEGLViewProtocol::getScissorRect() {
    GLfloat params[4];
    glGetFloatv(GL_SCISSOR_BOX, params);
    float x = (params[0] - m_obViewPortRect.origin.x) / m_fScaleX;
    float y = (params[1] - m_obViewPortRect.origin.y) / m_fScaleY;
    float w = params[2] / m_fScaleX;
    float h = params[3] / m_fScaleY;
    return CCRect(x, y, w, h);
}

void CCEGLViewProtocol::setViewName(const char* pszViewName) {
    if (pszViewName && pszViewName[0] != '\0') {
        std::strncpy(m_szViewName, pszViewName, sizeof(m_szViewName));
    }
}

} // namespace engine
