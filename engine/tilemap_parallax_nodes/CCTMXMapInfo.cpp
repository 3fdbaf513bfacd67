// The TMX reader: SAX callbacks, path rules and layer data decoding.
#include "tilemap_parallax_nodes/CCTMXMapInfo.h"

#include "SceneRegistration.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/zip_support/ZipUtils.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/Numbers.h"
#include "support/Settings.h"
#include "support/base64.h"
#include "tilemap_parallax_nodes/CCTMXLayerInfo.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXTileFlags.h"
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

namespace engine {

namespace {

// Layers above this many cells are refused before anything is allocated.
const IntSetting kMaxLayerCells("tmx.max_layer_cells", 16777216, 0, INT32_MAX);
// TSX files read inside TSX files.
constexpr int kMaxTilesetDepth = 4;

// An element's attributes: the first value of a name, or the empty text.
class Attributes {
public:
    // Borrows the parser's array and copies nothing, so it must not outlive the startElement call
    // it is made in.
    explicit Attributes(const char** atts) : m_atts(atts) {}
    const char* operator[](const char* name) const {
        const char* const* value = find(name);
        return value && *value ? *value : "";
    }
    bool has(const char* name) const { return find(name) != nullptr; }

private:
    // The place of the first value of a name, or null when it is absent.
    const char* const* find(const char* name) const {
        // Names and values alternate and a null name ends the list, hence the step of two; a null
        // array counts as empty.
        for (const char** a = m_atts; a && a[0]; a += 2) {
            if (std::strcmp(a[0], name) == 0) {
                return a + 1;
            }
        }
        return nullptr;
    }

    const char** m_atts;
};

float attributeFloat(const Attributes& atts, const char* name) { return static_cast<float>(ccAtof(atts[name])); }

// Sums the device computed in int, wrapping instead of overflowing.
int wrappingSum(int a, int b) { return static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b)); }

CCString* formatInt(int value) { return CCString::createWithFormat("%d", value); }

// A string-keyed store: refused (false) for a dictionary a script made with
// integer keys, which the dictionary would stop the program for.
bool storeString(CCDictionary* dictionary, CCObject* value, const std::string& key) {
    // A null dictionary or an empty key is refused too, so callers can pass a target they failed
    // to find and test only the result.
    if (dictionary == nullptr || key.empty() || dictionary->m_eDictType == kCCDictInt) {
        return false;
    }
    dictionary->setObject(value, key);
    return true;
}

// The last record of an array, borrowed. Null when the array is null or empty, or when its last
// object is of another class.
template <class T> T* lastOf(CCArray* array) {
    if (array == nullptr || array->count() == 0) {
        return nullptr;
    }
    return dynamic_cast<T*>(array->lastObject());
}

} // namespace

CCTMXMapInfo::CCTMXMapInfo() = default;

CCTMXMapInfo::~CCTMXMapInfo() {
    CC_SAFE_RELEASE(m_pTilesets);
    CC_SAFE_RELEASE(m_pLayers);
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
    // Still held only if a parse stopped inside a property element, before endPropertyText ran.
    CC_SAFE_RELEASE(m_pPropertyTarget);
}

CCTMXMapInfo* CCTMXMapInfo::formatWithTMXFile(const char* tmxFile) {
    return createInitialised<CCTMXMapInfo>([&](CCTMXMapInfo* info) { return info->initWithTMXFile(tmxFile); });
}

CCTMXMapInfo* CCTMXMapInfo::formatWithXML(const char* tmxString, const char* resourcePath) {
    return createInitialised<CCTMXMapInfo>(
        [&](CCTMXMapInfo* info) { return info->initWithXML(tmxString, resourcePath); });
}

// internalInit resolves the name into m_sTMXFileName; the parse reads from there, and
// pathBesideDocument later takes the map's directory from it.
bool CCTMXMapInfo::initWithTMXFile(const char* tmxFile) {
    internalInit(tmxFile, nullptr);
    return parseXMLFile(m_sTMXFileName.c_str());
}

bool CCTMXMapInfo::initWithXML(const char* tmxString, const char* resourcePath) {
    // With no file name m_sTMXFileName is not set here, so on a new object relative paths are
    // built from m_sResources.
    internalInit(nullptr, resourcePath);
    return parseXMLString(tmxString);
}

// Puts the reader in its starting state: fresh containers, no text held, no parent element, no
// failure. A null argument leaves the matching path member as it was.
void CCTMXMapInfo::internalInit(const char* tmxFileName, const char* resourcePath) {
    setTilesets(CCArray::create());
    setLayers(CCArray::create());
    if (tmxFileName != nullptr) {
        m_sTMXFileName = CCFileUtils::sharedFileUtils()->fullPathForFilename(tmxFileName);
    }
    if (resourcePath != nullptr) {
        m_sResources = resourcePath;
    }
    setObjectGroups(CCArray::createWithCapacity(4));
    setProperties(CCDictionary::create());
    setTileProperties(CCDictionary::create());
    m_sCurrentString.clear();
    m_pPendingText = nullptr;
    m_uPendingLength = 0;
    m_bStoringCharacters = false;
    m_nLayerAttribs = TMXLayerAttribNone;
    m_nParentElement = TMXParentNone;
    // Zero means that no first GID is waiting to be handed to a tileset read from a TSX file.
    m_uCurrentFirstGID = 0;
    m_bFailed = false;
    endPropertyText(false);
}

// The callbacks use the tileset, layer and tile property containers without a null check, so both
// parse methods call this first. Containers already there keep their contents: a TSX file parsed
// in the middle of a map adds to the map's own arrays.
void CCTMXMapInfo::makeMissingContainers() {
    if (m_pTilesets == nullptr) {
        setTilesets(CCArray::create());
    }
    if (m_pLayers == nullptr) {
        setLayers(CCArray::create());
    }
    if (m_pObjectGroups == nullptr) {
        setObjectGroups(CCArray::createWithCapacity(4));
    }
    if (m_pProperties == nullptr) {
        setProperties(CCDictionary::create());
    }
    if (m_pTileProperties == nullptr) {
        setTileProperties(CCDictionary::create());
    }
}

bool CCTMXMapInfo::parseXMLString(const char* xmlString) {
    if (xmlString == nullptr || *xmlString == '\0') {
        return false;
    }
    makeMissingContainers();
    CCSAXParser parser;
    if (!parser.init("UTF-8")) {
        return false;
    }
    // From here parse() drives startElement, textHandler and endElement on this object.
    parser.setDelegator(this);
    // The parser drops its document before it returns: text kept where it
    // lies is copied by the end tag of the element holding it.
    const int openElements = m_nOpenElements;
    // Each document counts its depth from zero. A TSX file is parsed inside the map's tileset
    // start tag, so the map's count is put aside here and put back after the parse.
    m_nOpenElements = 0;
    // Above zero, textHandler may keep a pointer into the parser's memory instead of copying. It
    // is a count and not a flag because parses nest.
    ++m_nParsing;
    bool parsed = parser.parse(xmlString, static_cast<unsigned int>(std::strlen(xmlString)));
    --m_nParsing;
    m_nOpenElements = openElements;
    CCAssertFatal(m_pPendingText == nullptr || m_nParsing > 0, "TMX: text left where the parser held it");
    // A well-formed document still fails if a callback refused its content. m_bFailed is only
    // reset by internalInit, so it also carries a refusal from a nested file out to the map.
    return parsed && !m_bFailed;
}

bool CCTMXMapInfo::parseXMLFile(const char* xmlFilename) {
    makeMissingContainers();
    CCSAXParser parser;
    if (!parser.init("UTF-8")) {
        return false;
    }
    parser.setDelegator(this);
    // A null name becomes the empty one, as std::string cannot be built from null.
    std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(xmlFilename ? xmlFilename : "");
    // The parser drops its document before it returns: text kept where it
    // lies is copied by the end tag of the element holding it.
    const int openElements = m_nOpenElements;
    m_nOpenElements = 0;
    ++m_nParsing;
    bool parsed = parser.parse(path.c_str());
    --m_nParsing;
    m_nOpenElements = openElements;
    CCAssertFatal(m_pPendingText == nullptr || m_nParsing > 0, "TMX: text left where the parser held it");
    return parsed && !m_bFailed;
}

const char* CCTMXMapInfo::getCurrentString() {
    // The text may still lie in the parser's memory; it is copied so that the returned pointer
    // refers to this object's own string.
    keepPendingText();
    return m_sCurrentString.c_str();
}

void CCTMXMapInfo::setCurrentString(const char* currentString) {
    // Pending text is dropped and not copied: the new string replaces it, and a later
    // keepPendingText would otherwise put it in front.
    m_pPendingText = nullptr;
    m_uPendingLength = 0;
    m_sCurrentString = currentString ? currentString : "";
}

void CCTMXMapInfo::keepPendingText() {
    if (m_pPendingText != nullptr) {
        // Pending text is only taken while the current string is empty, so it comes before
        // anything else there and goes in at the front.
        m_sCurrentString.insert(0, m_pPendingText, m_uPendingLength);
        m_pPendingText = nullptr;
        m_uPendingLength = 0;
    }
}

void CCTMXMapInfo::setLayers(CCArray* layers) {
    // Retain comes before release in all these setters: setting the object already held would
    // otherwise free it when this was its last reference.
    CC_SAFE_RETAIN(layers);
    CC_SAFE_RELEASE(m_pLayers);
    m_pLayers = layers;
}

void CCTMXMapInfo::setTilesets(CCArray* tilesets) {
    CC_SAFE_RETAIN(tilesets);
    CC_SAFE_RELEASE(m_pTilesets);
    m_pTilesets = tilesets;
}

void CCTMXMapInfo::setObjectGroups(CCArray* groups) {
    CC_SAFE_RETAIN(groups);
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = groups;
}

void CCTMXMapInfo::setProperties(CCDictionary* properties) {
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

void CCTMXMapInfo::setTileProperties(CCDictionary* tileProperties) {
    CC_SAFE_RETAIN(tileProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = tileProperties;
}

// Marks the document as failed but does not stop the parser. The remaining callbacks still run,
// endData then drops layer text without decoding it, and the parse method returns false at the
// end.
void CCTMXMapInfo::refuse(const char* reason) {
    CCLog("%s", reason);
    m_bFailed = true;
}

// Places a relative path next to the map: with the map at "maps/a/level.tmx", "tiles.png" becomes
// "maps/a/tiles.png". m_sTMXFileName does not change while a TSX file is read, so the result is
// relative to the map even then. Without a slash in the map's name, m_sResources is the directory,
// if it is set.
std::string CCTMXMapInfo::pathBesideDocument(const std::string& source) {
    size_t slash = m_sTMXFileName.find_last_of('/');
    if (slash != std::string::npos) {
        return m_sTMXFileName.substr(0, slash + 1) + source;
    }
    return m_sResources.empty() ? source : m_sResources + "/" + source;
}

// Chooses between two places for a tileset's image. For the map "maps/level.tmx", the tileset
// "sets/ground.tsx" and the image "ground.png", "sets/ground.png" is returned if it exists,
// otherwise "maps/ground.png". For a tileset written in the map itself m_sTilesetFile is empty and
// only the place beside the map counts.
std::string CCTMXMapInfo::tilesetImagePath(const std::string& source, const CCTMXTilesetInfo& tileset) {
    const std::string besideMap = pathBesideDocument(source);
    const size_t slash = m_sTilesetFile.find_last_of('/');
    if (m_sTilesetFile.empty() || source.empty() || slash == std::string::npos) {
        return besideMap;
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    // Normalised by text alone, so "maps/../sets/a.png" compares equal to "sets/a.png"; the disk
    // is not asked.
    const std::string besideTileset =
        std::filesystem::path(m_sTilesetFile.substr(0, slash + 1) + source).lexically_normal().string();
    const std::string mapPlace = files->fullPathForFilename(besideMap.c_str());
    // A TSX file beside the map names the same file either way: the path
    // stays the one it always was, and the image's own line says the rest.
    const bool samePlace = std::filesystem::path(mapPlace).lexically_normal().string() == besideTileset;
    if (files->isFileExist(besideTileset)) {
        return samePlace ? besideMap : besideTileset;
    }
    // Only a log line: the path beside the map is returned even when no file is there, and the
    // parse does not fail.
    if (!samePlace && !files->isFileExist(mapPlace)) {
        CCLog("TMX: tileset '%s' (%s): its image '%s' is neither beside the tileset (%s) nor beside the map (%s)",
              tileset.m_sName.c_str(), m_sTilesetFile.c_str(), source.c_str(), besideTileset.c_str(), mapPlace.c_str());
    }
    return besideMap;
}

std::string CCTMXMapInfo::mapLabel() const {
    return m_sTMXFileName.empty() ? std::string("a map given as text") : "map '" + m_sTMXFileName + "'";
}

// Logs only. The caller must mark the failure itself, through refuse or m_bFailed.
void CCTMXMapInfo::logUnreadLayerData(const char* prefix, const std::string& kind) {
    CCTMXLayerInfo* layer = lastLayer();
    CCLog("%s%s, layer '%s': the layer data is %s; only Base64 layer data (plain, gzip or zlib) is read: save the "
          "map with the layer format Base64 (uncompressed, gzip or zlib compressed)",
          prefix, mapLabel().c_str(), layer ? layer->m_sName.c_str() : "", kind.c_str());
}

// Starts collecting the text of a property element that has no value attribute. The target is
// retained, so it stays alive until the end tag even if its owner lets go of it. The depth noted
// here lets textHandler and endElement recognise this very element.
void CCTMXMapInfo::beginPropertyText(CCDictionary* target, const std::string& name) {
    endPropertyText(false);
    CC_SAFE_RETAIN(target);
    m_pPropertyTarget = target;
    m_sPropertyName = name;
    m_nPropertyLevel = m_nOpenElements;
}

// Ends the collecting, with or without storing. Empty text is not stored, which leaves the empty
// string startElement has already put under the name.
void CCTMXMapInfo::endPropertyText(bool store) {
    if (store && !m_sPropertyText.empty()) {
        storeString(m_pPropertyTarget, CCString::create(m_sPropertyText), m_sPropertyName);
    }
    CC_SAFE_RELEASE_NULL(m_pPropertyTarget);
    m_sPropertyName.clear();
    m_sPropertyText.clear();
    // Depth zero means that no property is open, since an open element has depth one or more.
    m_nPropertyLevel = 0;
}

// Records a script may have replaced with other objects are looked up by class.
CCTMXLayerInfo* CCTMXMapInfo::lastLayer() { return lastOf<CCTMXLayerInfo>(m_pLayers); }
// Tilesets from TSX files go into the same array, so the tile and image elements of such a file
// find their own tileset here.
CCTMXTilesetInfo* CCTMXMapInfo::lastTileset() { return lastOf<CCTMXTilesetInfo>(m_pTilesets); }
CCTMXObjectGroup* CCTMXMapInfo::lastObjectGroup() { return lastOf<CCTMXObjectGroup>(m_pObjectGroups); }
// Looks only in the last group: an empty last group gives null even if an earlier group has
// objects.
CCDictionary* CCTMXMapInfo::lastObject() {
    CCTMXObjectGroup* group = lastObjectGroup();
    return group ? lastOf<CCDictionary>(group->getObjects()) : nullptr;
}

// Each element that makes a record appends it to its container, and child elements then find their
// record as the last one there. m_nParentElement says which kind of record a property belongs to.
// Because of this, the order of elements in the document matters.
void CCTMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** attsArray) {
    // Counted before any of the early returns below, since endElement takes one off for each end
    // tag.
    ++m_nOpenElements;
    if (m_nPropertyLevel > 0) {
        // A property holding elements (a class of properties) has no text
        // value: it keeps the empty one.
        endPropertyText(false);
    }
    Attributes atts(attsArray);
    std::string element = name ? name : "";

    if (element == "map") {
        std::string version = atts["version"];
        // Only logged; the map is read on whatever its version.
        if (version != "1.0") {
            CCLog("engine: TMXFormat: Unsupported TMX version: %s", version.c_str());
        }
        std::string orientation = atts["orientation"];
        if (orientation == "orthogonal") {
            m_nOrientation = TMXOrientationOrthogonal;
        } else if (orientation == "isometric") {
            m_nOrientation = TMXOrientationIsometric;
        } else if (orientation == "hexagonal") {
            m_nOrientation = TMXOrientationHexagonal;
        } else {
            // An unknown orientation is not a failure: m_nOrientation keeps the value it had,
            // which is what the line prints.
            CCLog("engine: TMXFomat: Unsupported orientation: %d", m_nOrientation);
        }
        m_tMapSize = CCSize(attributeFloat(atts, "width"), attributeFloat(atts, "height"));
        // Needed before the groups and objects that follow: their positions are worked out from
        // the map and tile sizes.
        m_tTileSize = CCSize(attributeFloat(atts, "tilewidth"), attributeFloat(atts, "tileheight"));
        m_nParentElement = TMXParentMap;
    } else if (element == "tileset") {
        std::string source = atts["source"];
        if (!source.empty()) {
            // Bounds the recursion through parseXMLFile, also for a TSX file that names itself.
            // Depths 0 to 3 may open a file, so a chain of four is read and the fifth is skipped.
            if (m_nTilesetDepth >= kMaxTilesetDepth) {
                CCLog("TMX: tileset file '%s' nested too deep; skipped", source.c_str());
                return;
            }
            std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(pathBesideDocument(source).c_str());
            // The first GID stands in the element that names the file, so it is kept here for the
            // tileset element inside that file to pick up.
            m_uCurrentFirstGID = static_cast<unsigned int>(ccAtoi(atts["firstgid"]));
            // Put back after the nested parse, so that images of the outer document are again
            // looked for beside the outer file.
            const std::string outerTileset = m_sTilesetFile;
            m_sTilesetFile = path;
            ++m_nTilesetDepth;
            // Re-enters this object: the nested document's callbacks fill the same containers and
            // share m_bFailed.
            parseXMLFile(path.c_str());
            --m_nTilesetDepth;
            m_sTilesetFile = outerTileset;
        } else {
            auto* tileset = new CCTMXTilesetInfo();
            tileset->m_sName = atts["name"];
            // Non-zero means this tileset comes from a TSX file: with firstgid 101 in the map it
            // gets 101, whatever its own attribute says. The value is then cleared, so that the
            // next tileset reads its own.
            if (m_uCurrentFirstGID == 0) {
                tileset->m_uFirstGid = static_cast<unsigned int>(ccAtoi(atts["firstgid"]));
            } else {
                tileset->m_uFirstGid = m_uCurrentFirstGID;
                m_uCurrentFirstGID = 0;
            }
            tileset->m_uSpacing = static_cast<unsigned int>(ccAtoi(atts["spacing"]));
            tileset->m_uMargin = static_cast<unsigned int>(ccAtoi(atts["margin"]));
            tileset->m_tTileSize = CCSize(attributeFloat(atts, "tilewidth"), attributeFloat(atts, "tileheight"));
            m_pTilesets->addObject(tileset);
            // The array holds its own reference, so the one from new is given up.
            tileset->release();
        }
    } else if (element == "tile") {
        CCTMXTilesetInfo* tileset = lastTileset();
        if (tileset == nullptr) {
            CCLog("TMX: tile element outside a tileset; skipped");
            return;
        }
        // Tile ids count from zero within their tileset: first GID 101 and id 5 give GID 106.
        m_uParentGID = tileset->m_uFirstGid + static_cast<unsigned int>(ccAtoi(atts["id"]));
        // A dictionary used with string keys cannot take integer ones. The tile then gets no
        // dictionary, and its properties are logged as having no place.
        if (m_pTileProperties->m_eDictType != kCCDictStr) {
            auto* properties = new CCDictionary();
            m_pTileProperties->setObject(properties, static_cast<int>(m_uParentGID));
            properties->release();
        }
        m_nParentElement = TMXParentTile;
    } else if (element == "layer") {
        auto* layer = new CCTMXLayerInfo();
        layer->m_sName = atts["name"];
        layer->m_tLayerSize = CCSize(attributeFloat(atts, "width"), attributeFloat(atts, "height"));
        // Only the exact text "0" hides a layer; an absent attribute leaves it visible.
        layer->m_bVisible = std::strcmp(atts["visible"], "0") != 0;
        const char* opacity = atts["opacity"];
        // Checked apart from the number, since an absent opacity means opaque and not zero.
        if (*opacity == '\0') {
            layer->m_cOpacity = 255;
        } else {
            double scaled = ccAtof(opacity) * 255.0;
            // Truncated toward zero, low 8 bits kept; NaN and values beyond
            // any integer count as 0 instead of an undefined conversion.
            int64_t whole = std::isfinite(scaled) && std::fabs(scaled) < 9.2e18 ? static_cast<int64_t>(scaled) : 0;
            // 0.5 gives 127.5, kept as 127. Out of range values wrap and are not clamped: 1.5
            // gives 382, of which the low 8 bits are 126.
            layer->m_cOpacity = static_cast<unsigned char>(static_cast<uint64_t>(whole) & 0xFF);
        }
        layer->m_tOffset = CCPoint(attributeFloat(atts, "x"), attributeFloat(atts, "y"));
        m_pLayers->addObject(layer);
        // The pointer stays good after this, as the array keeps the layer alive; the size check
        // below still uses it.
        layer->release();
        m_nParentElement = TMXParentLayer;

        const CCSize& size = layer->m_tLayerSize;
        int64_t maxCells = kMaxLayerCells.value();
        double cells = static_cast<double>(size.width) * static_cast<double>(size.height);
        // Written as negations so that NaN is refused as well. At the default limit a layer of
        // 4096 x 4096 is just accepted, as it has exactly 16777216 cells.
        if (!(size.width >= 0 && size.height >= 0) || !(cells <= static_cast<double>(maxCells))) {
            CCLog("TMX: layer '%s' of %g x %g tiles is beyond %lld cells", layer->m_sName.c_str(),
                  static_cast<double>(size.width), static_cast<double>(size.height), static_cast<long long>(maxCells));
            // The layer stays in the array, but endData sees the flag and returns before it
            // allocates anything for it.
            m_bFailed = true;
        }
    } else if (element == "objectgroup") {
        auto* group = new CCTMXObjectGroup();
        group->setGroupName(atts["name"]);
        // Given in tiles and stored in pixels: x 2 with tiles 32 wide gives 64.
        CCPoint offset(attributeFloat(atts, "x") * m_tTileSize.width, attributeFloat(atts, "y") * m_tTileSize.height);
        group->setPositionOffset(offset);
        m_pObjectGroups->addObject(group);
        group->release();
        m_nParentElement = TMXParentObjectGroup;
    } else if (element == "image") {
        CCTMXTilesetInfo* tileset = lastTileset();
        if (tileset == nullptr) {
            CCLog("TMX: image element outside a tileset; skipped");
            return;
        }
        // A later image element of the same tileset replaces the path.
        tileset->m_sSourceImage = tilesetImagePath(atts["source"], *tileset);
    } else if (element == "data") {
        std::string encoding = atts["encoding"];
        std::string compression = atts["compression"];
        // Returns before character storing is switched on, so the text of this element is ignored.
        if (lastLayer() == nullptr) {
            CCLog("TMX: data element outside a layer; skipped");
            return;
        }
        if (encoding == "base64") {
            m_nLayerAttribs |= TMXLayerAttribBase64;
            // The text now gathers in textHandler until the end tag, where endData decodes it and
            // switches this off.
            m_bStoringCharacters = true;
            if (compression == "gzip") {
                m_nLayerAttribs |= TMXLayerAttribGzip;
            } else if (compression == "zlib") {
                m_nLayerAttribs |= TMXLayerAttribZlib;
            } else if (!compression.empty()) {
                // The line begins as it always has, then says which map,
                // layer and method, and what is read instead.
                logUnreadLayerData("TMX: unsupported compression method: ", "compressed with '" + compression + "'");
                // The text is still gathered, but endData drops it because of this flag.
                m_bFailed = true;
            }
        } else {
            // Comma-separated or XML tiles; also after a base64 layer, whose
            // bit would make this end tag decode an empty text.
            refuse("TMX tile map: Only base64 and/or gzip/zlib maps are supported");
            // The line above names no map, and map editors save CSV by default.
            const std::string kind = encoding == "csv"  ? "CSV"
                                     : encoding.empty() ? "XML tiles"
                                                        : "encoded as '" + encoding + "'";
            logUnreadLayerData("TMX: ", kind);
        }
    } else if (element == "object") {
        CCTMXObjectGroup* group = lastObjectGroup();
        if (group == nullptr) {
            CCLog("TMX: object element outside an object group; skipped");
            return;
        }
        if (group->getObjects() == nullptr) {
            group->setObjects(CCArray::create());
        }
        auto* object = new CCDictionary();
        // An absent attribute is stored as an empty string, so these keys exist in each object.
        for (const char* key : {"name", "type", "width", "height", "gid"}) {
            object->setObject(CCString::create(atts[key]), key);
        }
        const CCPoint& offset = group->getPositionOffset();
        int x = wrappingSum(ccAtoi(atts["x"]), ccSaturatingInt(offset.x));
        object->setObject(formatInt(x), "x");
        int y1 = wrappingSum(ccAtoi(atts["y"]), ccSaturatingInt(offset.y));
        int mapHeight = ccSaturatingInt(m_tMapSize.height * m_tTileSize.height);
        // The file measures y down from the top to the object's upper edge; the stored y goes up
        // from the bottom to its lower edge. A map of 10 tiles of 32 is 320 high, so an object at
        // y 64 with height 32 gets 320 - 64 - 32 = 224.
        int y = wrappingSum(wrappingSum(mapHeight, -y1), -ccAtoi(atts["height"]));
        object->setObject(formatInt(y), "y");
        group->getObjects()->addObject(object);
        object->release();
        m_nParentElement = TMXParentObject;
    } else if (element == "property") {
        std::string propertyName = atts["name"];
        std::string value = atts["value"];
        // Tells value="" from no value at all: only in the second case is the element's text taken
        // as the value.
        const bool hasValue = atts.has("value");
        if (propertyName.empty()) {
            CCLog("TMX: property without a name; skipped");
            return;
        }
        CCDictionary* target = nullptr;
        switch (m_nParentElement) {
        case TMXParentNone:
            CCLog("TMX tile map: Parent element is unsupported. Cannot add property named '%s' with value '%s'",
                  propertyName.c_str(), value.c_str());
            return;
        case TMXParentMap: target = m_pProperties; break;
        case TMXParentLayer:
            // Cases without a record leave the target null, which storeString refuses below.
            if (CCTMXLayerInfo* layer = lastLayer()) {
                if (layer->getProperties() == nullptr) {
                    layer->setProperties(CCDictionary::create());
                }
                target = layer->getProperties();
            }
            break;
        case TMXParentObjectGroup:
            if (CCTMXObjectGroup* group = lastObjectGroup()) {
                if (group->getProperties() == nullptr) {
                    group->setProperties(CCDictionary::create());
                }
                target = group->getProperties();
            }
            break;
        case TMXParentObject: target = lastObject(); break;
        case TMXParentTile:
            if (m_pTileProperties->m_eDictType != kCCDictStr) {
                // The integer key matches the one the tile element stored its dictionary under;
                // m_uParentGID still holds that tile's GID.
                target = dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey(static_cast<int>(m_uParentGID)));
            }
            break;
        default: break;
        }
        if (!storeString(target, CCString::create(value), propertyName)) {
            CCLog("TMX: no place for the property '%s'; skipped", propertyName.c_str());
        } else if (!hasValue) {
            // The empty value is already stored at this point, so the key exists even if the
            // element turns out to hold no text.
            beginPropertyText(target, propertyName);
        }
    } else if (element == "polygon") {
        CCDictionary* object = lastObject();
        CCTMXObjectGroup* group = lastObjectGroup();
        if (object == nullptr) {
            CCLog("TMX: polygon element outside an object; skipped");
            return;
        }
        // No null check is needed for the group: lastObject found the object through that same
        // group.
        const CCPoint& offset = group->getPositionOffset();
        int offsetX = ccSaturatingInt(offset.x);
        int offsetY = ccSaturatingInt(offset.y);
        auto* points = CCArray::create();
        std::string text = atts["points"];
        size_t start = 0;
        // Pieces are split at single spaces. With an offset of (10, 0), "0,0 32,16" gives the
        // points (10, 0) and (42, 16). The y values are not turned over as the object's own y is.
        while (true) {
            size_t space = text.find(' ', start);
            std::string piece = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
            // Added even for an empty piece, so two spaces in a row, or an empty attribute, give a
            // point without x and y.
            auto* point = new CCDictionary();
            if (!piece.empty()) {
                size_t comma = piece.find(',');
                std::string xPart = piece.substr(0, comma);
                point->setObject(formatInt(wrappingSum(ccAtoi(xPart.c_str()), offsetX)), "x");
                // A piece with nothing after its comma, or with no comma, gives a point with x
                // only.
                if (comma != std::string::npos && comma + 1 < piece.size()) {
                    // Ends at a second comma if there is one; otherwise the count is larger than
                    // what remains and substr takes the rest.
                    std::string yPart = piece.substr(comma + 1, piece.find(',', comma + 1) - (comma + 1));
                    point->setObject(formatInt(wrappingSum(ccAtoi(yPart.c_str()), offsetY)), "y");
                }
            }
            points->addObject(point);
            point->release();
            if (space == std::string::npos) {
                break;
            }
            start = space + 1;
        }
        object->setObject(points, "points");
    }
    // "polyline" and every other element: nothing is stored.
}

void CCTMXMapInfo::endElement(void* /*ctx*/, const char* name) {
    // Compared before the count goes down: at its own end tag an element still has the depth
    // beginPropertyText noted.
    if (m_nPropertyLevel > 0 && m_nOpenElements == m_nPropertyLevel) {
        endPropertyText(true);
    }
    --m_nOpenElements;
    std::string element = name ? name : "";
    if (element == "data" && (m_nLayerAttribs & TMXLayerAttribBase64)) {
        // Returns without keepPendingText: endData reads the text where the parser holds it, which
        // saves copying a large layer.
        endData();
        return;
    }
    // The text of the element ending goes with its document.
    keepPendingText();
    // There is no stack of parents: the end tag sets none and does not go back to the enclosing
    // element. After an object closes, its group is no longer the parent.
    if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        m_nParentElement = TMXParentNone;
    }
}

// Turns the gathered text into the last layer's GID array: Base64 decoding, inflating if the layer
// is compressed, then a size check. On each failure the buffer at hand is freed and the parse
// marked as failed; on success the layer takes the buffer over.
void CCTMXMapInfo::endData() {
    m_bStoringCharacters = false;
    // The text is dropped whatever becomes of it, so a later layer never
    // starts from it.
    std::string text;
    text.swap(m_sCurrentString);
    const char* textData = text.data();
    size_t textSize = text.size();
    if (m_pPendingText != nullptr) {
        // Nothing followed the parser's text: it is the whole current string.
        textData = m_pPendingText;
        textSize = m_uPendingLength;
        m_pPendingText = nullptr;
        m_uPendingLength = 0;
    }
    CCTMXLayerInfo* layer = lastLayer();
    if (m_bFailed || layer == nullptr) {
        return;
    }
    // Layers over the cell limit have set m_bFailed and do not get here.
    uint64_t cells = CCTMXLayerInfo::cellCount(layer->m_tLayerSize);
    // Four bytes for each GID: a 10 x 10 layer needs 400.
    uint64_t expected = cells * 4;

    unsigned int textLength = static_cast<unsigned int>(textSize);
    // Four characters decode to three bytes. The 4 extra bytes leave room for an incomplete last
    // group and keep the size above zero for empty text.
    auto* decoded = static_cast<unsigned char*>(std::malloc(textLength / 4 * 3 + 4));
    unsigned int decodedLength = 0;
    if (decoded == nullptr ||
        _base64Decode(reinterpret_cast<const unsigned char*>(textData), textLength, decoded, &decodedLength) != 0) {
        // The pointer may be null here, which free accepts.
        std::free(decoded);
        refuse("engine: TiledMap: decode data error");
        return;
    }

    unsigned char* gids = decoded;
    uint64_t length = decodedLength;
    if (m_nLayerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
        unsigned char* inflated = nullptr;
        unsigned int inflatedLength =
            ZipUtils::ccInflateMemoryWithHint(decoded, decodedLength, &inflated, static_cast<unsigned int>(expected));
        // Freed before the result is looked at, so the failure paths below have only the inflated
        // buffer to deal with.
        std::free(decoded);
        if (inflated == nullptr) {
            refuse("engine: TiledMap: inflate data error");
            return;
        }
        // Inflated data must match the layer's size exactly; only uncompressed data may be longer
        // than needed.
        if (inflatedLength != expected) {
            std::free(inflated);
            CCLog("TiledMap: layer '%s' inflates to %u bytes instead of %llu", layer->m_sName.c_str(), inflatedLength,
                  static_cast<unsigned long long>(expected));
            m_bFailed = true;
            return;
        }
        gids = inflated;
        length = inflatedLength;
    }
    // Readers of the array rely on one GID for each cell, so a short one is not handed to the
    // layer.
    if (length < expected) {
        std::free(gids);
        CCLog("TiledMap: layer '%s' holds %llu bytes of data, fewer than its %llu", layer->m_sName.c_str(),
              static_cast<unsigned long long>(length), static_cast<unsigned long long>(expected));
        m_bFailed = true;
        return;
    }
    // Longer data keeps its first width x height GIDs. A second data element
    // of the same layer replaces the first.
    if (layer->m_bOwnTiles && layer->m_pTiles) {
        std::free(layer->m_pTiles);
    }
    // The bytes become the GID array without a copy, still in the file's byte order. The record
    // later releases it with free, so the buffer has to come from malloc.
    layer->m_pTiles = reinterpret_cast<unsigned int*>(gids);
    layer->m_bOwnTiles = true;
}

// The parser may deliver one element's text in several pieces. Property text is appended at once,
// while layer text is kept by pointer as long as it is a single piece.
void CCTMXMapInfo::textHandler(void* /*ctx*/, const char* text, int len) {
    if (text == nullptr || len <= 0) {
        return;
    }
    // Stops at a zero byte if one comes before len.
    const size_t length = strnlen(text, static_cast<size_t>(len));
    // Only text directly inside the property element counts, hence the equal depth.
    if (m_nPropertyLevel > 0 && m_nOpenElements == m_nPropertyLevel) {
        m_sPropertyText.append(text, length);
    }
    if (!m_bStoringCharacters) {
        return;
    }
    // The pointer is good only while the document is being parsed. An element must be open as
    // well, since its end tag is what copies or uses the text.
    if (m_nParsing > 0 && m_nOpenElements > 0 && m_pPendingText == nullptr && m_sCurrentString.empty()) {
        m_pPendingText = text;
        m_uPendingLength = length;
        return;
    }
    // A further piece ends the shortcut: the first one is copied, then this one follows it in
    // document order.
    keepPendingText();
    m_sCurrentString.append(text, length);
}

void declareTileMapSettings() { declareSettings({&kMaxLayerCells}); }

} // namespace engine
