// CCTMXMapInfo: the reader of TMX tile-map documents and the description it
// fills. It is the delegate of the engine's SAX parser: each start tag, end
// tag and run of text of the document (and of the TSX tileset files it
// references, read in place) adds to the map's sizes, its tilesets, its tile
// layers with their decoded GID arrays, its object groups and the properties
// of the map, layers, groups, objects and tiles.
//
// Layer data is base64, optionally gzip or zlib compressed. Data that cannot
// stand for exactly the layer's cells (unsupported encodings or compression,
// text that does not decode or inflate, too few bytes, an inflated length
// other than width x height x 4) makes the document fail after its log line;
// longer uncompressed data keeps its first width x height GIDs. Elements
// that need a record not read yet (a tile before any tileset, an object
// before any group) and properties without a name are logged and skipped.
//
// Two rules follow the map editor's files where the plain reading would
// lose them: a TSX file's image is looked for beside the TSX file first
// (the editor writes it relative to that file, and keeps shared tilesets in
// a folder of their own), then beside the map; and a property without a
// "value" attribute takes the element's text, as the editor writes a value
// that holds a line break.
#pragma once

#include <string>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "platform/CCSAXParser.h"

namespace engine {

class CCArray;
class CCDictionary;
class CCTMXLayerInfo;
class CCTMXObjectGroup;
class CCTMXTilesetInfo;

class CCTMXMapInfo : public CCObject, public CCSAXDelegator {
public:
    CCTMXMapInfo();
    ~CCTMXMapInfo() override;

    // Autoreleased descriptions read from a file or a text; null when reading fails.
    static CCTMXMapInfo* formatWithTMXFile(const char* tmxFile);
    static CCTMXMapInfo* formatWithXML(const char* tmxString, const char* resourcePath);

    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);
    // Parse into the description as it stands (its missing containers are
    // made first); false when the document cannot be read or its layer data
    // is refused.
    bool parseXMLFile(const char* xmlFilename);
    bool parseXMLString(const char* xmlString);

    virtual int getOrientation() { return m_nOrientation; }
    virtual void setOrientation(int orientation) { m_nOrientation = orientation; }
    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual CCArray* getLayers() { return m_pLayers; }
    virtual void setLayers(CCArray* layers);
    virtual CCArray* getTilesets() { return m_pTilesets; }
    virtual void setTilesets(CCArray* tilesets);
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual int getParentElement() { return m_nParentElement; }
    virtual void setParentElement(int element) { m_nParentElement = element; }
    virtual unsigned int getParentGID() { return m_uParentGID; }
    virtual void setParentGID(unsigned int gid) { m_uParentGID = gid; }
    virtual int getLayerAttribs() { return m_nLayerAttribs; }
    virtual void setLayerAttribs(int attribs) { m_nLayerAttribs = attribs; }
    virtual bool getStoringCharacters() { return m_bStoringCharacters; }
    virtual void setStoringCharacters(bool storing) { m_bStoringCharacters = storing; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* text, int len) override;

    // Integer keys (GIDs), one dictionary of string properties each.
    CCDictionary* getTileProperties() { return m_pTileProperties; }
    void setTileProperties(CCDictionary* tileProperties);
    const char* getCurrentString();
    void setCurrentString(const char* currentString);
    const char* getTMXFileName() { return m_sTMXFileName.c_str(); }
    void setTMXFileName(const char* fileName) { m_sTMXFileName = fileName ? fileName : ""; }
    // The map as log lines name it: "map '<full path>'", or "a map given as
    // text".
    std::string mapLabel() const;

private:
    void internalInit(const char* tmxFileName, const char* resourcePath);
    void makeMissingContainers();
    // Logs the reason and marks the document as failed.
    void refuse(const char* reason);
    // The path of a file named in the document: next to the TMX file, or
    // below the resource path (no "/" when that is empty).
    std::string pathBesideDocument(const std::string& source);
    // The path of a tileset's image: beside the TSX file being read when a
    // file is there (and is not the one beside the map), else the path
    // beside the document, with a line when neither place holds a file.
    std::string tilesetImagePath(const std::string& source, const CCTMXTilesetInfo& tileset);
    // Logs that the last layer's data is not read: "<prefix>map ..., layer
    // ...: the layer data is <kind>; only ... is read: save ...".
    void logUnreadLayerData(const char* prefix, const std::string& kind);
    // A property element without a value attribute: its text, gathered
    // until its end tag, becomes the value stored under the name.
    void beginPropertyText(CCDictionary* target, const std::string& name);
    void endPropertyText(bool store);
    void endData();
    // The parser's text an element began with, copied into the current
    // string when more text follows, someone reads it, or its element ends.
    void keepPendingText();

    CCTMXLayerInfo* lastLayer();
    CCTMXTilesetInfo* lastTileset();
    CCTMXObjectGroup* lastObjectGroup();
    CCDictionary* lastObject();

    int m_nOrientation = 0;
    CCSize m_tMapSize;
    CCSize m_tTileSize;
    CCArray* m_pLayers = nullptr;
    CCArray* m_pTilesets = nullptr;
    CCArray* m_pObjectGroups = nullptr;
    int m_nParentElement = 0;
    unsigned int m_uParentGID = 0;
    int m_nLayerAttribs = 0;
    bool m_bStoringCharacters = false;
    CCDictionary* m_pProperties = nullptr;
    std::string m_sTMXFileName;
    std::string m_sResources;
    std::string m_sCurrentString;
    // While a parse of ours runs, the first run of text inside an element
    // stays where the parser holds it (alive until that element's end tag)
    // instead of being copied: a large layer's text is then read once, by
    // the decoder. It stands for the start of the current string.
    const char* m_pPendingText = nullptr;
    size_t m_uPendingLength = 0;
    int m_nParsing = 0;
    // Elements of the parse running that have begun and not ended.
    int m_nOpenElements = 0;
    CCDictionary* m_pTileProperties = nullptr;
    unsigned int m_uCurrentFirstGID = 0;

    // Set when layer data was refused; the parse then reports failure.
    bool m_bFailed = false;
    // TSX files being read inside one another; bounded so a file that
    // references itself cannot recurse without end.
    int m_nTilesetDepth = 0;
    // The full path of the TSX file being read; empty in the map itself.
    std::string m_sTilesetFile;

    // The property whose text is gathered (retained), its name, the text so
    // far and the element's level in the parse (0: none).
    CCDictionary* m_pPropertyTarget = nullptr;
    std::string m_sPropertyName;
    std::string m_sPropertyText;
    int m_nPropertyLevel = 0;
};

} // namespace engine
