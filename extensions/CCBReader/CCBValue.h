// CCBValue: one typed scalar read from a builder document (integer, float,
// bool, byte or text), and ccColor3BWapper, one boxed colour. Keyframes,
// base values and custom properties hold them.
#pragma once

#include "ccTypes.h"
#include "cocoa/CCObject.h"

#include <string>

namespace engine::extension {

enum {
    kIntValue = 0,
    kFloatValue = 1,
    kBoolValue = 2,
    kUnsignedCharValue = 3,
    kStringValue = 4,
};

class CCBValue : public CCObject {
public:
    // Each autoreleased; the tag is the overload's (0 to 4 in the order here).
    static CCBValue* create(int value);
    static CCBValue* create(float value);
    static CCBValue* create(bool value);
    static CCBValue* create(unsigned char value);
    static CCBValue* create(const char* text);

    int getIntValue() const { return m_value.intValue; }
    float getFloatValue() const { return m_value.floatValue; }
    // True only for a stored 1.
    bool getBoolValue() const { return m_value.intValue == 1; }
    unsigned char getByteValue() const { return static_cast<unsigned char>(m_value.intValue & 0xFF); }
    const char* getStringValue() const { return m_text.c_str(); }
    int getType() const { return m_type; }

private:
    union {
        int intValue;
        float floatValue;
    } m_value{0};
    std::string m_text;
    int m_type = kIntValue;
};

// The name keeps the file format's spelling.
class ccColor3BWapper : public CCObject {
public:
    static ccColor3BWapper* create(const ccColor3B& color);
    const ccColor3B& getColor() const { return m_color; }

private:
    ccColor3B m_color{0, 0, 0};
};

} // namespace engine::extension
