// CCEGLView on Linux: the engine's one GL view, an SDL2 window with an
// OpenGL ES 2.0 context (RGBA8, depth 16, no multisampling; 8 stencil bits
// when the "view.stencil" setting asks for them), or, with no display or when
// headless is asked for, the same context on SDL's off-screen driver (an EGL
// pbuffer). It takes its frame size from the drawable, presents frames, and
// turns SDL mouse and finger events into the protocol's touch calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/CCEGLViewProtocol.h"
#include "platform/linux/FramePacer.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

// How the view is created; read at the first sharedOpenGLView call.
struct EGLViewOptions {
    int width = 960;       // drawable width in pixels
    int height = 640;      // drawable height in pixels
    bool headless = false; // off-screen even when a display is there
    bool stencil = false;  // 8 stencil bits (clipping nodes need them)
    std::string title = "velmo";
    // Defaults from the settings "view.width", "view.height", "view.headless",
    // "view.stencil" and "view.title".
    static EGLViewOptions fromSettings();
};

class CCEGLView : public CCEGLViewProtocol {
public:
    // The singleton, created on first use with the start-up options. When the
    // context cannot be created, the view exists but isOpenGLReady is false.
    static CCEGLView* sharedOpenGLView();
    // Options for the view that sharedOpenGLView creates next.
    static void setStartupOptions(const EGLViewOptions& options);
    // Closes the window and the context, so a later sharedOpenGLView makes a
    // new view (tests; the director's end keeps the view alive).
    static void destroySharedView();

    void end() override;
    bool isOpenGLReady() override;
    // Why the last surface could not be made ("" when it was).
    const std::string& surfaceError() const { return m_surfaceError; }
    void swapBuffers() override;
    // The keyboard comes later: logs and does nothing.
    void setIMEKeyboardState(bool open) override;
    // Precondition: no resolution policy yet. Sets both scales; always true.
    virtual bool setContentScaleFactor(float contentScaleFactor);

    // Handles every pending SDL event; false once the window was closed (or
    // the process asked to quit).
    bool pollEvents();
    // One SDL event: touches and window changes; exposed for tests.
    void handleEvent(const SDL_Event& event);
    // Window focus pauses and resumes the director; minimising and restoring
    // send the application to the background and back. (SDL's low-memory
    // event, the device's memory warning, purges the director's cached data.)
    void handleLifeCycle(int windowEvent);

    bool isHeadless() const { return m_bHeadless; }
    bool hasStencil() const { return m_nStencilBits > 0; }
    SDL_Window* getWindow() const { return m_pWindow; }

    // Reads the current colour buffer (bottom row first, RGBA).
    bool readFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height) const;
    // When set, each swapBuffers first keeps the frame it presents, and
    // saveCapturedFrame writes the last one as PNG.
    void setFrameCaptureEnabled(bool enabled) { m_bCaptureFrames = enabled; }
    bool saveCapturedFrame(const std::string& path) const;
    // Frames presented so far.
    int getSwapCount() const { return m_nSwapCount; }
    // How off-screen frames are ended.
    const FramePacer& getFramePacer() const { return m_framePacer; }

    // Fingers tracked at once; further fingers are dropped until one lifts.
    static constexpr int kMaxPlatformTouches = 10;

private:
    CCEGLView();
    ~CCEGLView() override;
    bool createSurface(const EGLViewOptions& options);
    bool createWindowAndContext(const EGLViewOptions& options);
    void releaseSurface();
    enum TouchPhase { kTouchBegan, kTouchMoved, kTouchEnded, kTouchCancelled };
    void forwardTouch(TouchPhase phase, int platformId, float x, float y);
    void fingerEvent(TouchPhase phase, int64_t device, int64_t finger, float nx, float ny);
    // Window coordinates to frame pixels.
    void toPixels(float& x, float& y) const;

    SDL_Window* m_pWindow;
    void* m_pContext;
    bool m_bHeadless;
    bool m_bOpenGLReady;
    std::string m_surfaceError;
    bool m_bQuit;
    bool m_bMouseDown;
    bool m_bVideoStarted;
    bool m_bCaptureFrames;
    int m_nStencilBits;
    int m_nSwapCount;
    std::vector<uint8_t> m_captured;
    int m_nCapturedWidth;
    int m_nCapturedHeight;
    // SDL's 64-bit (device, finger) pairs to platform ids 1..10; the mouse
    // is platform id 0.
    std::map<std::pair<int64_t, int64_t>, int> m_fingerIds;
    FramePacer m_framePacer;
};

} // namespace engine
