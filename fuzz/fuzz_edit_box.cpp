// Fuzz target: whatever a keyboard can type into an edit box, as SDL events
// handled by the real (off-screen) view while the box edits: typed text of
// any bytes, Backspace, Return (ending the editing), the box opened again,
// its password flag and its maximum length set between them. After every
// event the text must keep within the maximum length in the box's UTF-16
// units (a byte that starts no character counts one), and
// what the box shows (while editing and after) must be the text, its
// bullets (one per byte) or the placeholder.
//
// Input: a first byte for the maximum length (0xFF: none), then steps, each
// an operation byte and, for text, a length byte and that many bytes (at
// most the event's text size).
#include "FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL2/SDL.h>

#include "CCDirector.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "GUI/CCEditBox/CCEditBox.h"
#include "GUI/CCEditBox/CCEditBoxImplLinux.h"
#include "cocoa/CCAutoreleasePool.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/linux/CCEGLView.h"

using namespace engine;
using namespace engine::extension;

namespace {

std::string bulletsFor(const std::string& text) {
    std::string bullets;
    for (size_t i = 0; i < text.size(); ++i) {
        bullets += "\xE2\x97\x8F";
    }
    return bullets;
}

void checkBox(CCEditBox* box, CCEditBoxImplLinux* editor, int maxLength, bool password) {
    const std::string text = box->getText();
    if (maxLength >= 0) {
        fuzz::require(CCEditBoxImplLinux::lengthInUnits(text) <= static_cast<unsigned long>(maxLength));
    }
    const std::string shown = password ? bulletsFor(text) : text;
    if (editor->isEditing()) {
        fuzz::require(editor->getActiveLabel()->isVisible());
        fuzz::require(shown == editor->getActiveLabel()->getString());
    } else if (text.empty()) {
        fuzz::require(editor->getPlaceholderLabel()->isVisible());
    } else {
        fuzz::require(editor->getTextLabel()->isVisible());
        fuzz::require(shown == editor->getTextLabel()->getString());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    CCEGLView* view = fuzz::sharedView();
    if (!view || size == 0) {
        return 0;
    }
    CCEditBox* box = CCEditBox::create(CCSize(60, 20), CCScale9Sprite::create());
    fuzz::require(box != nullptr);
    box->retain();
    box->setPlaceHolder("Name");
    auto* editor = dynamic_cast<CCEditBoxImplLinux*>(box->getEditBoxImpl());
    fuzz::require(editor != nullptr);
    const int maxLength = data[0] == 0xFF ? -1 : data[0] % 16;
    box->setMaxLength(maxLength);
    bool password = false;
    box->touchDownAction(box, kControlEventTouchUpInside);
    size_t i = 1;
    while (i < size) {
        const uint8_t op = data[i++] % 5;
        SDL_Event event{};
        switch (op) {
        case 0: {
            const std::string typed = fuzz::takeBytes(data, size, i, SDL_TEXTINPUTEVENT_TEXT_SIZE);
            std::memcpy(event.text.text, typed.data(), typed.size());
            event.type = SDL_TEXTINPUT;
            break;
        }
        case 1:
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = SDLK_BACKSPACE;
            break;
        case 2:
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = SDLK_RETURN;
            break;
        case 3: box->touchDownAction(box, kControlEventTouchUpInside); break;
        default:
            password = true; // a password box stays one
            box->setInputFlag(kEditBoxInputFlagPassword);
            break;
        }
        if (event.type != 0) {
            view->handleEvent(event);
        }
        checkBox(box, editor, maxLength, password);
    }
    // Destroyed, editing or not: the view lets go of it.
    box->release();
    CCPoolManager::sharedPoolManager()->pop();
    fuzz::require(view->getTextInputReceiver() == nullptr);
    fuzz::require(!view->isKeyboardShown());
    return 0;
}
