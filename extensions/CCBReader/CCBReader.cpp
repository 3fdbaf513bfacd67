// Reading builder documents: the primitives, the header, string cache and
// sequences, node records with their keyframes, embedded documents, and the
// lists script-controlled documents leave for the scripts.
#include "CCBReader/CCBReader.h"

#include "CCBReader/CCBFile.h"
#include "CCBReader/CCBKeyframe.h"
#include "CCBReader/CCBMemberVariableAssigner.h"
#include "CCBReader/CCBSelectorResolver.h"
#include "CCBReader/CCBValue.h"
#include "CCBReader/CCNodeLoader.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "CCBReader/CCNodeLoaderListener.h"
#include "CCDirector.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/InputRefusal.h"
#include "support/Numbers.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <cstring>

namespace engine::extension {

namespace {

// Builds a node tree from a binary document in one forward pass: header, string cache, sequences,
// then node records that recurse into their children. The reads share one cursor of byte and bit,
// so they must follow the stored order exactly. The first failure sets m_failed, after which
// further reads consume nothing, loops stop and the partial tree is given up. An embedded document
// gets a reader of its own, whose animation managers are merged into those of the outer one, and
// the outermost read finally attaches the managers to their root nodes.
float g_resolutionScale = 1.0f;

// The caller owns the reference that comes from new; the array is not autoreleased.
CCArray* newArray() {
    auto* array = new CCArray();
    array->init();
    return array;
}

// Swaps a counted member. The new object is retained before the old one is released, so passing
// the object already in the slot cannot destroy it. Null empties the slot, which is how the
// destructor uses it.
template <typename T> void replaceRetained(T*& slot, T* value) {
    if (value != nullptr) {
        value->retain();
    }
    if (slot != nullptr) {
        slot->release();
    }
    slot = value;
}

// Builds a fresh array on each call, in the vector's order; changing the array does not reach the
// vector.
CCArray* stringsToArray(const std::vector<std::string>& names) {
    CCArray* out = CCArray::createWithCapacity(static_cast<unsigned int>(names.size()));
    for (const std::string& name : names) {
        out->addObject(CCString::create(name));
    }
    return out;
}

CCSize winSize() { return CCDirector::sharedDirector()->getWinSize(); }

} // namespace

// The library is retained. The assigner, resolver and listener are stored as plain pointers that
// the destructor does not release, so they must outlive the reader's use of them.
CCBReader::CCBReader(CCNodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner, CCBSelectorResolver* resolver,
                     CCNodeLoaderListener* listener)
    : m_nodeLoaderListener(listener), m_memberVariableAssigner(assigner), m_selectorResolver(resolver) {
    replaceRetained(m_nodeLoaderLibrary, library);
    init();
}

// Sets up the reader of an embedded document. m_loadedSpriteSheets and m_openFiles are copies, so
// what the nested reader adds does not reach the parent. Cursor, string cache, owner and lists are
// not taken over, and init gives the new reader an animation manager of its own.
CCBReader::CCBReader(CCBReader* parent) {
    if (parent != nullptr) {
        m_loadedSpriteSheets = parent->m_loadedSpriteSheets;
        replaceRetained(m_nodeLoaderLibrary, parent->m_nodeLoaderLibrary);
        m_memberVariableAssigner = parent->m_memberVariableAssigner;
        m_selectorResolver = parent->m_selectorResolver;
        m_nodeLoaderListener = parent->m_nodeLoaderListener;
        m_ccbRootPath = parent->m_ccbRootPath;
        m_openFiles = parent->m_openFiles;
        m_embedLevel = parent->m_embedLevel;
    }
    init();
}

CCBReader::CCBReader() { init(); }

CCBReader::~CCBReader() {
    replaceRetained(m_owner, static_cast<CCObject*>(nullptr));
    replaceRetained(m_data, static_cast<CCData*>(nullptr));
    replaceRetained(m_nodeLoaderLibrary, static_cast<CCNodeLoaderLibrary*>(nullptr));
    // The loop runs over the addresses of the members, so each slot is set to null as well as
    // released.
    for (CCArray** array : {&m_ownerOutletNodes, &m_nodesWithAnimationManagers, &m_animationManagersForNodes,
                            &m_ownerCallbackNodes, &m_ownerCallbackControlEvents}) {
        replaceRetained(*array, static_cast<CCArray*>(nullptr));
    }
    replaceRetained(m_animationManagers, static_cast<CCDictionary*>(nullptr));
    replaceRetained(m_animationManager, static_cast<CCBAnimationManager*>(nullptr));
}

// The lists are made once, but each call installs a new animation manager, so whatever was
// recorded in the previous one is no longer reachable through the reader.
bool CCBReader::init() {
    if (m_ownerOutletNodes == nullptr) {
        m_ownerOutletNodes = newArray();
        m_ownerCallbackNodes = newArray();
        m_ownerCallbackControlEvents = newArray();
    }
    auto* manager = new CCBAnimationManager();
    manager->setRootContainerSize(winSize());
    replaceRetained(m_animationManager, manager);
    // new gave one reference and replaceRetained added another; this leaves just the member's.
    manager->release();
    return true;
}

// A manager has to be in place before a read starts, since the header, the sequences and the node
// records are written into it.
void CCBReader::setAnimationManager(CCBAnimationManager* manager) { replaceRetained(m_animationManager, manager); }

// ---- primitives

void CCBReader::fail(const char* why) {
    // Only the first failure is logged, as later ones follow from it. A null reason means that the
    // caller has already logged its own message.
    if (!m_failed && why != nullptr) {
        CCLog("CCBReader: %s; the document is not read", why);
    }
    m_failed = true;
}

// Counts a partly read byte as a whole one. A cursor at or past the end gives 0 instead of
// wrapping around in the unsigned subtraction.
unsigned long CCBReader::remainingBytes() const {
    if (m_data == nullptr || m_currentByte < 0) {
        return 0;
    }
    const unsigned long at = static_cast<unsigned long>(m_currentByte);
    return at < m_data->getSize() ? m_data->getSize() - at : 0;
}

// Checks that count bytes are left without moving the cursor. Once m_failed is set it refuses
// every request, which is what makes a failure stick.
bool CCBReader::take(unsigned long count) {
    if (m_failed) {
        return false;
    }
    if (remainingBytes() < count) {
        fail("the document ends early");
        return false;
    }
    return true;
}

// Takes bits from the lowest of each byte upwards: 0x14 gives 0, 0, 1, 0, 1, 0, 0, 0. Returns -1
// when no byte is left, which callers must tell apart from a 0 bit.
int CCBReader::readBit() {
    if (!take(1)) {
        return -1;
    }
    const int bit = (m_bytes[m_currentByte] >> m_currentBit) & 1;
    if (++m_currentBit >= 8) {
        m_currentBit = 0;
        ++m_currentByte;
    }
    return bit;
}

// Skips the unused rest of a partly read byte. If the last bit of a byte was just taken, readBit
// has already moved on and nothing is skipped.
void CCBReader::alignBits() {
    if (m_currentBit != 0) {
        m_currentBit = 0;
        ++m_currentByte;
    }
}

// Decodes a variable-length integer: n zero bits, a 1, then n more bits appended to that 1. Byte
// 0x14 gives two zeros, the 1, then 0 and 1, so value is binary 101, which is 5. Unsigned, that
// means 5 - 1 = 4. Signed, odd values are zero or positive, so 5 gives 2, and even ones are
// negative, so 4 gives -2. A failure returns 0, so callers must test m_failed.
int CCBReader::readInt(bool isSigned) {
    int zeros = 0;
    for (;;) {
        const int bit = readBit();
        if (bit < 0) {
            return 0;
        }
        if (bit == 1) {
            break;
        }
        // The largest unsigned result, 2^32 - 1, is stored as 2^32 and needs all 32 zeros; value
        // then takes 33 bits, which the 64-bit accumulator holds.
        if (++zeros > 32) {
            fail("an integer code is too long");
            return 0;
        }
    }
    uint64_t value = 1;
    for (int i = 0; i < zeros; ++i) {
        const int bit = readBit();
        if (bit < 0) {
            return 0;
        }
        value = (value << 1) | static_cast<uint64_t>(bit);
    }
    // Each integer ends on a byte boundary, so that the whole-byte reads can index m_bytes
    // directly.
    alignBits();
    if (!isSigned) {
        // Results above the int range come back negative; callers that read counts or indices cast
        // to uint32_t to recover them.
        return static_cast<int>(static_cast<uint32_t>(value - 1));
    }
    if (value & 1) {
        return static_cast<int>(static_cast<uint32_t>(value >> 1));
    }
    return static_cast<int>(-static_cast<int64_t>(value >> 1));
}

// Reads at the byte cursor and ignores m_currentBit, relying on readInt to have aligned it. The 0
// returned on failure looks like data, so m_failed decides.
unsigned char CCBReader::readByte() {
    if (!take(1)) {
        return 0;
    }
    return m_bytes[m_currentByte++];
}

bool CCBReader::readBool() { return readByte() != 0; }

// A leading type byte keeps common values short: 0, 1, -1 and 0.5 take one byte, type 4 is
// followed by a signed integer code, and other types by four raw bytes.
float CCBReader::readFloat() {
    const unsigned char type = readByte();
    if (m_failed) {
        return 0;
    }
    switch (type) {
    case 0: return 0.0f;
    case 1: return 1.0f;
    case 2: return -1.0f;
    case 3: return 0.5f;
    case 4: return static_cast<float>(readInt(true));
    default: {
        if (!take(4)) {
            return 0;
        }
        // Joining the bytes by shifts, low byte first, makes the result independent of the host's
        // byte order and of the data's alignment: 00 00 80 3F gives 0x3F800000, which is 1.0.
        const unsigned char* at = m_bytes + m_currentByte;
        const uint32_t bits = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                              (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
        m_currentByte += 4;
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    }
}

std::string CCBReader::readUTF8() {
    const long start = m_currentByte;
    if (!take(2)) {
        return {};
    }
    // The length prefix has its high byte first: 01 02 announces 258 bytes of text.
    const unsigned long length = (static_cast<unsigned long>(m_bytes[m_currentByte]) << 8) | m_bytes[m_currentByte + 1];
    if (remainingBytes() < 2 + length) {
        m_currentByte = start;
        fail("a text runs past the end of the document");
        return {};
    }
    const char* text = reinterpret_cast<const char*>(m_bytes + m_currentByte + 2);
    const size_t used = ::strnlen(text, length); // a NUL ends the text early
    // Advances by the stored length and not by the shortened one, so the next read starts at the
    // right place even when a NUL cut the text.
    m_currentByte += static_cast<long>(2 + length);
    return std::string(text, used);
}

// Records refer to strings by their position in the cache, so readStringCache must have run. An
// empty result can be a valid entry or a failure; m_failed tells which.
std::string CCBReader::readCachedString() {
    const auto index = static_cast<uint32_t>(readInt(false));
    if (m_failed) {
        return {};
    }
    if (index >= m_stringCache.size()) {
        fail("a string index is past the string cache");
        return {};
    }
    return m_stringCache[index];
}

// Reads time, easing type, an optional easing option and a value whose layout depends on
// propertyType. Returns an autoreleased keyframe, or null when a read failed. A property type
// without a case consumes no value bytes and leaves the value null.
CCBKeyframe* CCBReader::readKeyframe(int propertyType) {
    auto* keyframe = new CCBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(readFloat());
    const int easingType = readInt(false);
    keyframe->setEasingType(easingType);
    // Only easing types 2 to 7 have an option stored; reading one for another type would eat into
    // the value and shift every later read.
    keyframe->setEasingOpt(easingType >= 2 && easingType <= 7 ? readFloat() : 0.0f);
    CCObject* value = nullptr;
    switch (propertyType) {
    case kCCBPropTypePosition:
    case kCCBPropTypeScaleLock:
    case kCCBPropTypeFloatXY: {
        // Separate statements fix the order, x before y; as arguments of one call the two reads
        // could be evaluated in either order.
        const float x = readFloat();
        const float y = readFloat();
        value = CCArray::create(CCBValue::create(x), CCBValue::create(y), nullptr);
        break;
    }
    case kCCBPropTypeDegrees: value = CCBValue::create(readFloat()); break;
    case kCCBPropTypeCheck: value = CCBValue::create(readBool()); break;
    case kCCBPropTypeByte: value = CCBValue::create(readByte()); break;
    case kCCBPropTypeColor3: {
        ccColor3B colour;
        colour.r = readByte();
        colour.g = readByte();
        colour.b = readByte();
        value = ccColor3BWapper::create(colour);
        break;
    }
    case kCCBPropTypeSpriteFrame: {
        const std::string sheet = readCachedString();
        const std::string file = readCachedString();
        if (m_failed) {
            break;
        }
        // Without a sheet name, file is an image of its own and the frame covers the whole
        // texture, such as 0, 0, 64, 32 for a 64 by 32 texture. If no texture is returned, the
        // keyframe keeps a null value and reading goes on.
        if (sheet.empty()) {
            const std::string path = m_ccbRootPath + file;
            if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str())) {
                const CCSize size = texture->getContentSize();
                value = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height));
            }
        } else {
            const std::string path = m_ccbRootPath + sheet;
            // insert reports true just for a path not yet in the set, so this reader adds each
            // sheet once.
            if (m_loadedSpriteSheets.insert(path).second) {
                CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(path.c_str());
            }
            value = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(file.c_str());
        }
        break;
    }
    default: break;
    }
    if (m_failed) {
        return nullptr;
    }
    keyframe->setValue(value);
    return keyframe;
}

// ---- header, strings, sequences

bool CCBReader::readHeader() {
    if (m_bytes == nullptr) {
        return false;
    }
    if (!take(4)) {
        return false;
    }
    // Low byte first, so the comparison below matches the bytes 69 62 63 63 (hexadecimal) at the
    // start of the data.
    const uint32_t magic = static_cast<uint32_t>(m_bytes[m_currentByte]) |
                           (static_cast<uint32_t>(m_bytes[m_currentByte + 1]) << 8) |
                           (static_cast<uint32_t>(m_bytes[m_currentByte + 2]) << 16) |
                           (static_cast<uint32_t>(m_bytes[m_currentByte + 3]) << 24);
    m_currentByte += 4;
    // m_failed stays unset on this path, so readNodeGraphFromFile returns null without reporting a
    // refusal.
    if (magic != 0x63636269u) {
        return false; // not a builder document: no message
    }
    const int version = readInt(false);
    if (m_failed) {
        return false;
    }
    // The version has to match exactly, since nothing after this point adapts to a different
    // layout.
    if (version != kCCBVersion) {
        CCLog("WARNING! Incompatible ccbi file version (file: %d reader: %d)", version, kCCBVersion);
        fail(nullptr); // said above; the file is named after it
        return false;
    }
    // The reader keeps the flag because the layout of node records depends on it; the manager gets
    // the same value.
    m_jsControlled = readBool();
    m_animationManager->setJSControlled(m_jsControlled);
    return !m_failed;
}

bool CCBReader::readStringCache() {
    const auto count = static_cast<uint32_t>(readInt(false));
    if (m_failed) {
        return false;
    }
    // Checked before reserve, so a wrong count cannot ask for a huge allocation: with 10 bytes
    // left, at most 5 entries pass.
    if (count > remainingBytes() / 2) { // every entry takes two bytes at least
        fail("the string cache is longer than the document");
        return false;
    }
    m_stringCache.reserve(count);
    // An entry's position is the index readCachedString looks up, so empty and duplicate texts are
    // kept too.
    for (uint32_t i = 0; i < count && !m_failed; ++i) {
        m_stringCache.push_back(readUTF8());
    }
    return !m_failed;
}

// Common start of both channel readers. A keyframe takes more than one byte, so a count above the
// bytes left cannot be right. A null seq returns false without setting m_failed.
bool CCBReader::readKeyframeCount(CCBSequence* seq, uint32_t* count) {
    *count = static_cast<uint32_t>(readInt(false));
    if (m_failed || seq == nullptr) {
        return false;
    }
    if (*count > remainingBytes()) {
        fail("a keyframe count is larger than the document");
        return false;
    }
    return true;
}

bool CCBReader::readCallbackKeyframesForSeq(CCBSequence* seq) {
    uint32_t count = 0;
    if (!readKeyframeCount(seq, &count)) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    auto* channel = new CCBSequenceProperty();
    channel->autorelease();
    for (uint32_t i = 0; i < count; ++i) {
        const float time = readFloat();
        const std::string name = readCachedString();
        const int targetType = readInt(false);
        // The channel is handed to seq only after the loop, so a failure here does not leave a
        // half-filled channel behind.
        if (m_failed) {
            return false;
        }
        auto* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setTime(time);
        keyframe->setEasingType(0);
        // The value holds two strings: the name first, then the target type in decimal.
        keyframe->setValue(
            CCArray::create(CCString::create(name), CCString::create(std::to_string(targetType)), nullptr));
        channel->getKeyframes()->addObject(keyframe);
        // The entries have the form of the keys that setCallFunc takes: target type 1 and name
        // onHit give 1:onHit. One is added for each keyframe, duplicates included.
        if (m_jsControlled) {
            m_animationManager->getKeyframeCallbacks()->addObject(
                CCString::create(std::to_string(targetType) + ":" + name));
        }
    }
    seq->setCallbackChannel(channel);
    return true;
}

bool CCBReader::readSoundKeyframesForSeq(CCBSequence* seq) {
    uint32_t count = 0;
    if (!readKeyframeCount(seq, &count)) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    auto* channel = new CCBSequenceProperty();
    channel->autorelease();
    for (uint32_t i = 0; i < count; ++i) {
        const float time = readFloat();
        const std::string file = readCachedString();
        const float pitch = readFloat();
        const float pan = readFloat();
        const float gain = readFloat();
        if (m_failed) {
            return false;
        }
        auto* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setTime(time);
        CCArray* value = nullptr;
        {
            CLocaleScope cLocale; // "%f" in any process locale writes a point
            // The order in the array is file, pitch, pan, gain, all as strings; a pitch of 0.5
            // becomes 0.500000.
            value =
                CCArray::create(CCString::create(file), CCString::createWithFormat("%f", pitch),
                                CCString::createWithFormat("%f", pan), CCString::createWithFormat("%f", gain), nullptr);
        }
        keyframe->setValue(value);
        channel->getKeyframes()->addObject(keyframe);
    }
    seq->setSoundChannel(channel);
    return true;
}

// Fills the manager's sequence list, then its auto-play id. Names come from the string cache, so
// that must be read first.
bool CCBReader::readSequences() {
    const auto count = static_cast<uint32_t>(readInt(false));
    if (m_failed) {
        return false;
    }
    if (count > remainingBytes()) {
        fail("a sequence count is larger than the document");
        return false;
    }
    CCArray* sequences = m_animationManager->getSequences();
    for (uint32_t i = 0; i < count; ++i) {
        auto* seq = new CCBSequence();
        seq->autorelease();
        seq->setDuration(readFloat());
        seq->setName(readCachedString().c_str());
        seq->setSequenceId(readInt(false));
        seq->setChainedSequenceId(readInt(true));
        // The callback channel is stored before the sound channel, and || keeps that order while
        // stopping at the first failure.
        if (m_failed || !readCallbackKeyframesForSeq(seq) || !readSoundKeyframesForSeq(seq)) {
            return false;
        }
        sequences->addObject(seq);
    }
    // Read as signed because -1 stands for a document that starts no sequence by itself.
    m_animationManager->setAutoPlaySequenceId(readInt(true));
    return !m_failed;
}

// ---- node records

CCNode* CCBReader::abandon(CCNode* node) {
    // The set belongs to the record being given up. The null result lets callers log, clean up and
    // leave in one return statement.
    m_animatedProps.reset();
    if (node != nullptr) {
        node->cleanup(); // actions of embedded auto-plays let go of the partial tree
    }
    return nullptr;
}

// Reads one record: class name, outlet data, keyframes, properties, then children. The node
// returned need not be the one the loader made, as a filled placeholder is replaced by its
// embedded root. A null result always comes with m_failed set.
CCNode* CCBReader::readNodeGraph(CCNode* parent) {
    // The destructor lowers the count on each way out, so m_nodeDepth equals the number of records
    // open at the moment and limits the recursion.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_nodeDepth);
    if (m_nodeDepth > kMaxNodeDepth) {
        fail("node records nest too deep");
        return nullptr;
    }

    const std::string className = readCachedString();
    std::string jsControlledName;
    // This string is stored just in script-controlled documents; reading it in others would
    // consume the next field.
    if (m_jsControlled) {
        jsControlledName = readCachedString();
    }
    const int memberVarAssignmentType = readInt(false);
    std::string memberVarAssignmentName;
    if (memberVarAssignmentType != kCCBTargetTypeNone) {
        memberVarAssignmentName = readCachedString();
    }
    if (m_failed) {
        return nullptr;
    }

    CCNodeLoader* loader =
        m_nodeLoaderLibrary != nullptr ? m_nodeLoaderLibrary->getCCNodeLoader(className.c_str()) : nullptr;
    if (loader == nullptr) {
        // The record's bytes cannot be skipped without its loader.
        CCLog("no corresponding node loader for %s", className.c_str());
        fail(nullptr);
        return nullptr;
    }
    CCNode* node = loader->loadCCNode(parent, this);
    if (node == nullptr) {
        fail("a loader made no node");
        return nullptr;
    }
    // A node is made before its children are read, so the first one to get here is the document's
    // root. It must be set by now because outlets of the nodes below may be aimed at it.
    if (m_animationManager->getRootNode() == nullptr) {
        m_animationManager->setRootNode(node);
    }
    if (m_jsControlled && node == m_animationManager->getRootNode()) {
        m_animationManager->setDocumentControllerName(jsControlledName);
    }

    // Keyframes by sequence, then by property name.
    CCDictionary* seqs = CCDictionary::create();
    // Names of the properties animated on this node. The set is complete before parseProperties
    // runs and is dropped before the children are read, since their records build sets of their
    // own.
    m_animatedProps = std::make_unique<std::set<std::string>>();
    const auto numSequences = static_cast<uint32_t>(readInt(false));
    // After a failed read the count is 0 and the reason is already logged, hence the m_failed test
    // in front.
    if (!m_failed && numSequences > remainingBytes()) {
        fail("an animated sequence count is larger than the document");
    }
    for (uint32_t i = 0; i < numSequences && !m_failed; ++i) {
        const int seqId = readInt(false);
        CCDictionary* seqNodeProps = CCDictionary::create();
        const auto numProps = static_cast<uint32_t>(readInt(false));
        if (!m_failed && numProps > remainingBytes()) {
            fail("an animated property count is larger than the document");
        }
        for (uint32_t j = 0; j < numProps && !m_failed; ++j) {
            auto* seqProp = new CCBSequenceProperty();
            seqProp->autorelease();
            const std::string name = readCachedString();
            const int type = readInt(false);
            seqProp->setName(name.c_str());
            seqProp->setType(type);
            m_animatedProps->insert(name);
            const auto numKeyframes = static_cast<uint32_t>(readInt(false));
            if (!m_failed && numKeyframes > remainingBytes()) {
                fail("a keyframe count is larger than the document");
            }
            for (uint32_t k = 0; k < numKeyframes && !m_failed; ++k) {
                if (CCBKeyframe* keyframe = readKeyframe(type)) {
                    seqProp->getKeyframes()->addObject(keyframe);
                }
            }
            if (!m_failed && name.empty()) {
                fail("an animated property has no name");
            }
            if (!m_failed) {
                seqNodeProps->setObject(seqProp, name);
            }
        }
        if (!m_failed) {
            // Sequence ids are integer keys at this level and property names are string keys one
            // level down; a CCDictionary takes one kind of key, so the levels must stay separate.
            seqs->setObject(seqNodeProps, static_cast<intptr_t>(seqId));
        }
    }
    if (m_failed) {
        return abandon(node);
    }
    // A node without keyframes is not registered with the manager.
    if (seqs->count() > 0) {
        m_animationManager->addNode(node, seqs);
    }

    // The loader reads the stored properties through this reader and has to stop exactly at their
    // end, because the child count comes next in the data.
    loader->parseProperties(node, parent, this);
    if (m_failed) {
        return abandon(node);
    }

    bool isCCBFile = false;
    // A placeholder that holds an embedded root is swapped for it. The placement and the keyframes
    // registered above carry over, and from here on node means the embedded root, so the outlet
    // and the children of this record go to it.
    if (auto* placeholder = dynamic_cast<CCBFile*>(node)) {
        if (CCNode* embedded = placeholder->getCCBFileNode()) {
            isCCBFile = true;
            embedded->setPosition(placeholder->getPosition());
            embedded->setRotation(placeholder->getRotation());
            embedded->setScaleX(placeholder->getScaleX());
            embedded->setScaleY(placeholder->getScaleY());
            embedded->setTag(placeholder->getTag());
            embedded->setVisible(true);
            m_animationManager->moveAnimationsFromNode(placeholder, embedded);
            if (m_animationManager->getRootNode() == placeholder) {
                m_animationManager->setRootNode(embedded); // the placeholder goes away
            }
            // Clearing the placeholder releases its reference, which may be the last one; this
            // retain keeps the root alive and the autorelease balances it.
            embedded->retain();
            placeholder->setCCBFileNode(nullptr);
            embedded->autorelease();
            node = embedded;
        }
        // Without an embedded document the placeholder stays, an empty node.
    }

    if (memberVarAssignmentType != kCCBTargetTypeNone) {
        if (!m_jsControlled) {
            CCObject* target = nullptr;
            if (memberVarAssignmentType == kCCBTargetTypeDocumentRoot) {
                target = m_animationManager->getRootNode();
            } else if (memberVarAssignmentType == kCCBTargetTypeOwner) {
                target = m_owner;
            }
            if (target != nullptr) {
                bool assigned = false;
                // A target that implements the interface is asked first; the reader's own assigner
                // gets the node when the target declines it or cannot be asked.
                if (auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(target)) {
                    assigned = assigner->onAssignCCBMemberVariable(target, memberVarAssignmentName.c_str(), node);
                }
                if (!assigned && m_memberVariableAssigner != nullptr) {
                    m_memberVariableAssigner->onAssignCCBMemberVariable(target, memberVarAssignmentName.c_str(), node);
                }
            }
        } else if (memberVarAssignmentType == kCCBTargetTypeDocumentRoot) {
            // Name and node go into parallel lists, so the two calls belong together; the owner
            // branch below does the same with the reader's lists.
            m_animationManager->addDocumentOutletName(memberVarAssignmentName);
            m_animationManager->addDocumentOutletNode(node);
        } else {
            addOwnerOutletName(memberVarAssignmentName);
            addOwnerOutletNode(node);
        }
    }

    CCDictionary* customProperties = loader->getCustomProperties();
    if (customProperties->count() > 0 && !m_jsControlled) {
        // Custom properties are offered just to nodes that implement the interface, with the
        // reader's assigner as fallback for each one not taken.
        if (auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(node)) {
            CCDictElement* entry = nullptr;
            CCDICT_FOREACH(customProperties, entry) {
                auto* value = static_cast<CCBValue*>(entry->getObject());
                bool taken = assigner->onAssignCCBCustomProperty(node, entry->getStrKey(), value);
                if (!taken && m_memberVariableAssigner != nullptr) {
                    m_memberVariableAssigner->onAssignCCBCustomProperty(node, entry->getStrKey(), value);
                }
            }
        }
    }
    m_animatedProps.reset();

    const auto numChildren = static_cast<uint32_t>(readInt(false));
    if (!m_failed && numChildren > remainingBytes()) {
        fail("a child count is larger than the document");
    }
    for (uint32_t i = 0; i < numChildren && !m_failed; ++i) {
        // A null child means that m_failed is set. That ends the loop and gives up this node as
        // well, so a failure unwinds through all open records.
        if (CCNode* child = readNodeGraph(node)) {
            node->addChild(child);
        }
    }
    if (m_failed) {
        return abandon(node);
    }

    // Runs after the children are attached, so the listener sees the complete subtree. An embedded
    // root is left out because the reader of its own document has already announced it.
    if (!isCCBFile) {
        if (auto* listener = dynamic_cast<CCNodeLoaderListener*>(node)) {
            listener->onNodeLoaded(node, loader);
        } else if (m_nodeLoaderListener != nullptr) {
            m_nodeLoaderListener->onNodeLoaded(node, loader);
        }
    }
    return node;
}

// ---- documents

CCNode* CCBReader::readFileWithCleanUp(bool cleanUp, CCDictionary* animationManagers) {
    // The three steps follow the order of the data, and the later ones depend on the earlier:
    // sequences and node records look their names up in the string cache.
    if (!readHeader() || !readStringCache() || !readSequences()) {
        m_animationManager->setRootNode(nullptr);
        return nullptr;
    }
    // The roots read on the way land in a dictionary of this document's own,
    // merged into the caller's only when the whole document was read, so a
    // failed document leaves no address of its freed tree behind.
    replaceRetained(m_animationManagers, CCDictionary::create());
    CCNode* root = readNodeGraph(nullptr);
    if (root == nullptr || m_failed) {
        // The manager does not retain its root, so it must forget the pointer before the partial
        // tree goes away.
        m_animationManager->setRootNode(nullptr);
        return nullptr;
    }
    // The key is the root's address. Documents embedded in this one have merged their own entries
    // during readNodeGraph.
    m_animationManagers->setObject(m_animationManager, reinterpret_cast<intptr_t>(root));
    if (animationManagers != nullptr) {
        CCDictElement* entry = nullptr;
        CCDICT_FOREACH(m_animationManagers, entry) {
            animationManagers->setObject(entry->getObject(), entry->getIntKey());
        }
    }
    // Has to happen before managers are attached, because it clears the user object of each node.
    // Embedded reads pass false and leave this to the outermost one, whose tree contains theirs.
    if (cleanUp) {
        cleanUpNodeGraph(root);
    }
    return root;
}

CCNode* CCBReader::readNodeGraphFromData(CCData* data, CCObject* owner, const CCSize& parentSize) {
    // m_bytes points into data, so the reader keeps data retained for as long as it may read from
    // it.
    replaceRetained(m_data, data);
    m_bytes = data != nullptr ? data->getBytes() : nullptr;
    m_currentByte = 0;
    m_currentBit = 0;
    replaceRetained(m_owner, owner);
    m_animationManager->setRootContainerSize(parentSize);
    m_animationManager->setOwner(owner);

    CCDictionary* managers = CCDictionary::create();
    CCNode* root = readFileWithCleanUp(true, managers);
    if (root == nullptr) {
        return nullptr;
    }
    const int autoPlay = m_animationManager->getAutoPlaySequenceId();
    // -1 starts nothing. A script-controlled document is not started here either; its roots and
    // managers are listed below instead.
    if (autoPlay != -1 && !m_jsControlled) {
        m_animationManager->runAnimationsForSequenceIdTweenDuration(autoPlay, 0);
    }
    if (m_jsControlled) {
        // newArray hands over one reference and replaceRetained adds another; the release leaves
        // the member's. A list from an earlier call is let go.
        replaceRetained(m_nodesWithAnimationManagers, newArray());
        m_nodesWithAnimationManagers->release();
        replaceRetained(m_animationManagersForNodes, newArray());
        m_animationManagersForNodes->release();
    }
    CCDictElement* entry = nullptr;
    CCDICT_FOREACH(managers, entry) {
        // The integer key is the root's address as stored by readFileWithCleanUp, so it converts
        // back to the node.
        auto* node = reinterpret_cast<CCNode*>(entry->getIntKey());
        auto* manager = static_cast<CCBAnimationManager*>(entry->getObject());
        node->setUserObject(manager);
        if (m_jsControlled) {
            // Both lists grow together, so the same index gives a root and its manager.
            m_nodesWithAnimationManagers->addObject(node);
            m_animationManagersForNodes->addObject(manager);
        }
    }
    return root;
}

// The caller owns the returned buffer and frees it with delete[]; null means that the file could
// not be read.
unsigned char* CCBReader::readWholeFile(const std::string& path, unsigned long* size) {
    *size = 0;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string full = files->fullPathForFilename(path.c_str());
    return files->getFileData(full.c_str(), "rb", size);
}

CCNode* CCBReader::readNodeGraphFromFile(const char* fileName, CCObject* owner, const CCSize& parentSize) {
    if (fileName == nullptr || fileName[0] == '\0') {
        return nullptr; // ignored: an empty name names no document
    }
    std::string name = fileName;
    // Both menu and menu.ccbi lead to menu.ccbi.
    if (!endsWith(fileName, ".ccbi")) {
        name += ".ccbi";
    }
    const std::string full = CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
    // Recorded before anything is read, so that readEmbeddedDocument recognises a document that
    // embeds itself, directly or through others.
    m_openFiles.push_back(full);
    unsigned long size = 0;
    unsigned char* bytes = readWholeFile(name, &size);
    if (bytes == nullptr) {
        return nullptr; // the file cannot be read: no node
    }
    auto* data = new CCData(bytes, size);
    delete[] bytes;
    CCNode* root = readNodeGraphFromData(data, owner, parentSize);
    // readNodeGraphFromData has retained data for the reader, so this drops just the local
    // reference.
    data->release();
    if (root == nullptr && m_failed) {
        // The refusal's own line says why but not of which file.
        ccRefuseInput(full, "the builder document is not read");
    }
    return root;
}

CCNode* CCBReader::readNodeGraphFromFile(const char* fileName, CCObject* owner) {
    return readNodeGraphFromFile(fileName, owner, winSize());
}

// Returns a scene even when the document could not be read; it then has no child from it.
CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* fileName, CCObject* owner, const CCSize& parentSize) {
    CCNode* root = readNodeGraphFromFile(fileName, owner, parentSize);
    CCScene* scene = CCScene::create();
    if (root != nullptr) {
        scene->addChild(root);
    }
    return scene;
}

CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* fileName, CCObject* owner) {
    return createSceneWithNodeGraphFromFile(fileName, owner, winSize());
}

// Reads a document with a nested reader and returns its root. A null result does not end the outer
// read: the nested reader has its own m_failed, and this one stays as it was.
CCNode* CCBReader::readEmbeddedDocument(const std::string& file, CCNode* parent) {
    // With root path ui/ and file button.ccb, the name becomes ui/button.ccbi.
    const std::string name = deletePathExtension((m_ccbRootPath + file).c_str()) + ".ccbi";
    const std::string full = CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
    // The list is handed down by copy and so names the enclosing documents, not the neighbours: a
    // file may be embedded twice side by side, but not inside itself.
    if (std::find(m_openFiles.begin(), m_openFiles.end(), full) != m_openFiles.end()) {
        CCLog("CCBReader: %s embeds a document still being read; its placeholder stays empty", name.c_str());
        return nullptr;
    }
    if (m_embedLevel >= kMaxEmbedDepth) {
        CCLog("CCBReader: %s is embedded more than %d levels deep; its placeholder stays empty", name.c_str(),
              kMaxEmbedDepth);
        return nullptr;
    }
    unsigned long size = 0;
    unsigned char* bytes = readWholeFile(name, &size);
    if (bytes == nullptr) {
        return nullptr; // the file cannot be read: the placeholder stays empty
    }
    auto* nested = new CCBReader(this);
    nested->autorelease();
    nested->m_openFiles.push_back(full);
    nested->m_embedLevel = m_embedLevel + 1;
    // The embedded document is laid out against the node it is placed in; without a parent, the
    // container size of this document applies.
    nested->m_animationManager->setRootContainerSize(parent != nullptr ? parent->getContentSize()
                                                                       : m_animationManager->getRootContainerSize());
    auto* data = new CCData(bytes, size);
    delete[] bytes;
    replaceRetained(nested->m_data, data);
    data->release();
    // The nested reader still holds data after the release above, so the pointer remains valid.
    nested->m_bytes = data->getBytes();
    nested->m_currentByte = 0;
    nested->m_currentBit = 0;
    replaceRetained(nested->m_owner, m_owner);
    nested->m_animationManager->setOwner(m_owner);

    // Merges the nested managers into m_animationManagers, which readFileWithCleanUp of this
    // reader has created; a document that fails adds no entries.
    CCNode* root = nested->readFileWithCleanUp(false, m_animationManagers);
    if (root == nullptr) {
        if (nested->m_failed) {
            ccRefuseInput(full, "the embedded builder document is not read; its placeholder stays empty");
        }
        return nullptr;
    }
    const int autoPlay = nested->m_animationManager->getAutoPlaySequenceId();
    // Done here because readNodeGraphFromData starts just the outermost document's sequence.
    if (autoPlay != -1) {
        nested->m_animationManager->runAnimationsForSequenceIdTweenDuration(autoPlay, 0);
    }
    // Without an owner object, the nested reader's owner entries are handed up one level, and by
    // repetition arrive in the outermost reader's lists.
    if (nested->m_jsControlled && m_jsControlled && m_owner == nullptr) {
        const auto callbacks = nested->m_ownerCallbackNames.size();
        if (callbacks > 0 && nested->m_ownerCallbackNodes->count() > 0) {
            // Names and nodes pair up by index; the loop stops at the shorter list.
            for (size_t i = 0; i < callbacks && i < nested->m_ownerCallbackNodes->count(); ++i) {
                addOwnerCallbackName(nested->m_ownerCallbackNames[i]);
                addOwnerCallbackNode(
                    static_cast<CCNode*>(nested->m_ownerCallbackNodes->objectAtIndex(static_cast<unsigned int>(i))));
            }
        }
        const auto outlets = nested->m_ownerOutletNames.size();
        if (outlets > 0 && nested->m_ownerOutletNodes->count() > 0) {
            for (size_t i = 0; i < outlets && i < nested->m_ownerOutletNodes->count(); ++i) {
                addOwnerOutletName(nested->m_ownerOutletNames[i]);
                addOwnerOutletNode(
                    static_cast<CCNode*>(nested->m_ownerOutletNodes->objectAtIndex(static_cast<unsigned int>(i))));
            }
        }
    }
    return root;
}

// Clears the user object of the node and its descendants, depth first. getChildren may be null for
// a node that has none.
void CCBReader::cleanUpNodeGraph(CCNode* node) {
    node->setUserObject(nullptr);
    if (CCArray* children = node->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            cleanUpNodeGraph(static_cast<CCNode*>(children->objectAtIndex(i)));
        }
    }
}

// ---- lists

void CCBReader::addOwnerCallbackNode(CCNode* node) {
    if (node != nullptr) {
        m_ownerCallbackNodes->addObject(node);
    }
}

void CCBReader::addOwnerCallbackControlEvents(unsigned int mask) {
    // The mask is stored as a signed integer; casting it back to unsigned gives the same bits.
    m_ownerCallbackControlEvents->addObject(CCInteger::create(static_cast<int>(mask)));
}

void CCBReader::addOwnerOutletNode(CCNode* node) {
    if (node != nullptr) {
        m_ownerOutletNodes->addObject(node);
    }
}

// Document entries are kept by the animation manager and can outlast the reader with it, whereas
// owner entries are kept by the reader itself.
void CCBReader::addDocumentCallbackName(const std::string& name) { m_animationManager->addDocumentCallbackName(name); }

void CCBReader::addDocumentCallbackNode(CCNode* node) { m_animationManager->addDocumentCallbackNode(node); }

void CCBReader::addDocumentCallbackControlEvents(unsigned int mask) {
    m_animationManager->addDocumentCallbackControlEvents(mask);
}

CCArray* CCBReader::getOwnerCallbackNames() { return stringsToArray(m_ownerCallbackNames); }

CCArray* CCBReader::getOwnerOutletNames() { return stringsToArray(m_ownerOutletNames); }

// ---- static helpers

float CCBReader::getResolutionScale() { return g_resolutionScale; }

// One value for the whole process, shared by all readers and not kept per document.
void CCBReader::setResolutionScale(float scale) { g_resolutionScale = scale; }

// ui/menu.ccbi gives menu.ccbi. Text without a slash comes back whole, text ending in a slash
// gives an empty string, and so does null.
std::string CCBReader::lastPathComponent(const char* path) {
    const std::string text = path != nullptr ? path : "";
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Cuts at the last dot: menu.ccb gives menu. Text without a dot comes back unchanged, and null
// gives an empty string.
std::string CCBReader::deletePathExtension(const char* path) {
    const std::string text = path != nullptr ? path : "";
    const auto dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

// Compares the tail byte by byte, so case matters: for menu.ccbi and .ccbi it starts at offset 9 -
// 5 = 4. The length test comes first because the offset would wrap around for a text shorter than
// the ending.
bool CCBReader::endsWith(const char* text, const char* ending) {
    if (text == nullptr || ending == nullptr) {
        return false;
    }
    const size_t textLength = std::strlen(text);
    const size_t endingLength = std::strlen(ending);
    return textLength >= endingLength && std::memcmp(text + textLength - endingLength, ending, endingLength) == 0;
}

} // namespace engine::extension
