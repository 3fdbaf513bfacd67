// The base node loader: reading a property block, the parsers of the 28
// property types and the handlers that know every node's names.
#include "CCBReader/CCNodeLoader.h"

#include "CCBReader/CCBAnimationManager.h"
#include "CCBReader/CCBFile.h"
#include "CCBReader/CCBReader.h"
#include "CCBReader/CCBRelativePositioning.h"
#include "CCBReader/CCBSelectorResolver.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <cmath>
#include <cstring>

namespace engine::extension {

namespace {

// The last stop for a name that no loader in the chain claimed. It only logs: the value has been
// consumed by then, so reading goes on with the next property.
void unexpected(const char* propName) { CCLog("Unexpected property: '%s'!\n", propName); }

// Searches the names an embedded document lets its users override. A null list counts as empty, so
// a root without a list allows nothing.
bool listHolds(CCArray* names, const char* propName) {
    if (names == nullptr) {
        return false;
    }
    for (unsigned int i = 0; i < names->count(); ++i) {
        // The cast gives null for an entry that is not a CCString, and such an entry is skipped.
        auto* name = dynamic_cast<CCString*>(names->objectAtIndex(i));
        if (name != nullptr && name->compare(propName) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// The dictionary is made with new and so starts with one reference, which the destructor gives
// back.
CCNodeLoader::CCNodeLoader() : m_customProperties(new CCDictionary()) {}

CCNodeLoader::~CCNodeLoader() { m_customProperties->release(); }

CCNode* CCNodeLoader::loadCCNode(CCNode* parent, CCBReader* reader) {
    // One loader can load many nodes, so the custom properties of the previous node are cleared
    // before the next is made. Whoever wants them has to take them before the loader is used
    // again.
    m_customProperties->removeAllObjects();
    return createCCNode(parent, reader);
}

// Fallback for loaders that do not override creation. The node comes from create, so it is
// autoreleased and the caller must retain it or add it to a parent.
CCNode* CCNodeLoader::createCCNode(CCNode*, CCBReader*) { return CCNode::create(); }

// True when the reader lists the property as animated for the current node. The parsers then also
// hand the value to the animation manager as the base value. The set may be null, which means that
// nothing is animated.
bool CCNodeLoader::isAnimated(CCBReader* reader, const char* propName) const {
    std::set<std::string>* animated = reader->getAnimatedProperties();
    return animated != nullptr && animated->count(propName) > 0;
}

void CCNodeLoader::setCustomProperty(const char* propName, CCBValue* value) {
    // Properties without a name are dropped, since they could not be looked up. Setting a name
    // again replaces its earlier value.
    if (propName[0] != '\0') {
        m_customProperties->setObject(value, propName);
    }
}

// Reads one node's property block: two counts, then the regular properties followed by the extra
// ones. Each entry holds a type, a name, a platform byte and a value whose length depends on the
// type. The entries have no length field, so each value must be read in full even when it is not
// applied, or the next entry would start at the wrong byte.
void CCNodeLoader::parseProperties(CCNode* node, CCNode* parent, CCBReader* reader) {
    // Read as unsigned, a negative count turns into a very large one: -1 becomes 4294967295 and is
    // caught by the size test below.
    const auto regular = static_cast<uint32_t>(reader->readInt(false));
    const auto extra = static_cast<uint32_t>(reader->readInt(false));
    if (reader->hasFailed()) {
        return;
    }
    // Added in 64 bits because the sum of two 32-bit counts can wrap: 4294967295 + 1 would give 0
    // and pass the test below.
    const uint64_t total = static_cast<uint64_t>(regular) + extra;
    // An entry takes at least one byte, its platform byte, so a count above the remaining bytes
    // cannot be true. The test keeps a damaged count from driving a huge loop.
    if (total > reader->remainingBytes()) {
        reader->fail("a property count is larger than the document");
        return;
    }
    // A separate variable because the extra properties of a placeholder are redirected to another
    // node, while the regular ones go to the node itself.
    CCNode* target = node;
    for (uint64_t i = 0; i < total; ++i) {
        const int type = reader->readInt(false);
        const std::string name = reader->readCachedString();
        const unsigned char platform = reader->readByte();
        // Checked before the type and name are used, as both may be meaningless after a failed
        // read.
        if (reader->hasFailed()) {
            return;
        }
        // Entries for other platform values are still parsed below, but their handlers are not
        // called.
        bool apply = platform == 0 || platform == 1;
        // Regular entries come first: with 3 regular and 2 extra properties, indexes 3 and 4 are
        // extra.
        const bool isExtra = i >= regular;
        auto* placeholder = dynamic_cast<CCBFile*>(target);
        if (placeholder != nullptr && placeholder->getCCBFileNode() != nullptr && isExtra) {
            // Overrides of an embedded document go to its root, and only the
            // names its root lists may be overridden.
            target = placeholder->getCCBFileNode();
            apply = apply && listHolds(dynamic_cast<CCArray*>(target->getUserObject()), name.c_str());
        } else if (placeholder == nullptr && isExtra && target == reader->getAnimationManager()->getRootNode()) {
            // Extra properties on the root of this document are the ones it offers for overriding.
            // Their names are collected in the root's user object, where listHolds looks them up
            // when another document embeds this one.
            auto* names = dynamic_cast<CCArray*>(target->getUserObject());
            if (names == nullptr) {
                names = CCArray::create();
                target->setUserObject(names);
            }
            // The name is recorded whatever the platform byte says; apply only decides about the
            // value.
            names->addObject(CCString::create(name));
        }
        if (!parseProperty(type, target, parent, name.c_str(), apply, reader)) {
            // The value's length is unknown: the rest cannot be read.
            CCLog("Unexpected property type: '%d'!\n", type);
            reader->fail(nullptr);
            return;
        }
        // Stops at the first value that ran past the end. Properties applied before it stay
        // applied.
        if (reader->hasFailed()) {
            return;
        }
    }
}

// Reads one value by its type and passes it to the matching virtual handler, which lets a subclass
// claim it by name. The parser runs whatever apply says, because it also moves the reader past the
// value. Returns false only for an unknown type. A failed read still returns true, so the caller
// has to ask the reader as well.
bool CCNodeLoader::parseProperty(int type, CCNode* node, CCNode* parent, const char* propName, bool apply,
                                 CCBReader* reader) {
    // A value read past the end is not applied.
    auto applies = [&] { return apply && !reader->hasFailed(); };
    // Each case keeps the same order: parse, ask applies(), call the handler, then free what the
    // parser allocated. Asking before the parse would miss a failure in this very value.
    switch (type) {
    case kCCBPropTypePosition: {
        CCPoint value = parsePropTypePosition(node, parent, reader, propName);
        if (applies()) {
            onHandlePropTypePosition(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeSize: {
        CCSize value = parsePropTypeSize(node, parent, reader);
        if (applies()) {
            onHandlePropTypeSize(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypePoint: {
        CCPoint value = parsePropTypePoint(node, parent, reader);
        if (applies()) {
            onHandlePropTypePoint(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypePointLock: {
        CCPoint value = parsePropTypePointLock(node, parent, reader);
        if (applies()) {
            onHandlePropTypePointLock(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeScaleLock: {
        float* value = parsePropTypeScaleLock(node, parent, reader, propName);
        if (applies()) {
            onHandlePropTypeScaleLock(node, parent, propName, value, reader);
        }
        // The array belongs to this function, so handlers must not keep the pointer. It is freed
        // here whether or not the handler was called.
        delete[] value;
        return true;
    }
    case kCCBPropTypeDegrees: {
        float value = parsePropTypeDegrees(node, parent, reader, propName);
        if (applies()) {
            onHandlePropTypeDegrees(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeInteger: {
        int value = parsePropTypeInteger(node, parent, reader);
        if (applies()) {
            onHandlePropTypeInteger(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeFloat: {
        float value = parsePropTypeFloat(node, parent, reader);
        if (applies()) {
            onHandlePropTypeFloat(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeFloatVar: {
        float* value = parsePropTypeFloatVar(node, parent, reader);
        if (applies()) {
            onHandlePropTypeFloatVar(node, parent, propName, value, reader);
        }
        delete[] value;
        return true;
    }
    case kCCBPropTypeCheck: {
        bool value = parsePropTypeCheck(node, parent, reader, propName);
        if (applies()) {
            onHandlePropTypeCheck(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeSpriteFrame: {
        // Null is passed on to the handler, so an override has to accept a missing frame.
        CCSpriteFrame* value = parsePropTypeSpriteFrame(node, parent, reader, propName);
        if (applies()) {
            onHandlePropTypeSpriteFrame(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeTexture: {
        CCTexture2D* value = parsePropTypeTexture(node, parent, reader);
        if (applies()) {
            onHandlePropTypeTexture(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeByte: {
        unsigned char value = parsePropTypeByte(node, parent, reader, propName);
        if (applies()) {
            onHandlePropTypeByte(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeColor3: {
        ccColor3B value = parsePropTypeColor3(node, parent, reader, propName);
        if (applies()) {
            onHandlePropTypeColor3(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeColor4FVar: {
        ccColor4F* value = parsePropTypeColor4FVar(node, parent, reader);
        if (applies()) {
            onHandlePropTypeColor4FVar(node, parent, propName, value, reader);
        }
        // Allocated with new[] by the parser, so it needs delete[], unlike the callback data
        // below, which is a single object.
        delete[] value;
        return true;
    }
    case kCCBPropTypeFlip: {
        bool* value = parsePropTypeFlip(node, parent, reader);
        if (applies()) {
            onHandlePropTypeFlip(node, parent, propName, value, reader);
        }
        delete[] value;
        return true;
    }
    case kCCBPropTypeBlendmode: {
        ccBlendFunc value = parsePropTypeBlendFunc(node, parent, reader);
        if (applies()) {
            onHandlePropTypeBlendFunc(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeFntFile: {
        // Held in a local string so that the pointer from c_str() stays valid throughout the
        // handler call and no longer.
        std::string value = parsePropTypeFntFile(node, parent, reader);
        if (applies()) {
            onHandlePropTypeFntFile(node, parent, propName, value.c_str(), reader);
        }
        return true;
    }
    case kCCBPropTypeText: {
        std::string value = parsePropTypeText(node, parent, reader);
        if (applies()) {
            onHandlePropTypeText(node, parent, propName, value.c_str(), reader);
        }
        return true;
    }
    case kCCBPropTypeFontTTF: {
        std::string value = parsePropTypeFontTTF(node, parent, reader);
        if (applies()) {
            onHandlePropTypeFontTTF(node, parent, propName, value.c_str(), reader);
        }
        return true;
    }
    case kCCBPropTypeIntegerLabeled: {
        int value = parsePropTypeIntegerLabeled(node, parent, reader);
        if (applies()) {
            onHandlePropTypeIntegerLabeled(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeBlock: {
        BlockData* value = parsePropTypeBlock(node, parent, reader);
        // The data may be null here, and the handler is still called. The control callback case
        // below tests for null first.
        if (applies()) {
            onHandlePropTypeBlock(node, parent, propName, value, reader);
        }
        // Deleting null does nothing, so the cases without a callback need no test.
        delete value;
        return true;
    }
    case kCCBPropTypeAnimation: {
        CCAnimation* value = parsePropTypeAnimation(node, parent, reader);
        if (applies()) {
            onHandlePropTypeAnimation(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeCCBFile: {
        // The embedded document lies inside this value, so it is loaded even when the property is
        // not applied.
        CCNode* value = parsePropTypeCCBFile(node, parent, reader);
        if (applies()) {
            onHandlePropTypeCCBFile(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeString: {
        std::string value = parsePropTypeString(node, parent, reader);
        if (applies()) {
            onHandlePropTypeString(node, parent, propName, value.c_str(), reader);
        }
        return true;
    }
    case kCCBPropTypeBlockCCControl: {
        BlockCCControlData* value = parsePropTypeBlockCCControl(node, parent, reader);
        // Without data there is no callback to install, so the handler is left out altogether.
        if (applies() && value != nullptr) {
            onHandlePropTypeBlockCCControl(node, parent, propName, value, reader);
        }
        delete value;
        return true;
    }
    case kCCBPropTypeFloatScale: {
        float value = parsePropTypeFloatScale(node, parent, reader);
        if (applies()) {
            onHandlePropTypeFloatScale(node, parent, propName, value, reader);
        }
        return true;
    }
    case kCCBPropTypeFloatXY: {
        float* value = parsePropTypeFloatXY(node, parent, reader);
        if (applies()) {
            onHandlePropTypeFloatXY(node, parent, propName, value, reader);
        }
        delete[] value;
        return true;
    }
    // Nothing has been read for an unknown type, and the caller ends the block.
    default: return false;
    }
}

// ---- parsers

CCPoint CCNodeLoader::parsePropTypePosition(CCNode* node, CCNode* parent, CCBReader* reader, const char* propName) {
    // The floats are read into locals because C++ does not fix the order in which function
    // arguments are evaluated; reading inside the CCPoint call could swap x and y.
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    const int type = reader->readInt(false);
    // Returns before the container and the node are touched, so a broken read does not move the
    // node.
    if (reader->hasFailed()) {
        return CCPointZero;
    }
    // The position is relative to the parent's container, whose size getAbsolutePosition needs to
    // resolve the position type.
    const CCSize container = reader->getAnimationManager()->getContainerSize(parent);
    const CCPoint pt = getAbsolutePosition(CCPoint(x, y), type, container, propName);
    node->setPosition(pt);
    if (isAnimated(reader, propName)) {
        // The base value keeps x, y and the type as stored, not the resolved point. The closing
        // nullptr ends the argument list of CCArray::create and must stay.
        CCArray* base = CCArray::create(CCBValue::create(x), CCBValue::create(y), CCBValue::create(type), nullptr);
        reader->getAnimationManager()->setBaseValue(base, node, propName);
    }
    return pt;
}

CCPoint CCNodeLoader::parsePropTypePoint(CCNode*, CCNode*, CCBReader* reader) {
    // Two statements keep the reading order fixed: x comes first in the stream.
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return CCPoint(x, y);
}

CCPoint CCNodeLoader::parsePropTypePointLock(CCNode*, CCNode*, CCBReader* reader) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return CCPoint(x, y);
}

// Reads a width, a height and a type that says how the two numbers relate to the parent's
// container. The result is absolute, so the handlers need not know the type.
CCSize CCNodeLoader::parsePropTypeSize(CCNode*, CCNode* parent, CCBReader* reader) {
    float w = reader->readFloat();
    float h = reader->readFloat();
    const int type = reader->readInt(false);
    if (reader->hasFailed()) {
        return CCSizeZero;
    }
    const CCSize container = reader->getAnimationManager()->getContainerSize(parent);
    // Type 0 takes the numbers as they are, and types 3 and 4 turn just one of the two into a
    // share of the container.
    switch (type) {
    case 0: break;
    case 1:
        w = percentOf(container.width, w);
        h = percentOf(container.height, h);
        break;
    // The numbers are the gap left free in the container: with a container of 480 by 320 and
    // stored values 100 and 20, the size is 380 by 300.
    case 2:
        w = container.width - w;
        h = container.height - h;
        break;
    case 3: w = percentOf(container.width, w); break;
    case 4: h = percentOf(container.height, h); break;
    // Scales both numbers by the resolution scale and does not use the container: with a scale of
    // 2, 50 by 30 becomes 100 by 60.
    case 5:
        w *= CCBReader::getResolutionScale();
        h *= CCBReader::getResolutionScale();
        break;
    // An unknown type is logged, and the stored numbers are used unchanged.
    default: CCLog("Unknown CCB type."); break;
    }
    return CCSize(w, h);
}

// Returns a new array of two floats that the caller must free with delete[]. The node's relative
// scale is set here, and the handler then receives the final factors.
float* CCNodeLoader::parsePropTypeScaleLock(CCNode* node, CCNode*, CCBReader* reader, const char* propName) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    const int type = reader->readInt(false);
    if (reader->hasFailed()) {
        // Even a failed read returns an array, so parseProperty can free the result without a
        // test.
        return new float[2]{0, 0};
    }
    // Gets the unscaled numbers together with their type, so it has to run before x and y are
    // multiplied below.
    setRelativeScale(node, x, y, type, propName);
    if (isAnimated(reader, propName)) {
        // Stored before the multiplication as well. With a resolution scale of 2, a stored 0.5 of
        // the multiplying type stays 0.5 in the base value, while the handler gets 1.0.
        CCArray* base = CCArray::create(CCBValue::create(x), CCBValue::create(y), CCBValue::create(type), nullptr);
        reader->getAnimationManager()->setBaseValue(base, node, propName);
    }
    if (type == kCCBScaleTypeMultiplyResolution) {
        x *= CCBReader::getResolutionScale();
        y *= CCBReader::getResolutionScale();
    }
    return new float[2]{x, y};
}

float CCNodeLoader::parsePropTypeFloat(CCNode*, CCNode*, CCBReader* reader) { return reader->readFloat(); }

float CCNodeLoader::parsePropTypeDegrees(CCNode* node, CCNode*, CCBReader* reader, const char* propName) {
    const float value = reader->readFloat();
    // After a failed read the value means nothing, so it must not become the base value of an
    // animation.
    if (!reader->hasFailed() && isAnimated(reader, propName)) {
        reader->getAnimationManager()->setBaseValue(CCBValue::create(value), node, propName);
    }
    return value;
}

// Returns one float, already multiplied when the type asks for it: 12 with a resolution scale of 2
// gives 24. Other types leave the number alone.
float CCNodeLoader::parsePropTypeFloatScale(CCNode*, CCNode*, CCBReader* reader) {
    float value = reader->readFloat();
    const int type = reader->readInt(false);
    if (type == kCCBScaleTypeMultiplyResolution) {
        value *= CCBReader::getResolutionScale();
    }
    return value;
}

// Reads a signed integer, unlike the counts and types in this file, which are read with false.
int CCNodeLoader::parsePropTypeInteger(CCNode*, CCNode*, CCBReader* reader) { return reader->readInt(true); }

int CCNodeLoader::parsePropTypeIntegerLabeled(CCNode*, CCNode*, CCBReader* reader) { return reader->readInt(true); }

// The caller frees the array with delete[]. Index 0 is the value and index 1 the variance.
float* CCNodeLoader::parsePropTypeFloatVar(CCNode*, CCNode*, CCBReader* reader) {
    const float value = reader->readFloat();
    const float variance = reader->readFloat();
    return new float[2]{value, variance};
}

bool CCNodeLoader::parsePropTypeCheck(CCNode* node, CCNode*, CCBReader* reader, const char* propName) {
    const bool value = reader->readBool();
    if (!reader->hasFailed() && isAnimated(reader, propName)) {
        reader->getAnimationManager()->setBaseValue(CCBValue::create(value), node, propName);
    }
    return value;
}

// Finds a frame in one of two ways. Without a sheet, the file is an image of its own and the frame
// covers all of it; with a sheet, the file is the name of a frame in that sheet. The result is not
// owned by the caller and is null if the image or frame cannot be found.
CCSpriteFrame* CCNodeLoader::parsePropTypeSpriteFrame(CCNode* node, CCNode*, CCBReader* reader, const char* propName) {
    // Both strings are read before any early return, so the reader stands at the next property in
    // each case.
    const std::string sheet = reader->readCachedString();
    const std::string file = reader->readCachedString();
    if (reader->hasFailed() || file.empty()) {
        return nullptr; // a failed read, or no file named: no frame
    }
    CCSpriteFrame* frame = nullptr;
    if (sheet.empty()) {
        const std::string path = reader->getCCBRootPath() + file;
        // A texture that could not be loaded leaves the frame null.
        if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str())) {
            const CCSize size = texture->getContentSize();
            // The rectangle starts at the origin and has the size of the texture: a 64 by 32 image
            // gives the frame 0, 0, 64, 32.
            frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height));
        }
    } else {
        const std::string path = reader->getCCBRootPath() + sheet;
        // insert reports true only for a path that was not yet in the set, so a sheet used by many
        // sprites is handed to the frame cache once for as long as the reader keeps the set.
        if (reader->getLoadedSpriteSheet().insert(path).second) {
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(path.c_str());
        }
        // The frame is looked up by its name alone, without the sheet, in the cache shared by the
        // whole program. Frames with the same name in different sheets are therefore not told
        // apart here.
        frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(file.c_str());
    }
    // Only a frame that was found may become the base value.
    if (frame != nullptr && isAnimated(reader, propName)) {
        reader->getAnimationManager()->setBaseValue(frame, node, propName);
    }
    return frame;
}

// Loads the animation file into the shared cache and returns the animation of the given name. The
// cache owns it, so the caller must not release it; it is null if the cache has no such name.
CCAnimation* CCNodeLoader::parsePropTypeAnimation(CCNode*, CCNode*, CCBReader* reader) {
    const std::string file =
        CCBReader::lastPathComponent((reader->getCCBRootPath() + reader->readCachedString()).c_str());
    const std::string name = CCBReader::lastPathComponent(reader->readCachedString().c_str());
    // Tested after both reads, which keeps the reader in step when the name is empty.
    if (reader->hasFailed() || name.empty()) {
        return nullptr; // a failed read, or no animation named: none
    }
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    cache->addAnimationsWithFile(file.c_str());
    return cache->animationByName(name.c_str());
}

// The texture cache owns the result, and parseProperty passes a null texture on to the handler.
CCTexture2D* CCNodeLoader::parsePropTypeTexture(CCNode*, CCNode*, CCBReader* reader) {
    const std::string path = reader->getCCBRootPath() + reader->readCachedString();
    if (reader->hasFailed() || path.empty()) {
        return nullptr; // a failed read, or no file named: no texture
    }
    return CCTextureCache::sharedTextureCache()->addImage(path.c_str());
}

// The byte is returned without a failure test, as parseProperty does not apply it after a failed
// read.
unsigned char CCNodeLoader::parsePropTypeByte(CCNode* node, CCNode*, CCBReader* reader, const char* propName) {
    const unsigned char value = reader->readByte();
    if (!reader->hasFailed() && isAnimated(reader, propName)) {
        reader->getAnimationManager()->setBaseValue(CCBValue::create(value), node, propName);
    }
    return value;
}

ccColor3B CCNodeLoader::parsePropTypeColor3(CCNode* node, CCNode*, CCBReader* reader, const char* propName) {
    ccColor3B colour;
    // One byte for each channel, in separate statements so that the order in the stream is plain.
    colour.r = reader->readByte();
    colour.g = reader->readByte();
    colour.b = reader->readByte();
    if (!reader->hasFailed() && isAnimated(reader, propName)) {
        // The animation manager takes objects, so the plain colour struct is wrapped first.
        reader->getAnimationManager()->setBaseValue(ccColor3BWapper::create(colour), node, propName);
    }
    return colour;
}

// Always returns two colours in an array that the caller frees with delete[]. After a failed read
// the contents are not applied.
ccColor4F* CCNodeLoader::parsePropTypeColor4FVar(CCNode*, CCNode*, CCBReader* reader) {
    auto* colours = new ccColor4F[2];
    for (int i = 0; i < 2; ++i) {
        colours[i].r = reader->readFloat();
        colours[i].g = reader->readFloat();
        colours[i].b = reader->readFloat();
        colours[i].a = reader->readFloat();
    }
    return colours;
}

bool* CCNodeLoader::parsePropTypeFlip(CCNode*, CCNode*, CCBReader* reader) {
    const bool x = reader->readBool();
    const bool y = reader->readBool();
    return new bool[2]{x, y};
}

ccBlendFunc CCNodeLoader::parsePropTypeBlendFunc(CCNode*, CCNode*, CCBReader* reader) {
    ccBlendFunc blend;
    // Source factor first, then destination. Both are passed on as stored, without a check that
    // they are valid blend constants.
    blend.src = static_cast<GLenum>(reader->readInt(false));
    blend.dst = static_cast<GLenum>(reader->readInt(false));
    return blend;
}

// Returned by value, so no caller depends on storage inside the reader.
std::string CCNodeLoader::parsePropTypeFntFile(CCNode*, CCNode*, CCBReader* reader) {
    return reader->getCCBRootPath() + reader->readCachedString();
}

std::string CCNodeLoader::parsePropTypeString(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readCachedString();
}

std::string CCNodeLoader::parsePropTypeText(CCNode*, CCNode*, CCBReader* reader) { return reader->readCachedString(); }

std::string CCNodeLoader::parsePropTypeFontTTF(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readCachedString();
}

namespace {

// The object a callback of the target type goes to, or null.
CCObject* callbackTarget(CCBReader* reader, int targetType) {
    // The document root is the root node known to the current animation manager, and the owner is
    // the object given to the reader. Either can be null, as can the result for another type.
    if (targetType == kCCBTargetTypeDocumentRoot) {
        return reader->getAnimationManager()->getRootNode();
    }
    if (targetType == kCCBTargetTypeOwner) {
        return reader->getOwner();
    }
    return nullptr;
}

// Script-controlled documents leave callbacks to the scripts' lists.
void collectCallback(CCNode* node, CCBReader* reader, int targetType, const std::string& name, unsigned int mask) {
    // The callers have already turned away the type none, so anything that is not the document
    // root is filed under the owner. Each call adds one node, one name and one event mask, which
    // keeps the three lists in step.
    if (targetType == kCCBTargetTypeDocumentRoot) {
        reader->addDocumentCallbackNode(node);
        reader->addDocumentCallbackName(name);
        reader->addDocumentCallbackControlEvents(mask);
    } else {
        reader->addOwnerCallbackNode(node);
        reader->addOwnerCallbackName(name);
        reader->addOwnerCallbackControlEvents(mask);
    }
}

} // namespace

// Turns a name and a target type into a menu callback, or null if there is none. The caller
// deletes the result. A null result is no error, and reading goes on.
BlockData* CCNodeLoader::parsePropTypeBlock(CCNode* node, CCNode*, CCBReader* reader) {
    const std::string name = reader->readCachedString();
    const int targetType = reader->readInt(false);
    // Both fields are read before this test, so a property without a callback still leaves the
    // reader at the next one.
    if (reader->hasFailed() || targetType == kCCBTargetTypeNone) {
        return nullptr; // a failed read, or target type none: no callback
    }
    // Tested before the target is looked up, because scripts need the node and name but no C++
    // handler. The property stores no event mask, so a fixed 1 fills that list.
    if (reader->isJSControlled()) {
        collectCallback(node, reader, targetType, name, 1);
        return nullptr;
    }
    CCObject* target = callbackTarget(reader, targetType);
    if (target == nullptr || name.empty()) {
        return nullptr; // ignored: no target or no name, no callback
    }
    SEL_MenuHandler handler = nullptr;
    // The target is asked first, if it can resolve selectors itself.
    if (auto* resolver = dynamic_cast<CCBSelectorResolver*>(target)) {
        handler = resolver->onResolveCCBCCMenuItemSelector(target, name.c_str());
    }
    // The reader's own resolver is only a fallback, so a handler found by the target wins.
    if (handler == nullptr && reader->getCCBSelectorResolver() != nullptr) {
        handler = reader->getCCBSelectorResolver()->onResolveCCBCCMenuItemSelector(target, name.c_str());
    }
    if (handler == nullptr) {
        return nullptr; // ignored: an unresolved selector installs nothing
    }
    // Handler and target travel together because a member function pointer can only be called on
    // an object.
    return new BlockData{handler, target};
}

// Works like parsePropTypeBlock, with a third field for the control events that trigger the
// callback. The caller deletes the result.
BlockCCControlData* CCNodeLoader::parsePropTypeBlockCCControl(CCNode* node, CCNode*, CCBReader* reader) {
    const std::string name = reader->readCachedString();
    const int targetType = reader->readInt(false);
    // Read before the early return, or four fields' worth of confusion would follow: the events
    // would be taken for the start of the next property.
    const int events = reader->readInt(false);
    if (reader->hasFailed() || targetType == kCCBTargetTypeNone) {
        return nullptr; // a failed read, or target type none: no callback
    }
    if (reader->isJSControlled()) {
        // Here the stored events go to the script lists as the mask, in place of the fixed value
        // used for menu items.
        collectCallback(node, reader, targetType, name, static_cast<unsigned int>(events));
        return nullptr;
    }
    CCObject* target = callbackTarget(reader, targetType);
    if (target == nullptr || name.empty()) {
        return nullptr; // ignored: no target or no name, no callback
    }
    SEL_CCControlHandler handler = nullptr;
    if (auto* resolver = dynamic_cast<CCBSelectorResolver*>(target)) {
        handler = resolver->onResolveCCBCCControlSelector(target, name.c_str());
    }
    // The same order as for menu items: first the target, then the reader's resolver.
    if (handler == nullptr && reader->getCCBSelectorResolver() != nullptr) {
        handler = reader->getCCBSelectorResolver()->onResolveCCBCCControlSelector(target, name.c_str());
    }
    if (handler == nullptr) {
        return nullptr; // ignored: an unresolved selector installs nothing
    }
    return new BlockCCControlData{handler, target, events};
}

// Loads the named document in the middle of this one. It passes on the parent of the node that
// holds the property, not that node itself.
CCNode* CCNodeLoader::parsePropTypeCCBFile(CCNode*, CCNode* parent, CCBReader* reader) {
    const std::string file = reader->readCachedString();
    // A name that was not fully read must not start another load.
    if (reader->hasFailed()) {
        return nullptr;
    }
    return reader->readEmbeddedDocument(file, parent);
}

// Returns x and y in a new array that the caller frees with delete[].
float* CCNodeLoader::parsePropTypeFloatXY(CCNode*, CCNode*, CCBReader* reader) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return new float[2]{x, y};
}

// ---- base handlers

void CCNodeLoader::onHandlePropTypePosition(CCNode* node, CCNode*, const char* propName, CCPoint position, CCBReader*) {
    // The parser has already resolved the position type, so this point is absolute and can be set
    // directly.
    if (std::strcmp(propName, "position") == 0) {
        node->setPosition(position);
    } else {
        unexpected(propName);
    }
}

void CCNodeLoader::onHandlePropTypePoint(CCNode* node, CCNode*, const char* propName, CCPoint point, CCBReader*) {
    // Subclasses with point properties of their own rely on this branch for the anchor.
    if (std::strcmp(propName, "anchorPoint") == 0) {
        node->setAnchorPoint(point);
    } else {
        unexpected(propName);
    }
}

void CCNodeLoader::onHandlePropTypePointLock(CCNode*, CCNode*, const char* propName, CCPoint, CCBReader*) {
    // No property of this type is known to the base, so a name that gets here is only logged.
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeSize(CCNode* node, CCNode*, const char* propName, CCSize size, CCBReader*) {
    // The size is already resolved against the parent's container.
    if (std::strcmp(propName, "contentSize") == 0) {
        node->setContentSize(size);
    } else {
        unexpected(propName);
    }
}

void CCNodeLoader::onHandlePropTypeScaleLock(CCNode* node, CCNode*, const char* propName, float* scaleLock,
                                             CCBReader*) {
    if (std::strcmp(propName, "scale") == 0) {
        // Index 0 is x and index 1 is y, with the resolution scale already multiplied in where the
        // type asks for it.
        node->setScaleX(scaleLock[0]);
        node->setScaleY(scaleLock[1]);
    } else {
        unexpected(propName);
    }
}

void CCNodeLoader::onHandlePropTypeFloat(CCNode*, CCNode*, const char* propName, float value, CCBReader*) {
    // No float name is built in, so each one is kept as a custom property. Float, integer, check
    // and string values are stored this way when their name is unknown; the other types log it.
    setCustomProperty(propName, CCBValue::create(value));
}

void CCNodeLoader::onHandlePropTypeDegrees(CCNode* node, CCNode*, const char* propName, float degrees, CCBReader*) {
    // Compared as whole names, so "rotation" does not catch "rotationX" or "rotationY", and the
    // order of the tests does not matter.
    if (std::strcmp(propName, "rotation") == 0) {
        node->setRotation(degrees);
    } else if (std::strcmp(propName, "rotationX") == 0) {
        node->setRotationX(degrees);
    } else if (std::strcmp(propName, "rotationY") == 0) {
        node->setRotationY(degrees);
    } else {
        unexpected(propName);
    }
}

void CCNodeLoader::onHandlePropTypeFloatScale(CCNode*, CCNode*, const char* propName, float, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeInteger(CCNode* node, CCNode*, const char* propName, int value, CCBReader*) {
    // "tag" is the only built-in integer; other names become custom properties under their own
    // name.
    if (std::strcmp(propName, "tag") == 0) {
        node->setTag(value);
    } else {
        setCustomProperty(propName, CCBValue::create(value));
    }
}

void CCNodeLoader::onHandlePropTypeIntegerLabeled(CCNode*, CCNode*, const char* propName, int, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeFloatVar(CCNode*, CCNode*, const char* propName, float*, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeFloatXY(CCNode* node, CCNode*, const char* propName, float* pFloat, CCBReader*) {
    if (std::strcmp(propName, "skew") == 0) {
        // The array is freed after this call, so the two numbers are copied into the node at once.
        node->setSkewX(pFloat[0]);
        node->setSkewY(pFloat[1]);
    } else {
        unexpected(propName);
    }
}

void CCNodeLoader::onHandlePropTypeCheck(CCNode* node, CCNode*, const char* propName, bool check, CCBReader*) {
    // Only the two names below are built in. Another flag is stored as a custom property, so a
    // misspelt name passes without a log message.
    if (std::strcmp(propName, "visible") == 0) {
        node->setVisible(check);
    } else if (std::strcmp(propName, "ignoreAnchorPointForPosition") == 0) {
        node->ignoreAnchorPointForPosition(check);
    } else {
        setCustomProperty(propName, CCBValue::create(check));
    }
}

void CCNodeLoader::onHandlePropTypeSpriteFrame(CCNode*, CCNode*, const char* propName, CCSpriteFrame*, CCBReader*) {
    // A plain node shows no frame; loaders for nodes that do must override this and claim the
    // name.
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeAnimation(CCNode*, CCNode*, const char* propName, CCAnimation*, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeTexture(CCNode*, CCNode*, const char* propName, CCTexture2D*, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeByte(CCNode*, CCNode*, const char* propName, unsigned char, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeColor3(CCNode*, CCNode*, const char* propName, ccColor3B, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeColor4FVar(CCNode*, CCNode*, const char* propName, ccColor4F*, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeFlip(CCNode*, CCNode*, const char* propName, bool*, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeBlendFunc(CCNode*, CCNode*, const char* propName, ccBlendFunc, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeFntFile(CCNode*, CCNode*, const char* propName, const char*, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeString(CCNode*, CCNode*, const char* propName, const char* text, CCBReader*) {
    // The text pointer is valid only during this call, so the value has to be wrapped here and not
    // later.
    setCustomProperty(propName, CCBValue::create(text));
}

void CCNodeLoader::onHandlePropTypeText(CCNode*, CCNode*, const char* propName, const char*, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeFontTTF(CCNode*, CCNode*, const char* propName, const char*, CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeBlock(CCNode*, CCNode*, const char* propName, BlockData*, CCBReader*) {
    // The callback data is freed by parseProperty, so nothing has to be released here even though
    // the callback is dropped.
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeBlockCCControl(CCNode*, CCNode*, const char* propName, BlockCCControlData*,
                                                  CCBReader*) {
    unexpected(propName);
}

void CCNodeLoader::onHandlePropTypeCCBFile(CCNode*, CCNode*, const char* propName, CCNode*, CCBReader*) {
    // Reached when no subclass claimed the embedded document. It has been loaded by then, but is
    // attached to nothing here.
    unexpected(propName);
}

} // namespace engine::extension
