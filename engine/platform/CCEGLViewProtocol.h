// CCEGLViewProtocol: the portable half of the GL view. It keeps the frame
// size (the drawable surface in pixels), the design resolution in which scenes
// are laid out and the policy that maps one onto the other, derives the scale
// factors and viewport from them, converts viewport and scissor rectangles
// from design points to pixels, and turns platform touches into engine
// touches for the touch dispatcher.
#pragma once

#include "cocoa/CCGeometry.h"

namespace engine {

class CCSet;
class EGLTouchDelegate;

// Values scripts pass directly.
enum ResolutionPolicy {
    // Each axis by its own ratio: the design area fills the frame, distorted.
    kResolutionStretchAxes,
    // Both axes by the larger ratio: the frame is covered, content is cut.
    kResolutionFillFrame,
    // Both axes by the smaller ratio: all content shows, with bands.
    kResolutionFitFrame,
    // The height ratio; the design width follows the frame.
    kResolutionKeepHeight,
    // The width ratio; the design height follows the frame.
    kResolutionKeepWidth,
    kResolutionUnKnown,
};

class CCEGLViewProtocol {
public:
    CCEGLViewProtocol();
    virtual ~CCEGLViewProtocol();

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;

    virtual const CCSize& getFrameSize() const;
    // Sets the frame size and the design size; scales, viewport and policy stay.
    virtual void setFrameSize(float width, float height);
    virtual CCSize getVisibleSize() const;
    virtual CCPoint getVisibleOrigin() const;
    // Precondition: a known policy ("should set resolutionPolicy"). A zero
    // width or height changes nothing.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const CCSize& getDesignResolutionSize() const;

    // glViewport / glScissor of the rectangle given in design points.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The GL scissor box in design points.
    virtual CCRect getScissorRect();

    // Not retained.
    virtual void setTouchDelegate(EGLTouchDelegate* pDelegate);

    // Platform touches: num entries of platform ids and positions in frame
    // pixels (origin top-left). Each touch gets the lowest free of five engine
    // ids for its whole life; a sixth is refused with a log line. A touch
    // that begins while the modal overlay is open goes to it, not to the
    // delegate, until it ends; a touch of the delegate's that moves or ends
    // while the overlay is open reaches the delegate as cancelled, and
    // nothing of it after that.
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    // Both always call the delegate, also with an empty set, unless the
    // touches went to the modal overlay.
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

    // Copies at most 50 bytes; a null or empty name changes nothing.
    virtual void setViewName(const char* pszViewName);
    const char* getViewName() const { return m_szViewName; }

    const CCRect& getViewPortRect() const { return m_obViewPortRect; }
    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }

protected:
    void endOrCancelTouches(bool cancel, int num, int ids[], float xs[], float ys[]);

    EGLTouchDelegate* m_pDelegate;
    CCSize m_obScreenSize;
    CCSize m_obDesignResolutionSize;
    CCRect m_obViewPortRect;
    char m_szViewName[50];
    float m_fScaleX;
    float m_fScaleY;
    ResolutionPolicy m_eResolutionPolicy;
};

} // namespace engine
