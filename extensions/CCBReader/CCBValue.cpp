// The typed scalar and the boxed colour of builder documents.
#include "CCBReader/CCBValue.h"

namespace engine::extension {

namespace {
// Boxes document scalars and colours in autoreleased objects, so a caller must retain a result it
// means to keep; each scalar factory fills one store and sets the tag that tells readers which
// getter fits.
CCBValue* autoreleased(CCBValue* value) {
    value->autorelease();
    return value;
}
} // namespace

CCBValue* CCBValue::create(int value) {
    auto* made = new CCBValue();
    made->m_value.intValue = value;
    made->m_type = kIntValue;
    return autoreleased(made);
}

CCBValue* CCBValue::create(float value) {
    auto* made = new CCBValue();
    made->m_value.floatValue = value;
    made->m_type = kFloatValue;
    return autoreleased(made);
}

CCBValue* CCBValue::create(bool value) {
    auto* made = new CCBValue();
    // Stored as exactly 1 or 0, because getBoolValue compares with 1.
    made->m_value.intValue = value ? 1 : 0;
    made->m_type = kBoolValue;
    return autoreleased(made);
}

CCBValue* CCBValue::create(unsigned char value) {
    auto* made = new CCBValue();
    // Widened to 0 to 255, which getByteValue's mask gives back unchanged.
    made->m_value.intValue = value;
    made->m_type = kUnsignedCharValue;
    return autoreleased(made);
}

CCBValue* CCBValue::create(const char* text) {
    auto* made = new CCBValue();
    // Null becomes empty text, since a std::string cannot be assigned from null.
    made->m_text = text != nullptr ? text : "";
    made->m_type = kStringValue;
    return autoreleased(made);
}

ccColor3BWapper* ccColor3BWapper::create(const ccColor3B& color) {
    auto* made = new ccColor3BWapper();
    made->m_color = color;
    made->autorelease();
    return made;
}

} // namespace engine::extension
