// CCNodeLoader: makes the node of one builder record and reads its property
// block. Each property is read by the parser of its type (0 to 27), which
// consumes its bytes (and records base values of animated properties); then,
// unless the property is for another platform, the handler of its type
// applies it by name. Class loaders override createCCNode and the handlers
// of their names and pass the others on; the base handlers here know the
// names of every node and keep unknown Integer, Float, Check and String
// names as custom properties.
#pragma once

#include "CCBReader/CCBValue.h"
#include "GUI/CCControlExtension/CCInvocation.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"

#include <string>

namespace engine {
// Forward declarations are enough here because these classes appear only as pointers in the
// signatures below. A loader that calls into one of them has to include its header itself.
class CCAnimation;
class CCNode;
class CCSpriteFrame;
class CCTexture2D;
} // namespace engine

namespace engine::extension {

class CCBReader;

// A callback as a selector plus the object to call it on. The two belong together, since a member
// selector can't be invoked without its object. Neither field has an initialiser, so code that
// makes one must set both. The raw target pointer doesn't by itself keep the object alive.
struct BlockData {
    SEL_MenuHandler mSELMenuHandler;
    CCObject* mTarget;
};

// The control variant of BlockData. It is a separate struct because the selector has another
// signature and the events that trigger it must travel along with it. As there, no field has a
// default.
struct BlockCCControlData {
    SEL_CCControlHandler mSELCCControlHandler;
    CCObject* mTarget;
    int mControlEvents;
};

// Reference counted through CCObject. A loader carries state from one record to the next only in
// its custom properties, and loadCCNode clears those, so one instance can serve several records in
// turn. For each record, loadCCNode comes first, then parseProperties, and only then are the
// custom properties complete.
class CCNodeLoader : public CCObject {
public:
    CCNodeLoader();
    // Copying is off because a memberwise copy would leave two loaders pointing at the same
    // dictionary with no reference taken for the second.
    CCNodeLoader(const CCNodeLoader&) = delete;
    CCNodeLoader& operator=(const CCNodeLoader&) = delete;
    ~CCNodeLoader() override;

    // Empties the custom properties, then createCCNode.
    virtual CCNode* loadCCNode(CCNode* parent, CCBReader* reader);
    // Stops at the first malformed byte (the reader is then failed).
    virtual void parseProperties(CCNode* node, CCNode* parent, CCBReader* reader);
    // Returns the loader's own dictionary, not a copy. Its contents describe the record parsed
    // last, so read or copy what is needed before the next loadCCNode empties it.
    virtual CCDictionary* getCustomProperties() { return m_customProperties; }

protected:
    // The hook for a class loader to supply its own node type. Override this rather than
    // loadCCNode, which also does the clearing; an override of loadCCNode that left that out would
    // let one record's custom properties show up on the next.
    virtual CCNode* createCCNode(CCNode* parent, CCBReader* reader);

    // The parsers that take propName can look it up with isAnimated and record the base value
    // under that name; those without it have no name to look up. An override must consume exactly
    // the bytes of its type, even if it ignores the value, or every later property in the block is
    // read from the wrong offset.
    virtual CCPoint parsePropTypePosition(CCNode* node, CCNode* parent, CCBReader* reader, const char* propName);
    virtual CCPoint parsePropTypePoint(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCPoint parsePropTypePointLock(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCSize parsePropTypeSize(CCNode* node, CCNode* parent, CCBReader* reader);
    // A bare pointer shows neither the element count nor who frees it. An override has to match
    // the base parser in both, because the handler receives the same pointer. This goes for the
    // other parsers here that return float, bool, colour or block data by pointer as well.
    virtual float* parsePropTypeScaleLock(CCNode* node, CCNode* parent, CCBReader* reader, const char* propName);
    virtual float parsePropTypeFloat(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual float parsePropTypeDegrees(CCNode* node, CCNode* parent, CCBReader* reader, const char* propName);
    virtual float parsePropTypeFloatScale(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual int parsePropTypeInteger(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual int parsePropTypeIntegerLabeled(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual float* parsePropTypeFloatVar(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual bool parsePropTypeCheck(CCNode* node, CCNode* parent, CCBReader* reader, const char* propName);
    virtual CCSpriteFrame* parsePropTypeSpriteFrame(CCNode* node, CCNode* parent, CCBReader* reader,
                                                    const char* propName);
    virtual CCAnimation* parsePropTypeAnimation(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCTexture2D* parsePropTypeTexture(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual unsigned char parsePropTypeByte(CCNode* node, CCNode* parent, CCBReader* reader, const char* propName);
    virtual ccColor3B parsePropTypeColor3(CCNode* node, CCNode* parent, CCBReader* reader, const char* propName);
    virtual ccColor4F* parsePropTypeColor4FVar(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual bool* parsePropTypeFlip(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual ccBlendFunc parsePropTypeBlendFunc(CCNode* node, CCNode* parent, CCBReader* reader);
    // The text parsers return a std::string by value while their handlers take a const char*. That
    // pointer is good only as long as the string behind it lives, so a handler that keeps the text
    // must copy it.
    virtual std::string parsePropTypeFntFile(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual std::string parsePropTypeString(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual std::string parsePropTypeText(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual std::string parsePropTypeFontTTF(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual BlockData* parsePropTypeBlock(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual BlockCCControlData* parsePropTypeBlockCCControl(CCNode* node, CCNode* parent, CCBReader* reader);
    // The value of this type is itself a node, which goes on to onHandlePropTypeCCBFile as
    // fileNode.
    virtual CCNode* parsePropTypeCCBFile(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual float* parsePropTypeFloatXY(CCNode* node, CCNode* parent, CCBReader* reader);

    // Handlers run only for properties that apply to this platform, so they must not read bytes
    // from the reader: a skipped property would then consume fewer bytes than an applied one. An
    // override that doesn't forward unmatched names to its base class silently loses the names
    // common to every node.
    virtual void onHandlePropTypePosition(CCNode* node, CCNode* parent, const char* propName, CCPoint position,
                                          CCBReader* reader);
    virtual void onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propName, CCPoint point,
                                       CCBReader* reader);
    virtual void onHandlePropTypePointLock(CCNode* node, CCNode* parent, const char* propName, CCPoint pointLock,
                                           CCBReader* reader);
    virtual void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propName, CCSize size,
                                      CCBReader* reader);
    virtual void onHandlePropTypeScaleLock(CCNode* node, CCNode* parent, const char* propName, float* scaleLock,
                                           CCBReader* reader);
    virtual void onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propName, float value,
                                       CCBReader* reader);
    virtual void onHandlePropTypeDegrees(CCNode* node, CCNode* parent, const char* propName, float degrees,
                                         CCBReader* reader);
    virtual void onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* propName, float value,
                                            CCBReader* reader);
    // For example, an Integer property "level" with value 3 that no loader knows is parsed to 3,
    // reaches this base handler and is stored under "level", where getCustomProperties exposes it.
    // If it is for another platform, its bytes are still consumed but nothing is stored.
    virtual void onHandlePropTypeInteger(CCNode* node, CCNode* parent, const char* propName, int value,
                                         CCBReader* reader);
    // Separate from onHandlePropTypeInteger although both carry an int, so overriding one does not
    // catch properties of the other type.
    virtual void onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propName, int value,
                                                CCBReader* reader);
    virtual void onHandlePropTypeFloatVar(CCNode* node, CCNode* parent, const char* propName, float* floatVar,
                                          CCBReader* reader);
    virtual void onHandlePropTypeFloatXY(CCNode* node, CCNode* parent, const char* propName, float* pFloat,
                                         CCBReader* reader);
    virtual void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propName, bool check,
                                       CCBReader* reader);
    virtual void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propName,
                                             CCSpriteFrame* spriteFrame, CCBReader* reader);
    virtual void onHandlePropTypeAnimation(CCNode* node, CCNode* parent, const char* propName, CCAnimation* animation,
                                           CCBReader* reader);
    virtual void onHandlePropTypeTexture(CCNode* node, CCNode* parent, const char* propName, CCTexture2D* texture,
                                         CCBReader* reader);
    virtual void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propName, unsigned char value,
                                      CCBReader* reader);
    virtual void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propName, ccColor3B color,
                                        CCBReader* reader);
    virtual void onHandlePropTypeColor4FVar(CCNode* node, CCNode* parent, const char* propName, ccColor4F* colorVar,
                                            CCBReader* reader);
    virtual void onHandlePropTypeFlip(CCNode* node, CCNode* parent, const char* propName, bool* flip,
                                      CCBReader* reader);
    virtual void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propName, ccBlendFunc blendFunc,
                                           CCBReader* reader);
    virtual void onHandlePropTypeFntFile(CCNode* node, CCNode* parent, const char* propName, const char* fntFile,
                                         CCBReader* reader);
    virtual void onHandlePropTypeString(CCNode* node, CCNode* parent, const char* propName, const char* text,
                                        CCBReader* reader);
    virtual void onHandlePropTypeText(CCNode* node, CCNode* parent, const char* propName, const char* text,
                                      CCBReader* reader);
    virtual void onHandlePropTypeFontTTF(CCNode* node, CCNode* parent, const char* propName, const char* fontTTF,
                                         CCBReader* reader);
    virtual void onHandlePropTypeBlock(CCNode* node, CCNode* parent, const char* propName, BlockData* blockData,
                                       CCBReader* reader);
    virtual void onHandlePropTypeBlockCCControl(CCNode* node, CCNode* parent, const char* propName,
                                                BlockCCControlData* blockCCControlData, CCBReader* reader);
    virtual void onHandlePropTypeCCBFile(CCNode* node, CCNode* parent, const char* propName, CCNode* fileNode,
                                         CCBReader* reader);

private:
    // Reads one property value of the type and, when applied, hands it to
    // the handler; false for a type above 27.
    bool parseProperty(int type, CCNode* node, CCNode* parent, const char* propName, bool apply, CCBReader* reader);
    // Takes the reader because the loader has no field of its own that tells which properties are
    // animated.
    bool isAnimated(CCBReader* reader, const char* propName) const;
    // Values are keyed by property name alone, without the type, so an Integer and a String of the
    // same name in one record compete for one entry.
    void setCustomProperty(const char* propName, CCBValue* value);

    // Shared by the base handlers, which fill it, and getCustomProperties, which hands it out. It
    // is private, so class loaders add to it only by passing unknown names on to the base
    // handlers.
    CCDictionary* m_customProperties = nullptr;
};

} // namespace engine::extension
