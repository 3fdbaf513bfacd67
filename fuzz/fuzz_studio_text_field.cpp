// Fuzz target: keyboard input of any bytes, as SDL events handled by the
// real (off-screen) view, into a running studio text field while its
// maximum length, password mode and style character change between the
// keys, with setText and the per-frame event pump among them. After every
// step the text never holds more characters than an enabled limit allows,
// and the field shows the placeholder, the text, or the style character
// once per byte (at once when password mode is turned on, whatever bytes
// the text holds).
//
// Input: a sequence of steps, each an operation byte and the bytes it takes
// (a length byte and that many bytes for typed text and setText; one byte
// for the limit and the style character).
#include "FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL2/SDL.h>

#include "CCDirector.h"
#include "Studio/GUI/TextField.h"
#include "cocoa/CCAutoreleasePool.h"
#include "platform/linux/CCEGLView.h"

using namespace engine;

namespace {

void checkStudioField(ui::TextField* field) {
    auto* renderer = dynamic_cast<ui::UICCTextField*>(field->getVirtualRenderer());
    const std::string text = field->getStringValue();
    if (field->isMaxLengthEnabled()) {
        fuzz::require(fuzz::utf8Characters(text) <= (field->getMaxLength() > 0 ? field->getMaxLength() : 0));
    }
    std::string expected = text;
    if (text.empty()) {
        expected = field->getPlaceHolder();
    } else if (field->isPasswordEnabled()) {
        expected.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            expected += renderer->getPasswordStyleText();
        }
    }
    fuzz::require(expected == renderer->CCLabelTTF::getString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    CCEGLView* view = fuzz::sharedView();
    if (!view) {
        return 0;
    }
    ui::TextField* field = ui::TextField::create();
    fuzz::require(field != nullptr);
    field->retain();
    field->setFontName("DejaVu Sans");
    field->onEnter();
    field->attachWithIME();
    size_t i = 0;
    while (i < size) {
        const uint8_t op = data[i++] % 8;
        SDL_Event event{};
        switch (op) {
        case 0: {
            std::string typed = fuzz::takeBytes(data, size, i, SDL_TEXTINPUTEVENT_TEXT_SIZE);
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
        case 3: field->attachWithIME(); break;
        case 4: field->setPasswordEnabled(!field->isPasswordEnabled()); break;
        case 5: {
            const uint8_t limit = i < size ? data[i++] : 0;
            field->setMaxLengthEnabled((limit & 0x80) != 0);
            field->setMaxLength(limit & 0x3F);
            break;
        }
        case 6: field->setText(fuzz::takeBytes(data, size, i, 64)); break;
        default: {
            const char style[2] = {static_cast<char>(i < size ? data[i++] : 0), 0};
            field->setPasswordStyleText(style);
            field->update(0);
            break;
        }
        }
        if (event.type != 0) {
            view->handleEvent(event);
        }
        checkStudioField(field);
    }
    field->didNotSelectSelf();
    fuzz::require(!view->isKeyboardShown());
    field->onExit();
    field->release();
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
