/*
 * Wraps a std::string as a reference-counted object. The static creators here return autoreleased
 * strings, and formatted text passes through one bounded buffer in initWithFormatAndValist. The
 * numeric readers answer 0 for an empty text themselves and parse anything else.
 */
#include "cocoa/CCString.h"

#include "cocoa/CCDataVisitor.h"
#include "support/Numbers.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace engine {

CCString::CCString() = default;

CCString::CCString(const char* text) : m_sString(text ? text : "") {}

CCString::CCString(const std::string& text) : m_sString(text) {}

CCString::~CCString() = default;

CCString* CCString::create(const std::string& text) {
    auto* result = new CCString(text);
    result->autorelease();
    return result;
}

CCString* CCString::createWithData(const unsigned char* data, unsigned long length) {
    if (data == nullptr) {
        return nullptr;
    }
    const char* bytes = reinterpret_cast<const char*>(data);
    // strnlen never reads past length, so the data needs no terminator: the 5 bytes a, b, 0, c, d
    // give "ab".
    return create(std::string(bytes, strnlen(bytes, length)));
}

CCString* CCString::createWithFormat(const char* format, ...) {
    // Created empty first, so a failed formatting still leaves a valid string to return.
    CCString* result = create("");
    va_list ap;
    va_start(ap, format);
    result->initWithFormatAndValist(format, ap);
    va_end(ap);
    return result;
}

bool CCString::initWithFormatAndValist(const char* format, va_list ap) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kMaxStringLen]);
    if (!buffer) {
        return false;
    }
    {
        CLocaleScope cLocale;
        // A result of kMaxStringLen or more means the text was cut, which is accepted; a negative
        // one is an encoding error and yields an empty text, still with true.
        int written = vsnprintf(buffer.get(), kMaxStringLen, format, ap);
        if (written < 0) {
            buffer[0] = '\0';
        }
    }
    m_sString = buffer.get();
    return true;
}

int CCString::intValue() const { return m_sString.empty() ? 0 : ccAtoi(m_sString.c_str()); }

float CCString::floatValue() const { return m_sString.empty() ? 0.f : static_cast<float>(ccAtof(m_sString.c_str())); }

double CCString::doubleValue() const { return m_sString.empty() ? 0.0 : ccAtof(m_sString.c_str()); }

// The comparison is exact, so "0.0", "False" and "no" all count as true.
bool CCString::boolValue() const { return !(m_sString.empty() || m_sString == "0" || m_sString == "false"); }

int CCString::compare(const char* text) const { return strcmp(getCString(), text); }

bool CCString::isEqual(const CCObject* object) {
    // The cast gives null for a null object or another class, so both compare unequal. Unlike
    // compare, the test below also covers bytes after an embedded zero.
    const auto* other = dynamic_cast<const CCString*>(object);
    return other != nullptr && other->m_sString == m_sString;
}

CCObject* CCString::copyWithZone(CCZone* zone) {
    CCAssert(zone == nullptr, "CCString should not be inherited.");
    return new CCString(m_sString);
}

void CCString::acceptVisitor(CCDataVisitor& visitor) { visitor.visit(this); }

} // namespace engine
