// The button's setTitleForState: the text becomes a new string object.
#include "jsb_extension.h"

#include "cocoa/CCString.h"

bool js_engine_extension_CCControlButton_setTitleForState(JSContext*, JS::CallArgs&,
                                                          engine::extension::CCControlButton* self,
                                                          const std::string& title, uint32_t state) {
    self->setTitleForState(engine::CCString::create(title), state);
    return true;
}
