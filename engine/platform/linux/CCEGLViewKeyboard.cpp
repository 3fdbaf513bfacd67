// The keyboard half of CCEGLView. An engine text field that asks for the
// keyboard takes the view's focus: SDL text input starts and typed text
// (SDL_TEXTINPUT), Backspace, and Return or keypad Enter (as "\n") go to the
// IME dispatcher. Otherwise they go to the edit box's receiver while it
// edits, or nowhere. While an alert is open, Return answers it and nothing
// else typed goes anywhere. The input method's provisional text
// (SDL_TEXTEDITING) is kept back: its commit arrives as text input of its own.
//
// A desktop has no on-screen keyboard, so opening and closing send the four
// notices of a keyboard whose rectangle is a setting ("keyboard.frame", view
// points on the device's portrait axes, origin top-left, as
// "{{x,y},{width,height}}"; default zero height along the bottom edge; it
// slides in from its own height below, in "keyboard.duration_seconds",
// default 0). They pass through the device's conversion with the platform's
// values as settings: the view's content scale factor is the screen scale
// ("device.screen_scale", default 1, not the engine's), the small system font
// is "device.small_system_font_size" (default 12), and the orientation is
// the accelerometer's ("device.orientation").
//
// While no text field holds the keyboard, Escape is the back key and the
// keyboard's Menu key the menu key of a device that has them: each press
// (not its repeats) goes to the director's keypad dispatcher, so a game's
// keyBackClicked and keyMenuClicked run. A field that holds the keyboard, or
// an open alert, takes them as today: they reach nothing.
//
// Nor has it the device's Done key, nor a keyboard the player sees: a touch
// beside the engine field that holds the keyboard lets the field go, where
// the device would only end an edit box's editing. The touch reaches nothing,
// as every touch while the keyboard is shown.
#include <cstring>

#include "platform/RenderRegistration.h"

#include <SDL2/SDL.h>

#include "cocoa/CCNS.h"
#include "platform/CCCommon.h"
#include "platform/Stage.h"
#include "platform/linux/CCAccelerometer.h"
#include "platform/linux/CCDevice.h"
#include "platform/linux/CCEGLView.h"
#include "support/Settings.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "touch_dispatcher/ModalOverlay.h"

namespace engine {

namespace {

enum KeyboardNoticeKind { kWillShow, kDidShow, kWillHide, kDidHide };

const RealSetting kKeyboardDuration("keyboard.duration_seconds", 0.0, 0.0, 60.0);
const RealSetting kSmallSystemFontSize("device.small_system_font_size", 12.0, 1.0, 1000.0);
// The keyboard's frame while shown ("{{x, y}, {w, h}}"); empty: none.
const TextSetting kKeyboardFrame("keyboard.frame", "");

float viewContentScaleFactor() { return static_cast<float>(kDeviceScreenScale.value()); }

// The keyboard's frame while it is shown, in the platform view's points.
CCRect shownKeyboardFrame(const CCSize& viewSize) {
    const std::string text = kKeyboardFrame.value();
    if (text.empty()) {
        return CCRect(0, viewSize.height, viewSize.width, 0);
    }
    return CCRectFromString(text.c_str());
}

// Where it slides from and to: its own height below where it shows.
CCRect hiddenKeyboardFrame(const CCRect& shown) {
    return CCRect(shown.origin.x, shown.origin.y + shown.size.height, shown.size.width, shown.size.height);
}

} // namespace

KeyboardViewMetrics CCEGLView::keyboardMetrics() const {
    KeyboardViewMetrics metrics;
    metrics.contentScaleFactor = viewContentScaleFactor();
    metrics.orientation = AccelerometerDispatcher::sharedAccelerometerDispather()->getOrientation();
    // The window shows the interface upright; the platform's view frame is
    // on the device's portrait axes, turned back for a landscape interface.
    const float scale = metrics.contentScaleFactor > 0 ? metrics.contentScaleFactor : 1.0f;
    CCSize points(getFrameSize().width / scale, getFrameSize().height / scale);
    if (metrics.orientation == kCCInterfaceOrientationLandscapeRight ||
        metrics.orientation == kCCInterfaceOrientationLandscapeLeft) {
        std::swap(points.width, points.height);
    }
    metrics.viewSize = points;
    metrics.scaleX = getScaleX();
    metrics.scaleY = getScaleY();
    metrics.viewPortY = getViewPortRect().origin.y;
    return metrics;
}

void CCEGLView::setIMEKeyboardState(bool open) {
    const bool wasOpen = keyboardOpen();
    if (open) {
        // Taking the focus drops the provisional text.
        m_markedText.clear();
    }
    m_bUseUITextField = !open;
    keyboardOpennessChanged(wasOpen);
}

void CCEGLView::setTextInputReceiver(TextInputReceiver* receiver) {
    const bool wasOpen = keyboardOpen();
    m_pTextInputReceiver = receiver;
    keyboardOpennessChanged(wasOpen);
}

void CCEGLView::keyboardOpennessChanged(bool wasOpen) {
    const bool open = keyboardOpen();
    if (open == wasOpen) {
        return;
    }
    const KeyboardViewMetrics metrics = keyboardMetrics();
    const CCRect shown = shownKeyboardFrame(metrics.viewSize);
    KeyboardFrames frames;
    frames.duration = kKeyboardDuration.value();
    if (open) {
        SDL_StartTextInput();
        frames.begin = hiddenKeyboardFrame(shown);
        frames.end = shown;
        onKeyboardNotification(kWillShow, frames);
        onKeyboardNotification(kDidShow, frames);
    } else {
        SDL_StopTextInput();
        m_markedText.clear();
        frames.begin = shown;
        frames.end = hiddenKeyboardFrame(shown);
        onKeyboardNotification(kWillHide, frames);
        onKeyboardNotification(kDidHide, frames);
    }
}

void CCEGLView::onKeyboardNotification(int kind, const KeyboardFrames& frames) {
    const KeyboardNotice notice = convertKeyboardFrames(frames, keyboardMetrics());
    CCIMEKeyboardNotificationInfo info = notice.info;
    CCIMEDispatcher* dispatcher = CCIMEDispatcher::sharedDispatcher();
    switch (kind) {
    case kWillShow:
        m_showNotice = frames;
        m_bHasShowNotice = true;
        dispatcher->dispatchKeyboardWillShow(info);
        break;
    case kDidShow: {
        dispatcher->dispatchKeyboardDidShow(info);
        const float fontSize = static_cast<float>(kSmallSystemFontSize.value());
        m_caretRect = caretRectAfterShow(notice.info.end, notice.viewSize, fontSize);
        cancelTouchesInFlight();
        m_bKeyboardShown = true;
        break;
    }
    case kWillHide: dispatcher->dispatchKeyboardWillHide(info); break;
    case kDidHide:
        m_caretRect = CCRectZero;
        dispatcher->dispatchKeyboardDidHide(info);
        m_bKeyboardShown = false;
        break;
    default: break;
    }
}

int CCEGLView::getHeight() const {
    const float scale = viewContentScaleFactor();
    return static_cast<int>(getFrameSize().height / (scale > 0 ? scale : 1.0f));
}

void CCEGLView::doAnimationWhenAnotherEditBeClicked() {
    if (m_bHasShowNotice) {
        const KeyboardFrames frames = m_showNotice;
        onKeyboardNotification(kWillShow, frames);
    }
}

void CCEGLView::handleTouchesAfterKeyboardShow() {
    if (m_keyboardTouchHook) {
        // A copy: the hook may replace itself.
        std::function<void()> hook = m_keyboardTouchHook;
        hook();
    }
}

void CCEGLView::handleTouchesAfterKeyboardShow(float x, float y) {
    const bool forField = !m_bUseUITextField;
    handleTouchesAfterKeyboardShow();
    if (!forField || m_bUseUITextField || !stageDrawsInto(this)) {
        // The keyboard is the edit box's, or the hook let the field go; or
        // no scene is drawn here for the touch to fall on.
        return;
    }
    // Where the touch would have reached the scene (see forwardTouch).
    y += keyboardMovePixels();
    const CCRect& viewPort = getViewPortRect();
    const CCPoint inView((x - viewPort.origin.x) / m_fScaleX, (y - viewPort.origin.y) / m_fScaleY);
    CCIMEDispatcher::sharedDispatcher()->detachForTouchAt(stageConvertToGL(inView));
}

void CCEGLView::handleKeyboardEvent(const SDL_Event& event) {
    if (ModalOverlay* modal = ModalOverlay::topOpen()) {
        // An overlay is modal: Return goes to it (a held key once; the alert
        // takes it as its answer), and nothing typed reaches a field beneath.
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
            (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
            modal->confirmKey();
        }
        return;
    }
    switch (event.type) {
    case SDL_TEXTINPUT: insertText(event.text.text); break;
    case SDL_TEXTEDITING: setMarkedText(event.edit.text); break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE: deleteBackward(); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: insertText("\n"); break;
        case SDLK_ESCAPE: keypadKey(KeypadKey::Back, event); break;
        // A PC keyboard's Menu key is SDL's Application key.
        case SDLK_APPLICATION:
        case SDLK_MENU: keypadKey(KeypadKey::Menu, event); break;
        default: break;
        }
        break;
    default: break;
    }
}

void CCEGLView::keypadKey(KeypadKey key, const SDL_Event& event) {
    if (event.key.repeat != 0 || keyboardOpen() || !stageDrawsInto(this)) {
        return;
    }
    stageKeypadKey(key);
}

void CCEGLView::insertText(const char* text) {
    m_markedText.clear();
    const int len = static_cast<int>(std::strlen(text));
    if (!m_bUseUITextField) {
        CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text, len);
    } else if (m_pTextInputReceiver) {
        m_pTextInputReceiver->insertText(text, len);
    }
}

void CCEGLView::deleteBackward() {
    m_markedText.clear();
    if (!m_bUseUITextField) {
        CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    } else if (m_pTextInputReceiver) {
        m_pTextInputReceiver->deleteBackward();
    }
}

void CCEGLView::setMarkedText(const char* text) {
    CCLog("setMarkedText");
    // An empty composition is none: it was cancelled, or committed as text.
    m_markedText = text;
}

// --- the view's move out of the keyboard's way ---

void CCEGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    (void)duration; // the window has no animation: the move shows at once
    applyKeyboardMove(keyboardMoveDistance(distance, keyboardMetrics()));
}

float CCEGLView::keyboardMovePixels() const {
    return m_fKeyboardMove == 0 ? 0 : m_fKeyboardMove * viewContentScaleFactor();
}

void CCEGLView::applyKeyboardMove(float points) {
    m_fKeyboardMove = points;
    if (m_bHasViewPort && m_bOpenGLReady) {
        setViewPortInPoints(m_viewPortInPoints.origin.x, m_viewPortInPoints.origin.y, m_viewPortInPoints.size.width,
                            m_viewPortInPoints.size.height);
    }
}

void CCEGLView::setViewPortInPoints(float x, float y, float w, float h) {
    m_viewPortInPoints = CCRect(x, y, w, h);
    m_bHasViewPort = true;
    const float move = keyboardMovePixels();
    CCEGLViewProtocol::setViewPortInPoints(x, move == 0 ? y : y + move / m_fScaleY, w, h);
}

void CCEGLView::setScissorInPoints(float x, float y, float w, float h) {
    const float move = keyboardMovePixels();
    CCEGLViewProtocol::setScissorInPoints(x, move == 0 ? y : y + move / m_fScaleY, w, h);
}

CCRect CCEGLView::getScissorRect() {
    CCRect rect = CCEGLViewProtocol::getScissorRect();
    const float move = keyboardMovePixels();
    if (move != 0) {
        rect.origin.y -= move / m_fScaleY;
    }
    return rect;
}

void declareKeyboardSettings() {
    declareSettings({&kKeyboardDuration, &kSmallSystemFontSize});
    declareSettings({&kKeyboardFrame});
}

} // namespace engine
