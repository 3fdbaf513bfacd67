// The SAX walk over a tinyxml2 document.
#include "platform/CCSAXParser.h"

#include "platform/CCFileUtils.h"
#include "support/Checks.h"

#include <cstring>
#include <tinyxml2.h>
#include <vector>

namespace engine {

namespace {

// Turns a parsed XML document into a stream of callbacks. parse builds the whole tinyxml2 tree
// first, then sends this visitor through it in document order. Each visit goes to a static
// CCSAXParser function with the parser as context, and that function forwards it to the delegator.
// The delegator must therefore be set before parsing and stay alive until parse returns.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    XmlSaxHander() : m_ccsaxParserImp(nullptr) {}

    void setCCSAXParserImp(CCSAXParser* parser) { m_ccsaxParserImp = parser; }

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override {
        std::vector<const char*> attsVector;
        for (const tinyxml2::XMLAttribute* attrib = firstAttribute; attrib; attrib = attrib->Next()) {
            attsVector.push_back(attrib->Name());
            attsVector.push_back(attrib->Value());
        }
        // The null ends the list: x="1" y="2" arrives as x, 1, y, 2, null, and an element without
        // attributes as a lone null. The array dies when this call returns, so a receiver must
        // copy what it keeps.
        attsVector.push_back(nullptr);
        CCSAXParser::startElement(m_ccsaxParserImp, element.Value(), attsVector.data());
        // True lets the walk go on into the children; false would skip them.
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        CCSAXParser::endElement(m_ccsaxParserImp, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLText& text) override {
        const char* value = text.Value();
        CCSAXParser::textHandler(m_ccsaxParserImp, value, static_cast<int>(std::strlen(value)));
        return true;
    }

    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    CCSAXParser* m_ccsaxParserImp;
};

} // namespace

CCSAXParser::CCSAXParser() : m_pDelegator(nullptr) {}

CCSAXParser::~CCSAXParser() {}

bool CCSAXParser::init(const char*) { return true; }

bool CCSAXParser::parse(const char* pXMLData, unsigned int uDataLength) {
    CCAssert(m_pDelegator != nullptr, "CCSAXParser: no delegator");
    if (!pXMLData) {
        return false;
    }
    // The first argument turns on entity translation, so "&amp;" in the text reaches the delegator
    // as "&".
    tinyxml2::XMLDocument tinyDoc(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLError result = tinyDoc.Parse(pXMLData, uDataLength);
    XmlSaxHander printer;
    printer.setCCSAXParserImp(this);
    tinyDoc.Accept(&printer);
    return result == tinyxml2::XML_SUCCESS;
}

bool CCSAXParser::parse(const char* pszFile) {
    unsigned long size = 0;
    unsigned char* buffer = CCFileUtils::sharedFileUtils()->getFileData(pszFile, "rt", &size);
    bool ret = false;
    // The bound keeps the cast to unsigned int from cutting the length where unsigned long is 64
    // bits wide.
    if (buffer && size > 0 && size <= 0xFFFFFFFFul) {
        ret = parse(reinterpret_cast<const char*>(buffer), static_cast<unsigned int>(size));
    }
    delete[] buffer;
    return ret;
}

// ctx is the parser itself, and the delegator receives that same pointer, not one to its own
// object.
void CCSAXParser::startElement(void* ctx, const CC_XML_CHAR* name, const CC_XML_CHAR** atts) {
    static_cast<CCSAXParser*>(ctx)->m_pDelegator->startElement(ctx, name, atts);
}

void CCSAXParser::endElement(void* ctx, const CC_XML_CHAR* name) {
    static_cast<CCSAXParser*>(ctx)->m_pDelegator->endElement(ctx, name);
}

void CCSAXParser::textHandler(void* ctx, const CC_XML_CHAR* name, int len) {
    static_cast<CCSAXParser*>(ctx)->m_pDelegator->textHandler(ctx, name, len);
}

// Stores the pointer without owning it; the destructor does not delete it.
void CCSAXParser::setDelegator(CCSAXDelegator* pDelegator) { m_pDelegator = pDelegator; }

} // namespace engine
