// CCRenderTexture: a node owning an off-screen framebuffer whose colour
// attachment is a texture (with an optional depth or depth-and-stencil
// renderbuffer), shown through a vertically flipped sprite child. Drawing
// between begin and end goes into the texture; the clears save and restore
// the GL clear values; auto draw renders the other children into the texture
// every frame; the pixels read back into an image or a PNG/JPEG file.
//
// A pixel size of 0 or below, or past the GL's largest texture, fails init.
// One made without init (a script's new) draws nothing, and its begin,
// clears, end and saves are refused (a script error inside a call from
// script, else one log line). A read-back that cannot be made gives no image,
// so a save reports false. Main thread only (the GL context's thread).
#pragma once

#include "base_nodes/CCNode.h"
#include "ccTypes.h"
#include "platform/CCGL.h"
#include "platform/CCImage.h"
#include "textures/CCTexture2D.h"

namespace engine {

class CCSprite;

// The file formats saveToFile(name, format) accepts; the name decides the
// encoding all the same.
enum eImageFormat : int {
    kCCImageFormatJPEG = 0,
    kCCImageFormatPNG = 1,
};

class CCRenderTexture : public CCNode {
public:
    CCRenderTexture();
    ~CCRenderTexture() override;
    CCRenderTexture(const CCRenderTexture&) = delete;
    CCRenderTexture& operator=(const CCRenderTexture&) = delete;

    // Initialised and autoreleased; null when init fails.
    static CCRenderTexture* create(int w, int h);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat format);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat format, GLuint depthStencilFormat);

    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format);
    // depthStencilFormat 0: no depth buffer; GL_DEPTH24_STENCIL8_OES also
    // serves as the stencil buffer.
    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format, GLuint depthStencilFormat);

    // Both matrices pushed, the texture's viewport and projection, drawing
    // into the texture until end.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    // The previous framebuffer, the director's viewport and both matrices back.
    void end();
    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue);
    // Clears the stencil of the framebuffer bound now (no begin or end).
    void clearStencil(int stencilValue);

    // A new image the caller releases (rows bottom-up unless flipped); null
    // without a texture or when the read-back cannot be made.
    CCImage* newCCImage(bool flipImage = true);
    // At the path as given, alpha kept; PNG when it contains ".png", else JPEG.
    bool saveToFile(const char* szFilePath);
    // Under the writable path, without alpha; the name decides the encoding.
    bool saveToFile(const char* name, eImageFormat format);

    // Application life-cycle notices: the contents are not kept.
    void listenToBackground(CCObject* obj);
    void listenToForeground(CCObject* obj);

    unsigned int getClearFlags() const { return m_uClearFlags; }
    void setClearFlags(unsigned int clearFlags) { m_uClearFlags = clearFlags; }
    const ccColor4F& getClearColor() const { return m_sClearColor; }
    void setClearColor(const ccColor4F& clearColor) { m_sClearColor = clearColor; }
    float getClearDepth() const { return m_fClearDepth; }
    void setClearDepth(float clearDepth) { m_fClearDepth = clearDepth; }
    int getClearStencil() const { return m_nClearStencil; }
    // Keeps the value cut to a whole number.
    void setClearStencil(float clearStencil);
    bool isAutoDraw() const { return m_bAutoDraw; }
    void setAutoDraw(bool autoDraw) { m_bAutoDraw = autoDraw; }

    void visit() override;
    void draw() override;

    virtual CCSprite* getSprite() const { return m_pSprite; }
    // Retains the new sprite (null allowed); the children stay as they are.
    // The visit draws the sprite, so one that leads back to this node (an
    // ancestor) is refused with one line, and the previous sprite kept.
    virtual void setSprite(CCSprite* sprite);
    void appendHeldNodes(std::vector<CCNode*>& held) const override;

    // The framebuffer (0 before init).
    GLuint getFramebuffer() const { return m_uFBO; }

private:
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue, GLbitfield flags);
    // The clears of the given buffers with the given values, the GL clear
    // values given back afterwards.
    void clearBuffers(float r, float g, float b, float a, float depthValue, int stencilValue, GLbitfield flags);
    // Refuses the use of one made without init.
    bool usable() const;

    CCSprite* m_pSprite;
    GLuint m_uFBO;
    GLuint m_uDepthRenderBufffer;
    GLint m_nOldFBO;
    CCTexture2D* m_pTexture;
    CCTexture2D* m_pTextureCopy;
    CCTexture2DPixelFormat m_ePixelFormat;
    GLbitfield m_uClearFlags;
    ccColor4F m_sClearColor;
    GLclampf m_fClearDepth;
    GLint m_nClearStencil;
    bool m_bAutoDraw;
};

} // namespace engine
