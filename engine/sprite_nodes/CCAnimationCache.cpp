/*
 * Keeps animations by name and fills itself from property lists. Loading a file turns it into a
 * dictionary, then loads the sprite sheets it names, and then hands the animations to one of two
 * parsers chosen by the format number. The sheets have to come first, because the parsers look up
 * each sprite frame by name in the sprite frame cache. A parser collects the frames it finds in a
 * temporary array, builds an animation from them and stores it in the shared cache. Bad entries
 * are skipped one at a time, so one faulty animation does not stop the rest.
 */
#include "sprite_nodes/CCAnimationCache.h"

#include <string>

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Checks.h"

namespace engine {

namespace {

CCAnimationCache* s_sharedAnimationCache = nullptr;

// A new frame for the temporary list (the animation copies it).
void appendFrame(CCArray* frames, CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo) {
    // The array retains the frame, so the reference from new is dropped at the end and the frame
    // lives as long as the list needs it.
    auto* frame = new CCAnimationFrame();
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frames->addObject(frame);
    frame->release();
}

} // namespace

// Empty storage from the start: a cache made by a script works before init.
CCAnimationCache::CCAnimationCache() : m_pAnimations(new CCDictionary()) {}

CCAnimationCache::~CCAnimationCache() { CC_SAFE_RELEASE(m_pAnimations); }

// Created on first use, with no locking, so calls must come from one thread.
CCAnimationCache* CCAnimationCache::sharedAnimationCache() {
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new CCAnimationCache();
        s_sharedAnimationCache->init();
    }
    return s_sharedAnimationCache;
}

// The pointer is cleared as well, so the next sharedAnimationCache() call starts a new, empty
// cache. An animation retained elsewhere outlives the purge.
void CCAnimationCache::purgeSharedAnimationCache() { CC_SAFE_RELEASE_NULL(s_sharedAnimationCache); }

// Gives the cache new, empty storage; what it held is released.
bool CCAnimationCache::init() {
    CC_SAFE_RELEASE(m_pAnimations);
    m_pAnimations = new CCDictionary();
    return true;
}

// The animation is held by the dictionary, so the caller may release its own reference afterwards.
void CCAnimationCache::addAnimation(CCAnimation* animation, const char* name) {
    m_pAnimations->setObject(animation, name);
}

void CCAnimationCache::removeAnimationByName(const char* name) {
    if (!name) {
        return;
    }
    m_pAnimations->removeObjectForKey(name);
}

// The unchecked cast relies on addAnimation accepting nothing but a CCAnimation. The result is not
// retained for the caller, who must retain it to keep it past its removal.
CCAnimation* CCAnimationCache::animationByName(const char* name) {
    return static_cast<CCAnimation*>(m_pAnimations->objectForKey(name));
}

// Format 1: each animation has a list of sprite frame names and one delay. Every frame lasts one
// unit, so the delay is the time per frame: 5 frames at 0.2 give 1 second.
void CCAnimationCache::parseVersion1(CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(animations, element) {
        const char* name = element->getStrKey();
        auto* description = dynamic_cast<CCDictionary*>(element->getObject());
        // A description of the wrong type, a missing list and a list of the wrong type all end as
        // null here, and the animation is skipped.
        auto* frameNames = description ? dynamic_cast<CCArray*>(description->objectForKey("frames")) : nullptr;
        if (!frameNames) {
            CCLog("engine: CCAnimationCache: Animation '%s' found in dictionary without any frames - cannot add to "
                  "animation cache.",
                  name);
            continue;
        }
        float delay = description->valueForKey("delay")->floatValue();
        CCArray* frames = CCArray::createWithCapacity(frameNames->count());
        CCObject* object = nullptr;
        CCARRAY_FOREACH(frameNames, object) {
            auto* frameName = dynamic_cast<CCString*>(object);
            const char* text = frameName ? frameName->getCString() : "";
            CCSpriteFrame* spriteFrame = frameCache->spriteFrameByName(text);
            if (!spriteFrame) {
                CCLog("engine: CCAnimationCache: Animation '%s' refers to frame '%s' which is not currently in the "
                      "CCSpriteFrameCache. This frame will not be added to the animation.",
                      name, text);
                continue;
            }
            appendFrame(frames, spriteFrame, 1, nullptr);
        }
        // An animation is stored if at least one frame was found. With 4 names and 3 known frames
        // it is added with 3 and a warning is logged; with none known it is left out.
        if (frames->count() == 0) {
            CCLog("engine: CCAnimationCache: None of the frames for animation '%s' were found in the "
                  "CCSpriteFrameCache. Animation is not being added to the Animation Cache.",
                  name);
            continue;
        }
        if (frames->count() != frameNames->count()) {
            CCLog("engine: CCAnimationCache: An animation in your dictionary refers to a frame which is not in the "
                  "CCSpriteFrameCache. Some or all of the frames for the animation '%s' may be missing.",
                  name);
        }
        // Format 1 has no loop setting, so the animation gets a loop count of 1.
        CCAnimationCache::sharedAnimationCache()->addAnimation(CCAnimation::create(frames, delay, 1), name);
    }
}

// Format 2: each frame is a dictionary with its own length in units and optional user info, and
// the animation adds a loop count, the restore flag and the time per unit.
void CCAnimationCache::parseVersion2(CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(animations, element) {
        const char* name = element->getStrKey();
        auto* description = dynamic_cast<CCDictionary*>(element->getObject());
        auto* frameArray = description ? dynamic_cast<CCArray*>(description->objectForKey("frames")) : nullptr;
        if (!frameArray) {
            CCLog("engine: CCAnimationCache: Animation '%s' found in dictionary without any frames - cannot add to "
                  "animation cache.",
                  name);
            continue;
        }
        // Kept as a string so that a value left out can be told from a written 0: an empty text
        // gives 1 loop below, "0" gives 0 and "3" gives 3.
        CCString* loops = description->valueForKey("loops");
        bool restoreOriginalFrame = description->valueForKey("restoreOriginalFrame")->boolValue();
        CCArray* frames = CCArray::createWithCapacity(frameArray->count());
        CCObject* object = nullptr;
        CCARRAY_FOREACH(frameArray, object) {
            auto* entry = dynamic_cast<CCDictionary*>(object);
            // An entry that is not a dictionary is passed over without a log line, unlike one
            // whose sprite frame is unknown.
            if (!entry) {
                continue;
            }
            const char* spriteFrameName = entry->valueForKey("spriteframe")->getCString();
            CCSpriteFrame* spriteFrame = frameCache->spriteFrameByName(spriteFrameName);
            if (!spriteFrame) {
                CCLog("engine: CCAnimationCache: Animation '%s' refers to frame '%s' which is not currently in the "
                      "CCSpriteFrameCache. This frame will not be added to the animation.",
                      name, spriteFrameName);
                continue;
            }
            // Relative to delayPerUnit: 2 units at 0.1 seconds show the frame for 0.2 seconds.
            float delayUnits = entry->valueForKey("delayUnits")->floatValue();
            // Null when the key is absent or holds something other than a dictionary; the frame
            // then has no user info.
            auto* userInfo = dynamic_cast<CCDictionary*>(entry->objectForKey("notification"));
            appendFrame(frames, spriteFrame, delayUnits, userInfo);
        }
        // The frame count is not tested in this format, so an animation whose frames were all
        // skipped is still stored, with an empty list.
        float delayPerUnit = description->valueForKey("delayPerUnit")->floatValue();
        auto* animation = new CCAnimation();
        animation->initWithAnimationFrames(frames, delayPerUnit,
                                           loops->length() ? static_cast<unsigned int>(loops->intValue()) : 1);
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        CCAnimationCache::sharedAnimationCache()->addAnimation(animation, name);
        // Gives up the reference from new once the cache holds the animation.
        animation->release();
    }
}

void CCAnimationCache::addAnimationsWithDictionary(CCDictionary* dictionary, const char* plist) {
    auto* animations = dynamic_cast<CCDictionary*>(dictionary->objectForKey("animations"));
    // Leaves before any sprite sheet is loaded, so a dictionary without animations has no effect
    // beyond the log line.
    if (!animations) {
        CCLog("engine: CCAnimationCache: No animations were found in provided dictionary.");
        return;
    }
    // A dictionary without properties is read as format 1 and names no sheets, so its sprite
    // frames must already be in the sprite frame cache.
    int version = 1;
    if (auto* properties = dynamic_cast<CCDictionary*>(dictionary->objectForKey("properties"))) {
        version = properties->valueForKey("format")->intValue();
        auto* sheets = dynamic_cast<CCArray*>(properties->objectForKey("spritesheets"));
        CCObject* object = nullptr;
        CCARRAY_FOREACH(sheets, object) {
            auto* sheet = dynamic_cast<CCString*>(object);
            if (!sheet) {
                continue;
            }
            // With a plist given, sheet names are taken as relative to its place; without one they
            // go to the sprite frame cache as written.
            if (plist) {
                const char* path = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(sheet->getCString(), plist);
                CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(path);
            } else {
                CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet->getCString());
            }
        }
    }
    switch (version) {
    case 1: parseVersion1(animations); break;
    case 2: parseVersion2(animations); break;
    // Any other number is reported and adds no animation, though the sheets named above have been
    // loaded by then.
    default: CCCheck(false, "Invalid animation format"); break;
    }
}

void CCAnimationCache::addAnimationsWithFile(const char* plist) {
    CCAssert(plist, "Invalid texture file name");
    // Held in a std::string so that the text stays valid for the load below, whatever the file
    // utilities return.
    std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    CCDictionary* dictionary = CCDictionary::createWithContentsOfFile(path.c_str());
    // A file that cannot be read is reported and leaves the cache unchanged; going on would
    // dereference null.
    if (!CCCheck(dictionary, "CCAnimationCache: File could not be found")) {
        return;
    }
    // Passes the name as the caller gave it, not the resolved path, as the base for the sheet
    // names.
    addAnimationsWithDictionary(dictionary, plist);
}

} // namespace engine
