// XML property lists over tinyxml2, and the readers' front for both forms.
// Nesting is bounded so a crafted file cannot exhaust the stack.
#include "platform/PlistIO.h"

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "support/Checks.h"
#include "support/Trim.h"

#include <charconv>
#include <cstring>
#include <tinyxml2.h>
#include <type_traits>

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

static_assert(TINYXML2_MAX_ELEMENT_DEPTH == kMaxDepth + 1,
              "kMaxDepth and its comment follow the XML parser's depth limit");

// One XML reading: tooDeep once a container lies deeper than kMaxDepth, or
// the parser refused elements nested deeper than it reads (parserTooDeep);
// either refuses the whole file.
struct XmlRead {
    bool tooDeep = false;
    bool parserTooDeep = false;
};

CCDictionary* readDictionary(const XMLElement* e, int depth, XmlRead& read);
CCArray* readArray(const XMLElement* e, int depth, XmlRead& read);

// A new object (count 1) for a value element inside a container at depth,
// or null for a kind that is dropped (or a container too deep).
CCObject* readValue(const XMLElement* e, int depth, XmlRead& read) {
    const char* name = e->Name();
    const bool dict = std::strcmp(name, "dict") == 0;
    if (dict || std::strcmp(name, "array") == 0) {
        if (depth >= kMaxDepth) {
            read.tooDeep = true;
            return nullptr;
        }
        return dict ? static_cast<CCObject*>(readDictionary(e, depth + 1, read))
                    : static_cast<CCObject*>(readArray(e, depth + 1, read));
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

CCDictionary* readDictionary(const XMLElement* e, int depth, XmlRead& read) {
    auto* dict = new CCDictionary();
    const XMLElement* child = e->FirstChildElement();
    while (child && !read.tooDeep) {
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
            if (CCObject* object = readValue(value, depth, read)) {
                dict->setObject(object, key);
                object->release();
            }
        }
        child = value->NextSiblingElement();
    }
    return dict;
}

CCArray* readArray(const XMLElement* e, int depth, XmlRead& read) {
    auto* array = new CCArray();
    array->init();
    for (const XMLElement* child = e->FirstChildElement(); child && !read.tooDeep;
         child = child->NextSiblingElement()) {
        if (CCObject* object = readValue(child, depth, read)) {
            array->addObject(object);
            object->release();
        }
    }
    return array;
}

std::string tooDeepReason() {
    return "the property list nests arrays and dictionaries more than " + std::to_string(kMaxDepth) +
           " deep; it is not read";
}

// The XML parser's own refusal counts elements, the plist element and the
// values among them, not containers alone.
std::string parserTooDeepReason() {
    return "the property list nests its XML elements more than " + std::to_string(kMaxDepth - 1) +
           " deep (the plist element and values count); it is not read";
}

// The top-level value element: the single child of <plist>, or a bare root.
// The parser's own depth limit is a refusal of the same kind as the
// reader's.
const XMLElement* topValue(tinyxml2::XMLDocument& doc, const char* text, size_t length, XmlRead& read) {
    if (!text) {
        return nullptr;
    }
    const tinyxml2::XMLError parsed = doc.Parse(text, length);
    if (parsed != tinyxml2::XML_SUCCESS) {
        read.tooDeep = read.parserTooDeep = parsed == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED;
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

// Whether an object inside a container at depth is written: a string of
// text XML can hold, or a container that stays within kMaxWrittenDepth (what
// lies deeper would make the file one the readers refuse).
bool writable(CCObject* object, int depth) {
    if (auto* s = dynamic_cast<CCString*>(object)) {
        return validUtf8Text(s->m_sString);
    }
    return (dynamic_cast<CCArray*>(object) || dynamic_cast<CCDictionary*>(object)) && depth < kMaxWrittenDepth;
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
    if (dict) {
        CCAssert(dict->m_eDictType != kCCDictInt, "Should not call this function for integer dictionary");
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(dict, element) {
            if (dict->m_eDictType == kCCDictInt || !writable(element->getObject(), depth) ||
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
    for (unsigned int i = 0; i < array->count(); ++i) {
        CCObject* object = array->objectAtIndex(i);
        if (!object) {
            break;
        }
        if (writable(object, depth)) {
            writeValue(out, object, depth);
        }
    }
    out.CloseElement();
}

// The data's top object in either form, or null; refusal gets the reason of
// a nesting too deep.
template <class Top> Top* topFromData(const char* text, size_t length, const char* element, std::string* refusal) {
    bool tooDeep = false;
    bool parserTooDeep = false;
    Top* result = nullptr;
    if (isBinary(text, length)) {
        CCObject* top = objectFromBinary(text, length, &tooDeep);
        result = dynamic_cast<Top*>(top);
        if (!result) {
            CC_SAFE_RELEASE(top);
        }
    } else {
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        XmlRead read;
        const XMLElement* top = topValue(doc, text, length, read);
        if (top && std::strcmp(top->Name(), element) == 0) {
            if constexpr (std::is_same_v<Top, CCDictionary>) {
                result = readDictionary(top, 1, read);
            } else {
                result = readArray(top, 1, read);
            }
        }
        tooDeep = read.tooDeep;
        parserTooDeep = read.parserTooDeep;
        if (tooDeep) {
            CC_SAFE_RELEASE_NULL(result);
        }
    }
    if (tooDeep && refusal) {
        *refusal = parserTooDeep ? parserTooDeepReason() : tooDeepReason();
    }
    return result;
}

} // namespace

CCDictionary* dictionaryFromData(const char* text, size_t length, std::string* refusal) {
    return topFromData<CCDictionary>(text, length, "dict", refusal);
}

CCArray* arrayFromData(const char* text, size_t length, std::string* refusal) {
    return topFromData<CCArray>(text, length, "array", refusal);
}

std::string xmlDocument(const std::function<void(tinyxml2::XMLPrinter&)>& writeTop) {
    tinyxml2::XMLPrinter out;
    out.PushHeader(false, true);
    out.PushUnknown("DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    out.OpenElement("plist");
    out.PushAttribute("version", "1.0");
    writeTop(out);
    out.CloseElement();
    return std::string(out.CStr(), static_cast<size_t>(out.CStrSize() > 0 ? out.CStrSize() - 1 : 0));
}

std::string xmlFromDictionary(CCDictionary* dict) {
    return xmlDocument([dict](tinyxml2::XMLPrinter& out) { writeDictionary(out, dict, 1); });
}

} // namespace engine::plist
