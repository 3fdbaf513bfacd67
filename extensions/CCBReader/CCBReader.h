// CCBReader: reads a builder document (".ccbi", format version 5) into a
// tree of engine nodes. Each node record names a class whose loader (from a
// CCNodeLoaderLibrary) makes the node and reads its properties; keyframes go
// to the document's CCBAnimationManager. Named nodes and callbacks reach the
// owner and the document root through the assigner and resolver interfaces,
// or, in script-controlled documents, land in lists the scripts read. A
// record may embed another document, read by a nested reader.
//
// Every read is bounded by the data: a document that ends early, indexes past
// its string cache, nests records deeper than kMaxNodeDepth, names a class
// without a loader or a property type above 27 yields null (logged once) and
// its partial tree is let go. An embedding that reopens a file still being
// read, goes deeper than kMaxEmbedDepth or has no root leaves its placeholder
// an empty node.
#pragma once

#include "CCBReader/CCBAnimationManager.h"
#include "CCBReader/CCData.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {
class CCNode;
class CCScene;
} // namespace engine

namespace engine::extension {

class CCBKeyframe;
class CCBMemberVariableAssigner;
class CCBSelectorResolver;
class CCNodeLoader;
class CCNodeLoaderLibrary;
class CCNodeLoaderListener;

enum {
    kCCBPropTypePosition = 0,
    kCCBPropTypeSize,
    kCCBPropTypePoint,
    kCCBPropTypePointLock,
    kCCBPropTypeScaleLock,
    kCCBPropTypeDegrees,
    kCCBPropTypeInteger,
    kCCBPropTypeFloat,
    kCCBPropTypeFloatVar,
    kCCBPropTypeCheck,
    kCCBPropTypeSpriteFrame,
    kCCBPropTypeTexture,
    kCCBPropTypeByte,
    kCCBPropTypeColor3,
    kCCBPropTypeColor4FVar,
    kCCBPropTypeFlip,
    kCCBPropTypeBlendmode,
    kCCBPropTypeFntFile,
    kCCBPropTypeText,
    kCCBPropTypeFontTTF,
    kCCBPropTypeIntegerLabeled,
    kCCBPropTypeBlock,
    kCCBPropTypeAnimation,
    kCCBPropTypeCCBFile,
    kCCBPropTypeString,
    kCCBPropTypeBlockCCControl,
    kCCBPropTypeFloatScale,
    kCCBPropTypeFloatXY,
};

enum { kCCBTargetTypeNone = 0, kCCBTargetTypeDocumentRoot = 1, kCCBTargetTypeOwner = 2 };

inline constexpr int kCCBVersion = 5;

class CCBReader : public CCObject {
public:
    // Record nesting and embedding bounds.
    static constexpr int kMaxNodeDepth = 256;
    static constexpr int kMaxEmbedDepth = 16;

    CCBReader(CCNodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner = nullptr,
              CCBSelectorResolver* resolver = nullptr, CCNodeLoaderListener* listener = nullptr);
    // The reader of an embedded document: the parent's library, interfaces,
    // root path, a copy of its loaded sheets and its chain of open files.
    explicit CCBReader(CCBReader* parent);
    CCBReader();
    CCBReader(const CCBReader&) = delete;
    CCBReader& operator=(const CCBReader&) = delete;
    ~CCBReader() override;

    bool init();

    CCNode* readNodeGraphFromFile(const char* fileName, CCObject* owner, const CCSize& parentSize);
    CCNode* readNodeGraphFromFile(const char* fileName, CCObject* owner = nullptr);
    CCNode* readNodeGraphFromData(CCData* data, CCObject* owner, const CCSize& parentSize);
    // A new autoreleased scene holding the root; an empty scene when no root
    // was read.
    CCScene* createSceneWithNodeGraphFromFile(const char* fileName, CCObject* owner, const CCSize& parentSize);
    CCScene* createSceneWithNodeGraphFromFile(const char* fileName, CCObject* owner = nullptr);
    CCNode* readFileWithCleanUp(bool cleanUp, CCDictionary* animationManagers);
    void cleanUpNodeGraph(CCNode* node);

    // Primitive reads at the current position. Past the end of the data they
    // give 0 (or empty) and mark the reader failed; see hasFailed().
    int readInt(bool isSigned);
    unsigned char readByte();
    bool readBool();
    float readFloat();
    // One length-prefixed text at the current position; empty, with the
    // position unchanged, when it runs past the data.
    std::string readUTF8();
    // A copy of the cached string the next index names.
    std::string readCachedString();
    CCBKeyframe* readKeyframe(int propertyType);
    bool readCallbackKeyframesForSeq(CCBSequence* seq);
    bool readSoundKeyframesForSeq(CCBSequence* seq);

    // The document is malformed: logged once, and the reading ends with null.
    void fail(const char* why);
    bool hasFailed() const { return m_failed; }
    // What is left of the data.
    unsigned long remainingBytes() const;

    void addOwnerCallbackName(const std::string& name) { m_ownerCallbackNames.push_back(name); }
    void addOwnerCallbackNode(CCNode* node);
    void addOwnerCallbackControlEvents(unsigned int mask);
    void addOwnerOutletName(std::string name) { m_ownerOutletNames.push_back(std::move(name)); }
    // A null node is ignored.
    void addOwnerOutletNode(CCNode* node);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(CCNode* node);
    void addDocumentCallbackControlEvents(unsigned int mask);

    CCArray* getOwnerCallbackNames();
    CCArray* getOwnerCallbackNodes() const { return m_ownerCallbackNodes; }
    CCArray* getOwnerCallbackControlEvents() const { return m_ownerCallbackControlEvents; }
    CCArray* getOwnerOutletNames();
    CCArray* getOwnerOutletNodes() const { return m_ownerOutletNodes; }
    CCArray* getNodesWithAnimationManagers() const { return m_nodesWithAnimationManagers; }
    CCArray* getAnimationManagersForNodes() const { return m_animationManagersForNodes; }

    CCObject* getOwner() const { return m_owner; }
    CCBAnimationManager* getAnimationManager() const { return m_animationManager; }
    void setAnimationManager(CCBAnimationManager* manager);
    CCDictionary* getAnimationManagers() const { return m_animationManagers; }
    std::set<std::string>* getAnimatedProperties() const { return m_animatedProps.get(); }
    std::set<std::string>& getLoadedSpriteSheet() { return m_loadedSpriteSheets; }
    CCBMemberVariableAssigner* getCCBMemberVariableAssigner() const { return m_memberVariableAssigner; }
    CCBSelectorResolver* getCCBSelectorResolver() const { return m_selectorResolver; }
    CCNodeLoaderLibrary* getNodeLoaderLibrary() const { return m_nodeLoaderLibrary; }
    const std::string& getCCBRootPath() const { return m_ccbRootPath; }
    void setCCBRootPath(const char* path) { m_ccbRootPath = path != nullptr ? path : ""; }
    bool isJSControlled() const { return m_jsControlled; }

    // The root of the embedded document the file names, read under parent,
    // or null (the placeholder stays empty).
    CCNode* readEmbeddedDocument(const std::string& file, CCNode* parent);

    static float getResolutionScale();
    static void setResolutionScale(float scale);
    static std::string lastPathComponent(const char* path);
    static std::string deletePathExtension(const char* path);
    static bool endsWith(const char* text, const char* ending);

private:
    // A channel's keyframe count, checked against the bytes left; false when
    // the document failed or there is no sequence.
    bool readKeyframeCount(CCBSequence* seq, uint32_t* count);
    int readBit();
    bool readHeader();
    bool readStringCache();
    bool readSequences();
    CCNode* readNodeGraph(CCNode* parent);
    CCNode* abandon(CCNode* node);
    void alignBits();
    bool take(unsigned long count);
    unsigned char* readWholeFile(const std::string& path, unsigned long* size);

    CCData* m_data = nullptr;
    unsigned char* m_bytes = nullptr;
    long m_currentByte = -1;
    int m_currentBit = -1;
    std::vector<std::string> m_stringCache;
    std::set<std::string> m_loadedSpriteSheets;
    CCObject* m_owner = nullptr;
    CCBAnimationManager* m_animationManager = nullptr;
    CCDictionary* m_animationManagers = nullptr;
    std::unique_ptr<std::set<std::string>> m_animatedProps;
    CCNodeLoaderLibrary* m_nodeLoaderLibrary = nullptr;
    CCNodeLoaderListener* m_nodeLoaderListener = nullptr;
    CCBMemberVariableAssigner* m_memberVariableAssigner = nullptr;
    CCBSelectorResolver* m_selectorResolver = nullptr;
    std::vector<std::string> m_ownerOutletNames;
    CCArray* m_ownerOutletNodes = nullptr;
    CCArray* m_nodesWithAnimationManagers = nullptr;
    CCArray* m_animationManagersForNodes = nullptr;
    std::vector<std::string> m_ownerCallbackNames;
    CCArray* m_ownerCallbackNodes = nullptr;
    CCArray* m_ownerCallbackControlEvents = nullptr;
    std::string m_ccbRootPath;
    bool m_jsControlled = false;
    bool m_failed = false;
    int m_nodeDepth = 0;
    int m_embedLevel = 0;
    // The files being read by this reader and the readers it descends from,
    // outermost first.
    std::vector<std::string> m_openFiles;
};

} // namespace engine::extension
