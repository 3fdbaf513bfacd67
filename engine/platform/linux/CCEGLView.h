// CCEGLView on Linux: the engine's one GL view, an SDL2 window with an
// OpenGL ES 2.0 context (RGBA8, depth 16, no multisampling; 8 stencil bits
// when the "view.stencil" setting asks for them), or, with no display or when
// headless is asked for, the same context on SDL's off-screen driver (an EGL
// pbuffer). It takes its frame size from the drawable, presents frames, and
// turns SDL mouse and finger events into the protocol's touch calls. Its
// keyboard half (CCEGLViewKeyboard.cpp) starts and stops SDL text input,
// passes typed text to one receiver, sends the keyboard's four notices and
// hands Escape and Menu to the keypad as the back and menu keys.
// A window of the platform's own laid over it (the helper's web page) takes
// the presses that begin on it (see PlatformOverlay); CCEGLViewScreen.cpp
// tells where the window lies on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/linux/FramePacer.h"
#include "platform/linux/KeyboardNotice.h"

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
    // Defaults from the settings "view.width", "view.height" (each 1 to
    // 16384), "view.headless", "view.stencil" and "view.title".
    static EGLViewOptions fromSettings();
};

// Where typed text goes while the edit box edits in a field of its own,
// apart from the engine's text receivers.
class TextInputReceiver {
public:
    virtual ~TextInputReceiver() = default;
    virtual void insertText(const char* text, int len) = 0;
    virtual void deleteBackward() = 0;
};

// A window of the platform laid over the view's window (the helper's web
// page). While one is set: a press (mouse button or finger) that begins on
// the view's window goes to pressed and never reaches the scene, nor do its
// moves and release; moved is called when the view's window moves or
// changes size; and the focus going from the view's window (to the overlay's,
// as a window manager gives it) does not pause the director.
struct PlatformOverlay {
    std::function<void()> pressed;
    std::function<void()> moved;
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
    // An engine text field takes the keyboard (open) or gives it up: SDL
    // text input starts or stops, typed text goes to the IME dispatcher, and
    // the show (hide) notices go out when the keyboard was closed (open).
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
    // event is a memory warning, see MemoryWarnings.)
    void handleLifeCycle(int windowEvent);

    bool isHeadless() const { return m_bHeadless; }
    bool hasStencil() const { return m_nStencilBits > 0; }
    SDL_Window* getWindow() const { return m_pWindow; }
    // The window's client area on the screen, in screen pixels, and its X11
    // window id (0 when SDL's window is no X11 window); false headless.
    bool screenFrame(int& x, int& y, int& width, int& height, unsigned long& x11Window) const;

    // Sets the overlay, or clears it when pressed is empty.
    void setPlatformOverlay(PlatformOverlay overlay) { m_platformOverlay = std::move(overlay); }
    bool hasPlatformOverlay() const { return static_cast<bool>(m_platformOverlay.pressed); }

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

    // --- keyboard, for the edit box (see CCEGLViewKeyboard.cpp) ---
    // While the edit box edits: its receiver gets the typed text (unless an
    // engine field holds the keyboard) and the keyboard is open for it; null
    // when editing ends.
    void setTextInputReceiver(TextInputReceiver* receiver);
    TextInputReceiver* getTextInputReceiver() const { return m_pTextInputReceiver; }
    // From the did-show notice to the did-hide notice; touches are swallowed
    // meanwhile.
    bool isKeyboardShown() const { return m_bKeyboardShown; }
    // The caret reported after the keyboard appeared, zero after it went.
    const CCRect& getCaretRect() const { return m_caretRect; }
    // The input method's provisional text, kept back until it is committed.
    const std::string& getMarkedText() const { return m_markedText; }
    // Moves the view up out of the keyboard's way, at once, by distance
    // design points; a negative distance puts it back. The frame and the
    // touches move together.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // The view's current move, in view points.
    float getKeyboardMove() const { return m_fKeyboardMove; }
    // The view's height in the platform's points (frame pixels over the
    // screen scale), whole.
    int getHeight() const;
    // Sends the last will-show notice again (nothing before the first).
    void doAnimationWhenAnotherEditBeClicked();
    // What a touch that begins while the keyboard is shown does instead of
    // reaching the engine (the edit box ends its editing).
    void setKeyboardTouchHook(std::function<void()> hook) { m_keyboardTouchHook = std::move(hook); }
    void handleTouchesAfterKeyboardShow();
    // The same for a touch at (x, y), frame pixels as shown in the window:
    // the hook runs, and then, as the desktop's stand-in for the device's
    // visible keyboard and its Done key, an engine field that holds the
    // keyboard is let go when the touch falls outside it (its detachWithIME,
    // which its delegate may refuse). The touch itself reaches nothing.
    void handleTouchesAfterKeyboardShow(float x, float y);

    // Viewport and scissor follow the keyboard move.
    void setViewPortInPoints(float x, float y, float w, float h) override;
    void setScissorInPoints(float x, float y, float w, float h) override;
    CCRect getScissorRect() override;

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

    // The keyboard half.
    void handleKeyboardEvent(const SDL_Event& event);
    // Whether the keyboard is open, for an engine field or the edit box.
    bool keyboardOpen() const { return !m_bUseUITextField || m_pTextInputReceiver; }
    // Starts or stops text input and sends the notices when openness changed.
    void keyboardOpennessChanged(bool wasOpen);
    void insertText(const char* text);
    void deleteBackward();
    // The back or menu key of a press, while no field holds the keyboard.
    void keypadKey(KeypadKey key, const SDL_Event& event);
    void setMarkedText(const char* text);
    KeyboardViewMetrics keyboardMetrics() const;
    // Converts the notice and tells every text receiver of it.
    void onKeyboardNotification(int kind, const KeyboardFrames& frames);
    // The viewport again after a move.
    void applyKeyboardMove(float points);
    // The keyboard's move in frame pixels.
    float keyboardMovePixels() const;
    // Touches down when the keyboard appears end as cancelled: nothing
    // passes on while it is shown, and an id left down would refuse every
    // later touch of the same finger or the mouse.
    void cancelTouchesInFlight();
    // A press began on the window while an overlay is set: it goes there.
    void pressOverlay();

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
    // SDL's 64-bit (device, finger) pairs to platform ids 1..10 and their
    // last positions (frame pixels); the mouse is platform id 0.
    struct FingerTouch {
        int id;
        float x, y;
    };
    std::map<std::pair<int64_t, int64_t>, FingerTouch> m_fingerIds;
    // The mouse's last window position while its button is down.
    float m_fMouseX;
    float m_fMouseY;
    FramePacer m_framePacer;

    // True while no engine field holds the keyboard.
    bool m_bUseUITextField;
    TextInputReceiver* m_pTextInputReceiver;
    std::string m_markedText;
    CCRect m_caretRect;
    bool m_bKeyboardShown;
    // The last will-show notice as the platform gave it.
    bool m_bHasShowNotice;
    KeyboardFrames m_showNotice;
    std::function<void()> m_keyboardTouchHook;
    PlatformOverlay m_platformOverlay;
    // The keyboard move in view points, and the last viewport asked for, to
    // set again when the move changes.
    float m_fKeyboardMove;
    bool m_bHasViewPort;
    CCRect m_viewPortInPoints;
};

} // namespace engine
