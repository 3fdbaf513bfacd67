// Fuzz target: the property-list readers and the SAX walk over the same text,
// and writing back whatever was read, which must read again.
#include "FuzzSupport.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "platform/CCSAXParser.h"
#include "platform/PlistIO.h"

using namespace engine;

namespace {

class NullDelegator : public CCSAXDelegator {
public:
    void startElement(void*, const char* name, const char** atts) override {
        for (const char** a = atts; *a; ++a) {
            count += (*a)[0];
        }
        count += name[0];
    }
    void endElement(void*, const char* name) override { count += name[0]; }
    void textHandler(void*, const char* s, int len) override {
        if (len > 0) {
            count += s[len - 1];
        }
    }
    unsigned count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    const char* text = reinterpret_cast<const char*>(data);
    // Either form refuses a nesting past the one bound, with a reason, and
    // never gives a tree with one.
    std::string refusal;
    if (CCDictionary* dict = plist::dictionaryFromData(text, size, &refusal)) {
        fuzz::require(refusal.empty());
        // What the writer makes of what was read stays within the bound, so
        // it reads back.
        std::string again = plist::xmlFromDictionary(dict);
        std::string againRefused;
        CCDictionary* back = plist::dictionaryFromData(again.data(), again.size(), &againRefused);
        fuzz::require(back != nullptr && againRefused.empty());
        back->release();
        dict->release();
    }
    refusal.clear();
    if (CCArray* array = plist::arrayFromData(text, size, &refusal)) {
        fuzz::require(refusal.empty());
        array->release();
    }
    CCSAXParser parser;
    NullDelegator delegator;
    parser.setDelegator(&delegator);
    parser.parse(text, static_cast<unsigned int>(size));
    return 0;
}
