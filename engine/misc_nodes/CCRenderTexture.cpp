// The render texture: its framebuffer and texture, the begin/end bracket,
// the clears that give the GL clear values back, auto draw, the grid capture
// of its visit, and the read-back into images and files.
#include "misc_nodes/CCRenderTexture.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "base_nodes/GridCapture.h"
#include "base_nodes/NodeLoops.h"
#include "cocoa/CCArray.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/mat4.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/ccUtils.h"

namespace engine {

namespace {

constexpr const char* kNotInitialised = "The render texture is not initialised";

// A texture of the given size from a zeroed buffer; null when it cannot be made.
CCTexture2D* newTexture(const std::vector<unsigned char>& zeros, CCTexture2DPixelFormat format, unsigned int wide,
                        unsigned int high, const CCSize& contentSize) {
    // The caller owns the one reference of the returned texture and must release it.
    auto* texture = new CCTexture2D();
    if (!texture->initWithData(zeros.data(), format, wide, high, contentSize)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

// Writes the read-back image to path; a failure says why in one line (the
// caller only gets false).
bool saveImage(CCImage* image, const std::string& path, bool toRGB) {
    // Takes over the caller's reference to image and releases it whether or not the save works, so
    // the result of newCCImage can be passed straight in.
    if (image == nullptr) {
        CCLog("CCRenderTexture: %s is not saved: the texture's pixels could not be read back", path.c_str());
        return false;
    }
    // Cleared so that an error left by an earlier call is not reported as this one's; copied right
    // after the save, before the release can change it.
    errno = 0;
    const bool ok = image->saveToFile(path.c_str(), toRGB);
    const int error = errno;
    image->release();
    if (!ok) {
        CCLog("CCRenderTexture: %s is not saved: %s", path.c_str(),
              path.empty() ? "no file name"
              : error != 0 ? std::strerror(error)
                           : "the image could not be encoded");
    }
    return ok;
}

} // namespace

// m_uFBO stays 0 until init has made the framebuffer; usable, draw, newCCImage and the destructor
// read that as not initialised.
CCRenderTexture::CCRenderTexture()
    : m_pSprite(nullptr), m_uFBO(0), m_uDepthRenderBufffer(0), m_nOldFBO(0), m_pTexture(nullptr),
      m_pTextureCopy(nullptr), m_ePixelFormat(kCCTexture2DPixelFormat_RGBA8888),
      m_uClearFlags(0), m_sClearColor{0, 0, 0, 0}, m_fClearDepth(0), m_nClearStencil(0), m_bAutoDraw(false) {}

// m_pTexture is not released here, because init gives up its own reference once the sprite has
// been made from the texture.
CCRenderTexture::~CCRenderTexture() {
    CC_SAFE_RELEASE(m_pSprite);
    CC_SAFE_RELEASE(m_pTextureCopy);
    if (m_uFBO) {
        // Deleting the bound framebuffer binds the window's.
        glDeleteFramebuffers(1, &m_uFBO);
        // GL may hand the deleted name out again, so a binding remembered under that name must not
        // outlive it.
        ccGLForgetFramebuffer();
    }
    if (m_uDepthRenderBufffer) {
        glDeleteRenderbuffers(1, &m_uDepthRenderBufffer);
    }
}

CCRenderTexture* CCRenderTexture::create(int w, int h) { return create(w, h, kCCTexture2DPixelFormat_RGBA8888, 0); }

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat format) {
    return create(w, h, format, 0);
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat format, GLuint depthStencilFormat) {
    return createInitialised<CCRenderTexture>(
        [&](CCRenderTexture* rt) { return rt->initWithWidthAndHeight(w, h, format, depthStencilFormat); });
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format) {
    return initWithWidthAndHeight(w, h, format, 0);
}

// Sizes are checked and memory is obtained before any framebuffer exists, so the early failures
// leave m_uFBO at 0 and init can be tried again. On success the framebuffer and renderbuffer
// bindings found on entry are put back.
bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format, GLuint depthStencilFormat) {
    CCAssert(format != kCCTexture2DPixelFormat_A8, "only RGB and RGBA formats are valid for a render texture");
    if (m_uFBO) {
        // Made once: a second init would orphan the framebuffer in use.
        CCLog("CCRenderTexture: already initialised");
        return false;
    }
    // w and h are in points: 100 x 50 at a scale factor of 2 makes 200 x 100 pixels. Doubles keep
    // the product from overflowing an int.
    const double scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const double pixelsW = static_cast<double>(w) * scale;
    const double pixelsH = static_cast<double>(h) * scale;
    const double maxSide = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    // Refused before any cast: a side past the GL's limit (or NaN) has no texture.
    if (!(pixelsW >= 1 && pixelsH >= 1 && pixelsW <= maxSide && pixelsH <= maxSide)) {
        CCLog("CCRenderTexture: a size of %d x %d is not between 1 and %d pixels a side", w, h,
              static_cast<int>(maxSide));
        return false;
    }
    const auto pw = static_cast<unsigned int>(pixelsW);
    const auto ph = static_cast<unsigned int>(pixelsH);

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);

    unsigned int powW = pw;
    unsigned int powH = ph;
    // Without support for other sizes each side is rounded up to a power of two, so 200 x 100
    // pixels get a 256 x 128 texture. The content size stays 200 x 100.
    if (!CCConfiguration::sharedConfiguration()->supportsNPOT()) {
        powW = ccNextPOT(pw);
        powH = ccNextPOT(ph);
    }
    // Checked again, because the rounding can lift a side past the limit that it passed before.
    if (powW > maxSide || powH > maxSide) {
        CCLog("CCRenderTexture: a texture of %u x %u pixels is past the largest, %d", powW, powH,
              static_cast<int>(maxSide));
        return false;
    }

    std::vector<unsigned char> zeros;
    try {
        // Four bytes a pixel whatever the format, enough for RGBA8888. The product is formed in
        // size_t so that it does not wrap at 32 bits.
        zeros.assign(static_cast<size_t>(powW) * static_cast<size_t>(powH) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }

    m_ePixelFormat = format;
    const CCSize contentSize(static_cast<float>(pw), static_cast<float>(ph));
    m_pTexture = newTexture(zeros, format, powW, powH, contentSize);
    if (!m_pTexture) {
        return false;
    }

    GLint oldRBO = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    // begin attaches this second texture for a moment on every call, so it must match the first in
    // size and format.
    if (CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_QCOM")) {
        m_pTextureCopy = newTexture(zeros, format, powW, powH, contentSize);
        if (!m_pTextureCopy) {
            // Set to null as well, so that no pointer to a released texture stays behind.
            CC_SAFE_RELEASE_NULL(m_pTexture);
            return false;
        }
    }

    // From here on the object counts as initialised and a further init is refused.
    glGenFramebuffers(1, &m_uFBO);
    ccGLBindFramebuffer(m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);

    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_uDepthRenderBufffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderBufffer);
        // Uses the rounded size, because OpenGL ES 2 wants all attachments of a framebuffer to
        // have the same dimensions.
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, static_cast<GLsizei>(powW),
                              static_cast<GLsizei>(powH));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
        // This format packs depth and stencil together, so one renderbuffer serves both attachment
        // points. With another format no stencil is attached.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
        }
    }

    CCAssert(glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE,
             "Could not attach texture to framebuffer");

    m_pTexture->setAliasTexParameters();

    setSprite(CCSprite::createWithTexture(m_pTexture));
    // Drops the reference from newTexture. This must come after the sprite is made, since the
    // sprite's reference then keeps the texture alive.
    m_pTexture->release();
    // GL renders with the first row at the bottom, while a sprite takes a texture's first row as
    // its top; the negative scale turns the picture upright.
    m_pSprite->setScaleY(-1);
    // Colours in the texture are taken as already multiplied by their alpha, so the source factor
    // is one.
    m_pSprite->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    ccGLBindFramebuffer(static_cast<GLuint>(m_nOldFBO));

    m_bAutoDraw = false;
    // The sprite is now held twice, by m_pSprite and as a child. visit shows it through m_pSprite,
    // and draw passes over it among the children.
    addChild(m_pSprite);
    return true;
}

// The entry points that touch the framebuffer, such as begin, end and saveToFile, return early
// when this gives false.
bool CCRenderTexture::usable() const { return CCRefuse(m_uFBO != 0 && m_pTexture, kNotInitialised); }

// The cast drops the fraction: 2.9 is stored as 2.
void CCRenderTexture::setClearStencil(float clearStencil) { m_nClearStencil = static_cast<int>(clearStencil); }

void CCRenderTexture::setSprite(CCSprite* sprite) {
    if (!mayHoldNode(this, sprite, "setSprite", "sprite", "render texture", "the previous sprite is kept")) {
        return;
    }
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(m_pSprite);
    m_pSprite = sprite;
}

void CCRenderTexture::appendHeldNodes(std::vector<CCNode*>& held) const {
    CCNode::appendHeldNodes(held);
    // This reference lies outside the child list, so it has to be reported separately.
    if (m_pSprite) {
        held.push_back(m_pSprite);
    }
}

// Opens a bracket that end must close: it pushes the projection and modelview matrices and
// redirects drawing into the texture. Each push here is matched by a pop in end, so a begin
// without its end leaves both stacks one deeper.
void CCRenderTexture::begin() {
    if (!usable()) {
        return;
    }
    CCDirector* director = CCDirector::sharedDirector();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();

    // Setting the current projection again loads fresh matrices over the pushed copies, so
    // whatever transform the caller had does not reach the texture.
    director->setProjection(director->getProjection());

    const CCSize& texSize = m_pTexture->getContentSizeInPixels();
    const CCSize winSize = director->getWinSizeInPixels();
    // The viewport shrinks to the texture, which alone would shrink the drawing too. For a window
    // 960 pixels wide and a texture of 480 the ratio is 2, the bounds are -0.5 to 0.5, and the
    // matrix scales by 2, so things keep their pixel size.
    const float widthRatio = winSize.width / texSize.width;
    const float heightRatio = winSize.height / texSize.height;
    glViewport(0, 0, static_cast<GLsizei>(texSize.width), static_cast<GLsizei>(texSize.height));

    kmMat4 orthoMatrix;
    kmMat4OrthographicProjection(&orthoMatrix, -1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                 1.0f / heightRatio, -1, 1);
    kmGLMultMatrix(&orthoMatrix);

    // Read on every begin, so end returns to whatever was bound, be it the window or another
    // render texture. There is one slot per object: a second begin on the same object before its
    // end would overwrite it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);
    ccGLBindFramebuffer(m_uFBO);

    // The spare texture is attached and cleared, then the real one is put back, so the real one's
    // pixels survive the clear. The depth buffer is cleared along with it.
    if (m_pTextureCopy) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTextureCopy->getName(), 0);
        if (GLenum error = glGetError(); error != GL_NO_ERROR) {
            CCLog("OpenGL error 0x%04X in %s %s %d\n", error, "CCRenderTexture.cpp", "begin", __LINE__);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    }
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Leaves the bracket open; the caller still has to call end. The check is made here as well as in
// begin, because begin returns without binding when it refuses, and the clear would then hit
// whichever framebuffer is bound.
void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                     GLbitfield flags) {
    if (!usable()) {
        return;
    }
    begin();
    clearBuffers(r, g, b, a, depthValue, stencilValue, flags);
}

// Clear values are global GL state shared with the window, so each one that is changed is read
// first and written back after the clear. Buffers absent from flags are neither cleared nor
// queried.
void CCRenderTexture::clearBuffers(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags) {
    GLfloat clearColor[4] = {0, 0, 0, 0};
    GLfloat depthClearValue = 0;
    GLint stencilClearValue = 0;
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        glClearColor(r, g, b, a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClearValue);
        glClearDepthf(depthValue);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClearValue);
        glClearStencil(stencilValue);
    }
    glClear(flags);
    if (flags & GL_COLOR_BUFFER_BIT) {
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glClearDepthf(depthClearValue);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glClearStencil(stencilClearValue);
    }
}

void CCRenderTexture::end() {
    if (!usable()) {
        return;
    }
    CCDirector* director = CCDirector::sharedDirector();
    // The framebuffer goes back before the viewport is set for it. The pops then undo the pushes
    // of begin and leave modelview as the current matrix mode.
    ccGLBindFramebuffer(static_cast<GLuint>(m_nOldFBO));
    director->setViewport();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
}

void CCRenderTexture::clear(float r, float g, float b, float a) {
    if (!usable()) {
        return;
    }
    beginWithClear(r, g, b, a);
    end();
}

void CCRenderTexture::clearDepth(float depthValue) {
    if (!usable()) {
        return;
    }
    begin();
    GLfloat depthClearValue = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClearValue);
    glClearDepthf(depthValue);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(depthClearValue);
    end();
}

void CCRenderTexture::clearStencil(int stencilValue) {
    GLint stencilClearValue = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClearValue);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(stencilClearValue);
}

// Children are not visited here as in an ordinary node; draw renders them into the texture when
// auto draw is on. Since the sprite is visited first, it shows the texture as it was before this
// visit's auto draw.
void CCRenderTexture::visit() {
    if (!m_bVisible) {
        return;
    }
    // Only the texture's sprite is visited, before the auto draw.
    visitThroughGrid(this, drawingGrid(), GridCaptureFrom::Identity, [&] {
        transform();
        if (m_pSprite) {
            m_pSprite->visit();
        }
        draw();
    });
    m_uOrderOfArrival = 0;
}

void CCRenderTexture::draw() {
    if (!m_bAutoDraw || !m_uFBO) {
        return;
    }
    begin();
    // With no flags set nothing is cleared, and the children are drawn over what the texture
    // already holds.
    if (m_uClearFlags) {
        clearBuffers(m_sClearColor.r, m_sClearColor.g, m_sClearColor.b, m_sClearColor.a, m_fClearDepth, m_nClearStencil,
                     m_uClearFlags);
    }
    sortAllChildren();
    if (m_pChildren) {
        // Held: a child's visit may remove children.
        m_pChildren->retain();
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            // Drawing this sprite here would sample the texture that is being rendered to, which
            // GL leaves undefined.
            if (child != m_pSprite) {
                child->visit();
            }
        }
        m_pChildren->release();
    }
    end();
}

// The caller owns the returned image and must release it; null means that there was no
// framebuffer, no memory or no usable pixel data.
CCImage* CCRenderTexture::newCCImage(bool flipImage) {
    CCAssert(m_ePixelFormat == kCCTexture2DPixelFormat_RGBA8888, "only RGBA8888 can be saved as image");
    if (!m_pTexture || !m_uFBO) {
        return nullptr;
    }
    const CCSize& size = m_pTexture->getContentSizeInPixels();
    const auto w = static_cast<int>(size.width);
    const auto h = static_cast<int>(size.height);
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(h);
    std::vector<unsigned char> buffer;
    std::vector<unsigned char> flipped;
    // Both buffers are made before begin, so running out of memory cannot leave the bracket open.
    try {
        buffer.resize(bytes);
        if (flipImage) {
            flipped.resize(bytes);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }

    begin();
    // Rows are written without padding, which is the layout that rowBytes assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
    end();

    unsigned char* data = buffer.data();
    // glReadPixels delivers the bottom row first. The copy reverses the rows: with h = 3, row 0
    // comes from row 2, row 1 stays and row 2 comes from row 0. Without flipImage the image keeps
    // the bottom row first.
    if (flipImage) {
        for (int i = 0; i < h; ++i) {
            std::memcpy(&flipped[static_cast<size_t>(i) * rowBytes], &buffer[static_cast<size_t>(h - 1 - i) * rowBytes],
                        rowBytes);
        }
        data = flipped.data();
    }
    auto* image = new CCImage();
    // An image without pixels is no read-back: the caller gets none.
    if (!image->initWithImageData(data, static_cast<int>(bytes), CCImage::kFmtRawData, w, h, 8)) {
        image->release();
        return nullptr;
    }
    return image;
}

bool CCRenderTexture::saveToFile(const char* szFilePath) {
    if (!usable()) {
        return false;
    }
    // A null from newCCImage needs no test here, since saveImage logs it and gives false. The path
    // is used as given, with null taken as empty.
    return saveImage(newCCImage(true), szFilePath != nullptr ? szFilePath : "", false);
}

bool CCRenderTexture::saveToFile(const char* name, eImageFormat format) {
    CCAssert(format == kCCImageFormatJPEG || format == kCCImageFormatPNG,
             "the image can only be saved as JPG or PNG format");
    if (!usable()) {
        return false;
    }
    // Here name is relative to the writable directory, unlike the path of the other overload, and
    // toRGB is true.
    const std::string fullPath = CCFileUtils::sharedFileUtils()->getWritablePath() + (name ? name : "");
    return saveImage(newCCImage(true), fullPath, true);
}

void CCRenderTexture::listenToBackground(CCObject* obj) { (void)obj; }

void CCRenderTexture::listenToForeground(CCObject* obj) { (void)obj; }

} // namespace engine
