// CCString: a reference-counted byte string in no particular encoding, with
// the conversions that property-list readers apply to their text.
#pragma once

#include "cocoa/CCObject.h"

#include <cstdarg>
#include <string>

namespace engine {

class CCString : public CCObject {
public:
    CCString();
    // A null text is taken as empty.
    CCString(const char* text);
    CCString(const std::string& text);
    CCString(const CCString& other) = delete;
    CCString& operator=(const CCString& other) = delete;
    ~CCString() override;

    // Autoreleased copies of the text.
    static CCString* create(const std::string& text);
    // The bytes up to the first zero byte within length; null for null data.
    static CCString* createWithData(const unsigned char* data, unsigned long length);
    // The whole file read through the file utilities (mode "rb"), autoreleased;
    // null when it cannot be read.
    static CCString* createWithContentsOfFile(const char* pszFileName);
    // printf-style, cut to kMaxStringLen - 1 bytes; always a string, empty
    // when the formatting buffer could not be had.
    static CCString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Replaces the text with the formatted one; false, text unchanged, when
    // the buffer cannot be allocated. Numbers are formatted with "." whatever
    // the locale.
    bool initWithFormatAndValist(const char* format, va_list ap);

    const char* getCString() const { return m_sString.c_str(); }
    unsigned int length() const { return static_cast<unsigned int>(m_sString.length()); }

    // Each 0 for an empty text; atoi/atof otherwise, in the C locale.
    int intValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False only for the empty text, "0" and "false".
    bool boolValue() const;

    // strcmp of the text and the argument.
    int compare(const char* text) const;

    bool isEqual(const CCObject* object) override;
    // Precondition: zone is null. A new string, owned by the caller.
    CCObject* copyWithZone(CCZone* zone) override;
    void acceptVisitor(CCDataVisitor& visitor) override;

    // The size of the formatting buffer.
    static constexpr int kMaxStringLen = 1024 * 100;

    std::string m_sString;
};

} // namespace engine
