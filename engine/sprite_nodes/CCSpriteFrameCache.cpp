/*
 * Turns sprite-sheet property lists into sprite frames and hands them out by name. A sheet is read
 * into a dictionary, its texture comes from the caller or the texture cache, and
 * addSpriteFramesWithDictionary builds a frame for each new entry according to the sheet's format.
 * Lookups try the frame names first and then the aliases, which lead to a frame name and hold no
 * frame themselves. The methods share three containers that exist only after init, which
 * sharedSpriteFrameCache runs on the instance it makes. The set of loaded sheet names keeps the
 * one-argument loader from reading a sheet again.
 */
#include "sprite_nodes/CCSpriteFrameCache.h"

#include <cstdlib>

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCNS.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/Checks.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace engine {

namespace {

CCSpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Warnings of the sheet reader carry the operation's name.
void warn(const char* message) { CCLog("%s : %s", "addSpriteFramesWithDictionary", message); }

// The sheet read as a dictionary the caller owns; null, with a log line, when
// the file is missing or is not a dictionary.
CCDictionary* readSheet(const char* plist) {
    // The resolved path serves the read alone; the log line and the set of loaded names use the
    // name as the caller gave it, so two spellings of one path count as two sheets.
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    CCDictionary* dictionary = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (!dictionary) {
        CCLog("CCSpriteFrameCache: couldn't read the sprite sheet %s", plist);
    }
    return dictionary;
}

// The pointer belongs to the string object, not to the caller, so the result is parsed or copied
// at once.
const char* textOf(CCDictionary* dictionary, const char* key) { return dictionary->valueForKey(key)->getCString(); }

} // namespace

// Leaves the three containers null. Other methods use them without a test, so init has to run
// before anything is added, looked up or removed.
CCSpriteFrameCache::CCSpriteFrameCache() = default;

CCSpriteFrameCache::~CCSpriteFrameCache() {
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
    // The set is a plain C++ object without a reference count, hence delete where the dictionaries
    // are released.
    delete m_pLoadedFileNames;
}

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache() {
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new CCSpriteFrameCache();
        s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

// Nulling the pointer is what makes the next sharedSpriteFrameCache build a new instance. Only
// this reference is dropped, so a caller that retained the old cache still has it.
void CCSpriteFrameCache::purgeSharedSpriteFrameCache() { CC_SAFE_RELEASE_NULL(s_sharedSpriteFrameCache); }

// Gives the cache new, empty storage; what it held is released.
bool CCSpriteFrameCache::init() {
    // On the first call the pointers are null and these three lines do nothing; on a later call
    // they keep the old containers from leaking.
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
    delete m_pLoadedFileNames;
    m_pSpriteFrames = new CCDictionary();
    m_pSpriteFramesAliases = new CCDictionary();
    m_pLoadedFileNames = new std::set<std::string>();
    return true;
}

void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* texture) {
    auto* metadata = dynamic_cast<CCDictionary*>(dictionary->objectForKey("metadata"));
    auto* frames = dynamic_cast<CCDictionary*>(dictionary->objectForKey("frames"));
    // A sheet without metadata counts as format 0, the layout with one number per key.
    int format = metadata ? metadata->valueForKey("format")->intValue() : 0;
    // The format comes from the file: an unknown one is reported, not fatal.
    if (!CCCheck(format >= 0 && format <= 3,
                 "format is not supported for CCSpriteFrameCache addSpriteFramesWithDictionary:textureFilename:")) {
        return;
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(frames, element) {
        auto* frameDict = dynamic_cast<CCDictionary*>(element->getObject());
        std::string name = element->getStrKey();
        // A name the file gives as empty (or starting with a NUL byte) names
        // no frame: it is skipped, as a frame that is no dictionary is.
        if (!frameDict || name.empty() || m_pSpriteFrames->objectForKey(name)) {
            // A frame already stored under the name stays as it is, unlike in addSpriteFrame, and
            // the aliases of a skipped entry are not registered either.
            continue;
        }
        auto* frame = new CCSpriteFrame();
        if (format == 0) {
            float x = frameDict->valueForKey("x")->floatValue();
            float y = frameDict->valueForKey("y")->floatValue();
            float w = frameDict->valueForKey("width")->floatValue();
            float h = frameDict->valueForKey("height")->floatValue();
            float ox = frameDict->valueForKey("offsetX")->floatValue();
            float oy = frameDict->valueForKey("offsetY")->floatValue();
            int ow = frameDict->valueForKey("originalWidth")->intValue();
            int oh = frameDict->valueForKey("originalHeight")->intValue();
            // A zero original size only causes the warning; the frame is still built and stored
            // with it.
            if (ow == 0 || oh == 0) {
                warn("engine: WARNING: originalWidth/Height not found on the CCSpriteFrame. AnchorPoint won't work "
                     "as expected. Regenrate the .plist");
            }
            // The sign is dropped, so an originalWidth of -32 is taken as 32.
            ow = std::abs(ow);
            oh = std::abs(oh);
            frame->initWithTexture(texture, CCRect(x, y, w, h), false, CCPoint(ox, oy),
                                   CCSize(static_cast<float>(ow), static_cast<float>(oh)));
        } else if (format == 1 || format == 2) {
            CCRect rect = CCRectFromString(textOf(frameDict, "frame"));
            // The rotated key is looked at in format 2 only; a format 1 frame is stored as not
            // rotated even if the key is there.
            bool rotated = format == 2 && frameDict->valueForKey("rotated")->boolValue();
            CCPoint offset = CCPointFromString(textOf(frameDict, "offset"));
            CCSize sourceSize = CCSizeFromString(textOf(frameDict, "sourceSize"));
            frame->initWithTexture(texture, rect, rotated, offset, sourceSize);
        } else {
            // Format 3 splits the rectangle over two keys: the position comes from textureRect and
            // the size from spriteSize. With textureRect {{10,20},{32,64}} and spriteSize {64,32}
            // the frame gets origin (10,20) and size 64 x 32; the size inside textureRect is
            // ignored.
            CCSize spriteSize = CCSizeFromString(textOf(frameDict, "spriteSize"));
            CCPoint spriteOffset = CCPointFromString(textOf(frameDict, "spriteOffset"));
            CCSize spriteSourceSize = CCSizeFromString(textOf(frameDict, "spriteSourceSize"));
            CCRect textureRect = CCRectFromString(textOf(frameDict, "textureRect"));
            bool textureRotated = frameDict->valueForKey("textureRotated")->boolValue();
            auto* aliases = dynamic_cast<CCArray*>(frameDict->objectForKey("aliases"));
            CCObject* object = nullptr;
            CCARRAY_FOREACH(aliases, object) {
                auto* alias = dynamic_cast<CCString*>(object);
                if (!alias || alias->getCString()[0] == '\0') {
                    continue;
                }
                std::string key = alias->getCString();
                if (m_pSpriteFramesAliases->objectForKey(key)) {
                    CCString* message = CCString::createWithFormat(
                        "engine: WARNING: an alias with name %s already exists", key.c_str());
                    warn(message->getCString());
                }
                // The alias maps to the frame's name, not to the frame, so it adds no reference
                // that removeUnusedSpriteFrames would count. After a warning the newer alias
                // replaces the older.
                m_pSpriteFramesAliases->setObject(CCString::create(name), key);
            }
            frame->initWithTexture(
                texture, CCRect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height),
                textureRotated, spriteOffset, spriteSourceSize);
        }
        m_pSpriteFrames->setObject(frame, name);
        // The dictionary has retained the frame, so giving up the reference from new leaves the
        // cache as its only holder. Without this the retain count could not fall to the 1 that
        // removeUnusedSpriteFrames looks for.
        frame->release();
    }
}

// Does not consult the set of loaded names, so every call reads the file; names already stored are
// then skipped one by one.
void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, CCTexture2D* texture) {
    CCDictionary* dictionary = readSheet(plist);
    if (!dictionary) {
        return;
    }
    addSpriteFramesWithDictionary(dictionary, texture);
    dictionary->release();
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, const char* textureFileName) {
    CCAssert(textureFileName, "texture name should not be null");
    // The texture is fetched before the sheet is opened, so a failed image load costs no parsing.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(textureFileName);
    if (texture) {
        addSpriteFramesWithFile(plist, texture);
    } else {
        CCLog("engine: CCSpriteFrameCache: couldn't load texture file. File not found %s", textureFileName);
    }
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist) {
    CCAssert(plist, "plist filename should not be NULL");
    if (m_pLoadedFileNames->count(plist)) {
        return;
    }
    CCDictionary* dictionary = readSheet(plist);
    if (!dictionary) {
        return;
    }
    std::string texturePath;
    if (auto* metadata = dynamic_cast<CCDictionary*>(dictionary->objectForKey("metadata"))) {
        texturePath = textOf(metadata, "textureFileName");
    }
    if (!texturePath.empty()) {
        // The name in the metadata is relative to the sheet, so it is resolved against the sheet's
        // path and not the working directory.
        texturePath = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(texturePath.c_str(), plist);
    } else {
        texturePath = plist;
        // Only a "." after the last "/" starts an extension; a name without
        // one gets ".png" appended whole.
        size_t dot = texturePath.rfind('.');
        if (dot != std::string::npos) {
            texturePath.erase(dot);
        }
        texturePath += ".png";
        CCLog("engine: CCSpriteFrameCache: Trying to use file %s as texture", texturePath.c_str());
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    if (texture) {
        addSpriteFramesWithDictionary(dictionary, texture);
        // Recorded only once the texture has loaded: after a missing sheet or image, a later call
        // with the same name tries again.
        m_pLoadedFileNames->insert(plist);
    } else {
        CCLog("engine: CCSpriteFrameCache: Couldn't load texture");
    }
    dictionary->release();
}

void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* frame, const char* frameName) {
    m_pSpriteFrames->setObject(frame, frameName);
}

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* name) {
    if (!name) {
        return nullptr;
    }
    // Frame names win over aliases: an alias spelled like a stored frame is not followed here.
    auto* frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(name));
    if (frame) {
        return frame;
    }
    auto* target = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(name));
    if (target) {
        // An alias can outlive its frame, because removing frames by sheet, by texture or as
        // unused leaves the alias table alone.
        frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(target->getCString()));
        if (!frame) {
            CCLog("engine: CCSpriteFrameCache: Frame '%s' not found", name);
        }
    }
    return frame;
}

void CCSpriteFrameCache::removeSpriteFrames() {
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames() {
    bool removed = false;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pSpriteFrames, element) {
        // A count of 1 is the dictionary's own reference, so nobody else has retained the frame.
        if (element->getObject()->retainCount() == 1) {
            CCLog("engine: CCSpriteFrameCache: removing unused frame: %s", element->getStrKey());
            m_pSpriteFrames->removeObjectForElememt(element);
            removed = true;
        }
    }
    // Frames don't record which sheet they came from, so one removal forgets all sheet names;
    // loading a sheet again then puts back just its missing frames.
    if (removed) {
        m_pLoadedFileNames->clear();
    }
}

void CCSpriteFrameCache::removeSpriteFrameByName(const char* name) {
    if (!name) {
        return;
    }
    // Given an alias, this removes the frame it stands for together with that alias; other aliases
    // of the same frame stay.
    auto* target = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(name));
    if (target) {
        m_pSpriteFrames->removeObjectForKey(target->getCString());
        m_pSpriteFramesAliases->removeObjectForKey(name);
    } else {
        m_pSpriteFrames->removeObjectForKey(name);
    }
    m_pLoadedFileNames->clear();
}

// Matches by name alone, whichever sheet or call stored the frame.
void CCSpriteFrameCache::removeSpriteFramesFromDictionary(CCDictionary* dictionary) {
    auto* frames = dynamic_cast<CCDictionary*>(dictionary->objectForKey("frames"));
    CCArray* keys = CCArray::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(frames, element) {
        if (m_pSpriteFrames->objectForKey(element->getStrKey())) {
            keys->addObject(CCString::create(element->getStrKey()));
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keys);
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const char* plist) {
    // The sheet is read again to learn its frame names. If that fails, nothing is removed and the
    // sheet still counts as loaded.
    CCDictionary* dictionary = readSheet(plist);
    if (!dictionary) {
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
    m_pLoadedFileNames->erase(plist);
    dictionary->release();
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture) {
    CCArray* keys = CCArray::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pSpriteFrames, element) {
        auto* frame = static_cast<CCSpriteFrame*>(element->getObject());
        // For a frame that has only a file name, getTexture asks the texture cache, so such frames
        // are matched too.
        if (frame->getTexture() == texture) {
            keys->addObject(CCString::create(element->getStrKey()));
        }
    }
    // Removal waits until the walk is over, so the dictionary does not change while it is being
    // iterated.
    m_pSpriteFrames->removeObjectsForKeys(keys);
}

} // namespace engine
