// CCSAXParser: an event-style XML reader. tinyxml2 builds the document, then
// a walker reports each element's start (with its attributes as alternating
// name and value, then a null), each element's end and each text node to a
// CCSAXDelegator. The tile-map reader is its receiver.
#pragma once

namespace engine {

using CC_XML_CHAR = char;

class CCSAXDelegator {
public:
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class CCSAXParser {
public:
    CCSAXParser();
    ~CCSAXParser();

    // Ignores the encoding name; true.
    bool init(const char* pszEncoding);
    // Reports the text (which need not be zero-terminated) to the delegator.
    // False when the XML library rejects the text: the callbacks for what it
    // built have been made, but the document is not whole.
    bool parse(const char* pXMLData, unsigned int uDataLength);
    // Reads the whole file through the file utilities (mode "rt"); false
    // without any callback when it is missing, unreadable or empty.
    bool parse(const char* pszFile);
    void setDelegator(CCSAXDelegator* pDelegator);

    static void startElement(void* ctx, const CC_XML_CHAR* name, const CC_XML_CHAR** atts);
    static void endElement(void* ctx, const CC_XML_CHAR* name);
    static void textHandler(void* ctx, const CC_XML_CHAR* name, int len);

private:
    CCSAXDelegator* m_pDelegator;
};

} // namespace engine
