// CCEGLView on Linux: SDL2 window or off-screen surface, the GL ES context,
// presenting, frame capture and touches (the keyboard half is in
// CCEGLViewKeyboard.cpp).
#include "platform/linux/CCEGLView.h"

#include "platform/RenderRegistration.h"

#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>

#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "platform/Stage.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/FrameCapture.h"
#include "platform/linux/MemoryWarnings.h"
#include "support/Checks.h"
#include "support/Settings.h"
#include "touch_dispatcher/ModalOverlay.h"

namespace engine {

namespace {

// Past 16384 no GL here makes a surface.
const IntSetting kViewWidth("view.width", EGLViewOptions().width, 1, 16384);
const IntSetting kViewHeight("view.height", EGLViewOptions().height, 1, 16384);
const FlagSetting kViewHeadless("view.headless", false);
const FlagSetting kViewStencil("view.stencil", false);
const TextSetting kViewTitle("view.title", "velmo");

CCEGLView* s_sharedView = nullptr;
EGLViewOptions s_startupOptions;
bool s_optionsSet = false;

// Whether SDL's video runs on a driver that draws off-screen.
bool offScreenDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The display the environment names, as a player would set it.
std::string displayName() {
    std::string name;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name += std::string(name.empty() ? "" : " or ") + variable + "=" + value;
        }
    }
    return name;
}

bool displayAvailable() { return !displayName().empty(); }

} // namespace

EGLViewOptions EGLViewOptions::fromSettings() {
    EGLViewOptions options;
    options.width = static_cast<int>(kViewWidth.value());
    options.height = static_cast<int>(kViewHeight.value());
    options.headless = kViewHeadless.value();
    options.stencil = kViewStencil.value();
    options.title = kViewTitle.value();
    return options;
}

CCEGLView* CCEGLView::sharedOpenGLView() {
    if (!s_sharedView) {
        s_sharedView = new CCEGLView();
        EGLViewOptions options = s_optionsSet ? s_startupOptions : EGLViewOptions::fromSettings();
        bool created = s_sharedView->createSurface(options);
        if (!created && !s_sharedView->m_bHeadless) {
            // A display that cannot be reached (a stale DISPLAY) still leaves
            // off-screen rendering.
            CCLog("no window could be opened; rendering off-screen");
            options.headless = true;
            created = s_sharedView->createSurface(options);
        }
        if (created) {
            int w = 0;
            int h = 0;
            SDL_GL_GetDrawableSize(s_sharedView->m_pWindow, &w, &h);
            s_sharedView->setFrameSize(static_cast<float>(w), static_cast<float>(h));
        }
    }
    return s_sharedView;
}

void CCEGLView::setStartupOptions(const EGLViewOptions& options) {
    s_startupOptions = options;
    s_optionsSet = true;
}

void CCEGLView::destroySharedView() {
    delete s_sharedView;
    s_sharedView = nullptr;
}

CCEGLView::CCEGLView()
    : m_pWindow(nullptr), m_pContext(nullptr), m_bHeadless(false), m_bOpenGLReady(false), m_bQuit(false),
      m_bMouseDown(false), m_bVideoStarted(false), m_bCaptureFrames(false), m_nStencilBits(0), m_nSwapCount(0),
      m_nCapturedWidth(0), m_nCapturedHeight(0), m_fMouseX(0), m_fMouseY(0), m_bUseUITextField(true),
      m_pTextInputReceiver(nullptr), m_caretRect(CCRectZero), m_bKeyboardShown(false), m_bHasShowNotice(false),
      m_fKeyboardMove(0), m_bHasViewPort(false), m_viewPortInPoints(CCRectZero) {}

CCEGLView::~CCEGLView() {
    // The director deletes the view it replaces.
    if (s_sharedView == this) {
        s_sharedView = nullptr;
    }
    releaseSurface();
}

bool CCEGLView::createSurface(const EGLViewOptions& options) {
    m_bHeadless = options.headless || !displayAvailable();
    // The driver is chosen per view: a test may open a window after a
    // headless run in the same process.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, m_bHeadless ? "offscreen" : "");
    // Touches arrive as finger events and mouse clicks as mouse events; no
    // synthesised duplicates either way.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        m_surfaceError = std::string("cannot start the video system: ") + SDL_GetError();
        CCLog("%s", m_surfaceError.c_str());
        return false;
    }
    m_bVideoStarted = true;
    // SDL settles on its off-screen driver by itself when no display answers;
    // a player who asked for a window is told.
    if (offScreenDriver()) {
        if (!m_bHeadless) {
            CCLog("the display %s does not answer: the run goes on off-screen", displayName().c_str());
        }
        m_bHeadless = true;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, options.stencil ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    if (!createWindowAndContext(options)) {
        releaseSurface();
        return false;
    }
    m_bOpenGLReady = true;
    m_surfaceError.clear();
    // SDL starts text input with the video system; typing reaches nothing
    // until a text field takes the keyboard.
    if (!keyboardOpen()) {
        SDL_StopTextInput();
    }
    return true;
}

void CCEGLView::releaseSurface() {
    if (m_pContext) {
        m_framePacer.release();
        SDL_GL_MakeCurrent(m_pWindow, nullptr);
        SDL_GL_DeleteContext(m_pContext);
        m_pContext = nullptr;
    }
    if (m_pWindow) {
        SDL_DestroyWindow(m_pWindow);
        m_pWindow = nullptr;
    }
    if (m_bVideoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_bVideoStarted = false;
    }
    m_bOpenGLReady = false;
}

bool CCEGLView::createWindowAndContext(const EGLViewOptions& options) {
    Uint32 flags = SDL_WINDOW_OPENGL | (m_bHeadless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    m_pWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                 options.height, flags);
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    if (!m_pWindow) {
        m_surfaceError =
            "cannot create the " + size + (m_bHeadless ? " off-screen surface: " : " window: ") + SDL_GetError();
        CCLog("%s", m_surfaceError.c_str());
        return false;
    }
    m_pContext = SDL_GL_CreateContext(m_pWindow);
    if (!m_pContext || SDL_GL_MakeCurrent(m_pWindow, m_pContext) != 0) {
        m_surfaceError = "no OpenGL ES 2.0 context for the " + size +
                         (m_bHeadless ? " off-screen surface: " : " window: ") + SDL_GetError();
        CCLog("%s", m_surfaceError.c_str());
        return false;
    }
    // Presenting waits for the display when there is one; off-screen frames
    // are paced by the frame loop alone.
    SDL_GL_SetSwapInterval(m_bHeadless ? 0 : 1);
    ccGLLoadExtensions();
    glGetIntegerv(GL_STENCIL_BITS, &m_nStencilBits);
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &w, &h);
    CCLog("engine: surface size: %dx%d", w, h);
    CHECK_GL_ERROR_DEBUG();
    return true;
}

void CCEGLView::end() {
    // The frame driver stops with the director; the window closes at exit.
    CCDirectorCaller::destroy();
    if (m_pWindow && !m_bHeadless) {
        SDL_HideWindow(m_pWindow);
    }
}

bool CCEGLView::isOpenGLReady() { return m_bOpenGLReady; }

void CCEGLView::swapBuffers() {
    if (!m_bOpenGLReady) {
        return;
    }
    if (m_bCaptureFrames) {
        readFramebuffer(m_captured, m_nCapturedWidth, m_nCapturedHeight);
    }
    SDL_GL_SwapWindow(m_pWindow);
    if (m_bHeadless) {
        // Swapping an off-screen surface hands nothing to the GL: without
        // pacing, frames would queue up undrawn without limit, ahead of the
        // driver.
        m_framePacer.endFrame();
    }
    ++m_nSwapCount;
    CHECK_GL_ERROR_DEBUG();
}

bool CCEGLView::setContentScaleFactor(float contentScaleFactor) {
    CCAssert(m_eResolutionPolicy == kResolutionUnKnown, "resolution policy should be kResolutionUnKnown");
    m_fScaleX = m_fScaleY = contentScaleFactor;
    return true;
}

bool CCEGLView::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handleEvent(event);
    }
    return !m_bQuit;
}

void CCEGLView::handleLifeCycle(int windowEvent) {
    // Focus is the device's active state; minimising is its background.
    Stage* stage = Stage::current();
    if (!stage || !stage->drawsInto(this)) {
        return;
    }
    switch (windowEvent) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // The focus went to the page over the game: the game runs on under
        // it, as on the device.
        if (!hasPlatformOverlay()) {
            stage->pause();
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: stage->resume(); break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (CCApplication::hasSharedApplication()) {
            CCApplication::sharedApplication()->applicationDidEnterBackground();
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (CCApplication::hasSharedApplication()) {
            CCApplication::sharedApplication()->applicationWillEnterForeground();
        }
        break;
    default: break;
    }
}

void CCEGLView::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: m_bQuit = true; break;
    case SDL_APP_LOWMEMORY:
        if (stageDrawsInto(this)) {
            MemoryWarnings::shared().deliver("low-memory event", MemoryWarnings::now());
        }
        break;
    case SDL_WINDOWEVENT:
        // A new size shows at once, without waiting for the frame driver;
        // the director's win size stays as it is.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            if (stageDrawsInto(this)) {
                Stage::current()->drawScene();
            }
        }
        if ((event.window.event == SDL_WINDOWEVENT_MOVED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
            m_platformOverlay.moved) {
            m_platformOverlay.moved();
        }
        handleLifeCycle(event.window.event);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID && !m_bMouseDown) {
            if (hasPlatformOverlay()) {
                pressOverlay();
                break;
            }
            if (m_bKeyboardShown && !ModalOverlay::anyOpen()) {
                // The press never becomes an engine touch, nor do its moves and release.
                float x = static_cast<float>(event.button.x);
                float y = static_cast<float>(event.button.y);
                toPixels(x, y);
                handleTouchesAfterKeyboardShow(x, y);
                break;
            }
            m_bMouseDown = true;
            m_fMouseX = static_cast<float>(event.button.x);
            m_fMouseY = static_cast<float>(event.button.y);
            forwardTouch(kTouchBegan, 0, m_fMouseX, m_fMouseY);
        }
        break;
    case SDL_MOUSEMOTION:
        if (m_bMouseDown && event.motion.which != SDL_TOUCH_MOUSEID) {
            m_fMouseX = static_cast<float>(event.motion.x);
            m_fMouseY = static_cast<float>(event.motion.y);
            forwardTouch(kTouchMoved, 0, m_fMouseX, m_fMouseY);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID && m_bMouseDown) {
            m_bMouseDown = false;
            forwardTouch(kTouchEnded, 0, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        }
        break;
    case SDL_FINGERDOWN:
        fingerEvent(kTouchBegan, event.tfinger.touchId, event.tfinger.fingerId, event.tfinger.x, event.tfinger.y);
        break;
    case SDL_FINGERMOTION:
        fingerEvent(kTouchMoved, event.tfinger.touchId, event.tfinger.fingerId, event.tfinger.x, event.tfinger.y);
        break;
    case SDL_FINGERUP:
        fingerEvent(kTouchEnded, event.tfinger.touchId, event.tfinger.fingerId, event.tfinger.x, event.tfinger.y);
        break;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING: handleKeyboardEvent(event); break;
    default: break;
    }
}

void CCEGLView::toPixels(float& x, float& y) const {
    int windowW = 0;
    int windowH = 0;
    int pixelW = 0;
    int pixelH = 0;
    SDL_GetWindowSize(m_pWindow, &windowW, &windowH);
    SDL_GL_GetDrawableSize(m_pWindow, &pixelW, &pixelH);
    if (windowW > 0 && windowH > 0) {
        x = x * static_cast<float>(pixelW) / static_cast<float>(windowW);
        y = y * static_cast<float>(pixelH) / static_cast<float>(windowH);
    }
}

void CCEGLView::forwardTouch(TouchPhase phase, int platformId, float x, float y) {
    if (m_bKeyboardShown && phase == kTouchBegan && !ModalOverlay::anyOpen()) {
        return; // the keyboard has the touches until it goes; an open alert is above it
    }
    if (platformId == 0) {
        toPixels(x, y);
    }
    // The view moved up out of the keyboard's way: what shows at a window
    // row is that much lower in the view.
    y += keyboardMovePixels();
    int ids[1] = {platformId};
    float xs[1] = {x};
    float ys[1] = {y};
    switch (phase) {
    case kTouchBegan: handleTouchesBegin(1, ids, xs, ys); break;
    case kTouchMoved: handleTouchesMove(1, ids, xs, ys); break;
    case kTouchEnded: handleTouchesEnd(1, ids, xs, ys); break;
    case kTouchCancelled: handleTouchesCancel(1, ids, xs, ys); break;
    }
}

void CCEGLView::fingerEvent(TouchPhase phase, int64_t device, int64_t finger, float nx, float ny) {
    const auto key = std::make_pair(device, finger);
    auto it = m_fingerIds.find(key);
    // Finger positions are normalised to the window: scale to frame pixels.
    const CCSize& frame = getFrameSize();
    const float x = nx * frame.width;
    const float y = ny * frame.height;
    int platformId = 0;
    if (phase == kTouchBegan) {
        if (hasPlatformOverlay()) {
            pressOverlay();
            return; // never tracked, as for the keyboard below
        }
        if (m_bKeyboardShown && !ModalOverlay::anyOpen()) {
            handleTouchesAfterKeyboardShow(x, y);
            return; // never tracked: its moves and lift reach nothing either
        }
        if (it != m_fingerIds.end() || static_cast<int>(m_fingerIds.size()) >= kMaxPlatformTouches) {
            return;
        }
        // The smallest id no finger holds.
        for (platformId = 1; platformId <= kMaxPlatformTouches; ++platformId) {
            bool taken = false;
            for (const auto& entry : m_fingerIds) {
                taken = taken || entry.second.id == platformId;
            }
            if (!taken) {
                break;
            }
        }
        m_fingerIds[key] = FingerTouch{platformId, x, y};
    } else {
        if (it == m_fingerIds.end()) {
            return; // a finger that was dropped at its start
        }
        platformId = it->second.id;
        it->second.x = x;
        it->second.y = y;
        if (phase == kTouchEnded || phase == kTouchCancelled) {
            m_fingerIds.erase(it);
        }
    }
    forwardTouch(phase, platformId, x, y);
}

void CCEGLView::pressOverlay() {
    // A copy: the overlay usually clears itself as it closes.
    std::function<void()> pressed = m_platformOverlay.pressed;
    pressed();
}

void CCEGLView::cancelTouchesInFlight() {
    if (m_bMouseDown) {
        m_bMouseDown = false;
        forwardTouch(kTouchCancelled, 0, m_fMouseX, m_fMouseY);
    }
    auto fingers = std::move(m_fingerIds);
    m_fingerIds.clear();
    for (const auto& entry : fingers) {
        forwardTouch(kTouchCancelled, entry.second.id, entry.second.x, entry.second.y);
    }
}

bool CCEGLView::readFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height) const {
    if (!m_bOpenGLReady) {
        return false;
    }
    SDL_GL_GetDrawableSize(m_pWindow, &width, &height);
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return glGetError() == GL_NO_ERROR;
}

bool CCEGLView::saveCapturedFrame(const std::string& path) const {
    if (m_captured.empty()) {
        return false;
    }
    return ccWritePNG(path, m_captured, m_nCapturedWidth, m_nCapturedHeight);
}

void declareViewSettings() {
    declareSettings({&kViewWidth, &kViewHeight});
    declareSettings({&kViewHeadless, &kViewStencil});
    declareSettings({&kViewTitle});
}

} // namespace engine
