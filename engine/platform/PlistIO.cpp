// XML property lists over tinyxml2. Nesting is bounded so a crafted file
// cannot exhaust the stack.
#include "platform/PlistIO.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "support/Checks.h"
#include "support/Trim.h"

#include <charconv>
#include <cstring>
#include <tinyxml2.h>

namespace engine::plist {

namespace {

using tinyxml2::XMLElement;

std::string textOf(const XMLElement* e) {
    const char* t = e->GetText();
    return t ? std::string(t) : std::string();
}

// XML's white space, which a number's text may have around it.
constexpr std::string_view kXmlSpace = " \t\r\n";

std::string integerText(const std::string& raw) {
    std::string t = trimmed(raw, kXmlSpace);
    long long v = 0;
    const char* begin = t.c_str();
    if (!t.empty() && t[0] == '+') {
        ++begin;
    }
    auto [end, ec] = std::from_chars(begin, t.c_str() + t.size(), v);
    if (ec != std::errc() || end != t.c_str() + t.size()) {
        return t;
    }
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    return std::string(buf, res.ptr);
}

std::string realText(const std::string& raw) {
    std::string t = trimmed(raw, kXmlSpace);
    double v = 0;
    auto [end, ec] = std::from_chars(t.c_str(), t.c_str() + t.size(), v);
    if (ec != std::errc() || end != t.c_str() + t.size()) {
        return t;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    return std::string(buf, res.ptr);
}

CCDictionary* readDictionary(const XMLElement* e, int depth);
CCArray* readArray(const XMLElement* e, int depth);

// A new object (count 1) for a value element, or null for a kind that is dropped.
CCObject* readValue(const XMLElement* e, int depth) {
    if (depth > kMaxDepth) {
        return nullptr;
    }
    const char* name = e->Name();
    if (std::strcmp(name, "dict") == 0) {
        return readDictionary(e, depth + 1);
    }
    if (std::strcmp(name, "array") == 0) {
        return readArray(e, depth + 1);
    }
    if (std::strcmp(name, "string") == 0) {
        return new CCString(textOf(e));
    }
    if (std::strcmp(name, "integer") == 0) {
        return new CCString(integerText(textOf(e)));
    }
    if (std::strcmp(name, "real") == 0) {
        return new CCString(realText(textOf(e)));
    }
    if (std::strcmp(name, "true") == 0) {
        return new CCString("1");
    }
    if (std::strcmp(name, "false") == 0) {
        return new CCString("0");
    }
    return nullptr; // date, data and anything unknown
}

CCDictionary* readDictionary(const XMLElement* e, int depth) {
    auto* dict = new CCDictionary();
    const XMLElement* child = e->FirstChildElement();
    while (child) {
        if (std::strcmp(child->Name(), "key") != 0) {
            child = child->NextSiblingElement();
            continue;
        }
        std::string key = textOf(child);
        const XMLElement* value = child->NextSiblingElement();
        if (!value) {
            break;
        }
        // The dictionary refuses empty keys; such an entry is left out.
        if (!key.empty()) {
            if (CCObject* object = readValue(value, depth)) {
                dict->setObject(object, key);
                object->release();
            }
        }
        child = value->NextSiblingElement();
    }
    return dict;
}

CCArray* readArray(const XMLElement* e, int depth) {
    auto* array = new CCArray();
    array->init();
    for (const XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (CCObject* object = readValue(child, depth)) {
            array->addObject(object);
            object->release();
        }
    }
    return array;
}

// The top-level value element: the single child of <plist>, or a bare root.
const XMLElement* topValue(tinyxml2::XMLDocument& doc, const char* text, size_t length) {
    if (!text || doc.Parse(text, length) != tinyxml2::XML_SUCCESS) {
        return nullptr;
    }
    const XMLElement* root = doc.RootElement();
    if (root && std::strcmp(root->Name(), "plist") == 0) {
        root = root->FirstChildElement();
    }
    return root;
}

bool validUtf8Text(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned c = p[i];
        if (c < 0x80) {
            // XML 1.0 has no place for other control characters.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                return false;
            }
            ++i;
            continue;
        }
        size_t len = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (len == 0 || i + len > n) {
            return false;
        }
        unsigned c1 = p[i + 1];
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
            (c == 0xF4 && c1 > 0x8F)) {
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += len;
    }
    return true;
}

void writeDictionary(tinyxml2::XMLPrinter& out, CCDictionary* dict, int depth);
void writeArray(tinyxml2::XMLPrinter& out, CCArray* array, int depth);

// Writes one value; false when the object is of a kind that is not written.
bool writable(CCObject* object) {
    if (auto* s = dynamic_cast<CCString*>(object)) {
        return validUtf8Text(s->m_sString);
    }
    return dynamic_cast<CCArray*>(object) || dynamic_cast<CCDictionary*>(object);
}

void writeValue(tinyxml2::XMLPrinter& out, CCObject* object, int depth) {
    if (auto* s = dynamic_cast<CCString*>(object)) {
        out.OpenElement("string", true);
        out.PushText(s->getCString());
        out.CloseElement(true);
    } else if (auto* a = dynamic_cast<CCArray*>(object)) {
        writeArray(out, a, depth + 1);
    } else if (auto* d = dynamic_cast<CCDictionary*>(object)) {
        writeDictionary(out, d, depth + 1);
    }
}

void writeDictionary(tinyxml2::XMLPrinter& out, CCDictionary* dict, int depth) {
    out.OpenElement("dict");
    if (dict && depth <= kMaxDepth) {
        CCAssert(dict->m_eDictType != kCCDictInt, "Should not call this function for integer dictionary");
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(dict, element) {
            if (dict->m_eDictType == kCCDictInt || !writable(element->getObject()) ||
                !validUtf8Text(element->getStrKey())) {
                continue;
            }
            out.OpenElement("key", true);
            out.PushText(element->getStrKey());
            out.CloseElement(true);
            writeValue(out, element->getObject(), depth);
        }
    }
    out.CloseElement();
}

void writeArray(tinyxml2::XMLPrinter& out, CCArray* array, int depth) {
    out.OpenElement("array");
    if (depth <= kMaxDepth) {
        for (unsigned int i = 0; i < array->count(); ++i) {
            CCObject* object = array->objectAtIndex(i);
            if (!object) {
                break;
            }
            if (writable(object)) {
                writeValue(out, object, depth);
            }
        }
    }
    out.CloseElement();
}

} // namespace

CCDictionary* dictionaryFromData(const char* text, size_t length) {
    if (isBinary(text, length)) {
        CCObject* top = objectFromBinary(text, length);
        if (auto* dict = dynamic_cast<CCDictionary*>(top)) {
            return dict;
        }
        CC_SAFE_RELEASE(top);
        return nullptr;
    }
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    const XMLElement* top = topValue(doc, text, length);
    if (!top || std::strcmp(top->Name(), "dict") != 0) {
        return nullptr;
    }
    return readDictionary(top, 1);
}

CCArray* arrayFromData(const char* text, size_t length) {
    if (isBinary(text, length)) {
        CCObject* top = objectFromBinary(text, length);
        if (auto* array = dynamic_cast<CCArray*>(top)) {
            return array;
        }
        CC_SAFE_RELEASE(top);
        return nullptr;
    }
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    const XMLElement* top = topValue(doc, text, length);
    if (!top || std::strcmp(top->Name(), "array") != 0) {
        return nullptr;
    }
    return readArray(top, 1);
}

std::string xmlFromDictionary(CCDictionary* dict) {
    tinyxml2::XMLPrinter out;
    out.PushHeader(false, true);
    out.PushUnknown("DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    out.OpenElement("plist");
    out.PushAttribute("version", "1.0");
    writeDictionary(out, dict, 1);
    out.CloseElement();
    return std::string(out.CStr(), static_cast<size_t>(out.CStrSize() > 0 ? out.CStrSize() - 1 : 0));
}

} // namespace engine::plist
