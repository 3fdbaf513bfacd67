// Fuzz target: whatever a keyboard and an input method can send, as SDL
// events handled by the real (off-screen) view while a text field holds the
// keyboard: typed text of any bytes, compositions, Backspace, Return and
// keypad Enter, the field attached again and its mode switched between
// them. After every event the field's character count must match its text,
// and what its label shows must be the text, its bullets or the placeholder.
//
// Input: a sequence of steps, each an operation byte and, for text and
// compositions, a length byte and that many bytes (at most the event's
// text size).
#include "FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL2/SDL.h>

#include "CCDirector.h"
#include "cocoa/CCAutoreleasePool.h"
#include "platform/linux/CCEGLView.h"
#include "text_input_node/CCTextFieldTTF.h"

using namespace engine;

namespace {

void checkField(CCTextFieldTTF* field, size_t typed) {
    const std::string text = field->getString();
    fuzz::require(field->getCharCount() == fuzz::utf8Characters(text));
    fuzz::require(text.size() <= typed);
    std::string expected = text;
    if (text.empty()) {
        expected = field->getPlaceHolder();
    } else if (field->isSecureTextEntry()) {
        expected.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            expected += "\xE2\x80\xA2";
        }
    }
    fuzz::require(expected == field->CCLabelTTF::getString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    CCEGLView* view = fuzz::sharedView();
    if (!view) {
        return 0;
    }
    CCTextFieldTTF* field = CCTextFieldTTF::textFieldWithPlaceHolder("Name", "DejaVu Sans", 12);
    fuzz::require(field != nullptr);
    field->retain();
    field->attachWithIME();
    size_t typed = 0;
    size_t i = 0;
    while (i < size) {
        const uint8_t op = data[i++] % 6;
        SDL_Event event{};
        switch (op) {
        case 0:
        case 1: {
            const std::string bytes = fuzz::takeBytes(data, size, i, SDL_TEXTINPUTEVENT_TEXT_SIZE);
            char* text = op == 0 ? event.text.text : event.edit.text;
            std::memcpy(text, bytes.data(), bytes.size());
            event.type = op == 0 ? SDL_TEXTINPUT : SDL_TEXTEDITING;
            if (op == 0) {
                typed += std::strlen(text);
            }
            break;
        }
        case 2:
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = SDLK_BACKSPACE;
            break;
        case 3:
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = (data[i - 1] & 0x80) ? SDLK_KP_ENTER : SDLK_RETURN;
            break;
        case 4: field->attachWithIME(); break;
        default: field->setSecureTextEntry(!field->isSecureTextEntry()); break;
        }
        if (event.type != 0) {
            view->handleEvent(event);
        }
        checkField(field, typed);
    }
    field->detachWithIME();
    fuzz::require(!view->isKeyboardShown());
    field->release();
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
