// Keyboard input for tests: SDL events as the keyboard and the input method
// make them, pushed into SDL's queue and handled by the view as it polls, and
// a text receiver that records what reaches it, keyboard notices included.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/linux/CCEGLView.h"
#include "text_input_node/CCIMEDelegate.h"

namespace engine::test {

inline SDL_Event textInputEvent(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    return e;
}

// The input method's provisional text ("" when the composition ends).
inline SDL_Event textEditingEvent(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strncpy(e.edit.text, text, sizeof(e.edit.text) - 1);
    e.edit.start = 0;
    e.edit.length = static_cast<Sint32>(std::strlen(e.edit.text));
    return e;
}

inline SDL_Event keyDownEvent(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return e;
}

// Pushes the events into SDL's queue and lets the view handle what it polls.
// SDL queues pushed text events even while text input is stopped, so what
// the view does with them is the view's own routing.
inline void pushEvents(CCEGLView* view, const std::vector<SDL_Event>& events) {
    for (SDL_Event e : events) {
        SDL_PushEvent(&e);
    }
    view->pollEvents();
}

// A text receiver that always consents, logging text, deletions and the
// keyboard notices (with their end rectangle) in order.
class LoggingReceiver : public CCIMEDelegate {
public:
    struct Notice {
        std::string kind;
        CCIMEKeyboardNotificationInfo info;
    };
    std::vector<std::string> log;
    std::vector<Notice> notices;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, int len) override { log.push_back("insert " + std::string(text, len)); }
    void deleteBackward() override { log.push_back("delete"); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override { notices.push_back({"willShow", info}); }
    void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) override { notices.push_back({"didShow", info}); }
    void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) override { notices.push_back({"willHide", info}); }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) override { notices.push_back({"didHide", info}); }
};

inline std::vector<std::string> noticeKinds(const LoggingReceiver& receiver) {
    std::vector<std::string> kinds;
    for (const auto& n : receiver.notices) {
        kinds.push_back(n.kind);
    }
    return kinds;
}

} // namespace engine::test
