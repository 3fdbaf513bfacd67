// Shared body of the armature reader fuzz targets: parse any text as an
// armature file of one format, then walk every record it registered (bones
// and their displays, movements, their bone timelines and frames, textures
// and their contours) as the runtime would, and forget it all again.
#pragma once

#include "FuzzSupport.h"

#include <string>

#include "Studio/Armature/datas/CCAnimationData.h"
#include "Studio/Armature/datas/CCArmatureData.h"
#include "Studio/Armature/datas/CCBoneData.h"
#include "Studio/Armature/datas/CCContourData.h"
#include "Studio/Armature/datas/CCFrameData.h"
#include "Studio/Armature/datas/CCMovementBoneData.h"
#include "Studio/Armature/datas/CCMovementData.h"
#include "Studio/Armature/datas/CCTextureData.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "Studio/Armature/utils/CCDataReaderHelper.h"
#include "cocoa/CCAutoreleasePool.h"

namespace engine::fuzz {

// Looks up each name listed for path in the manager and adds fields of the records found to a sum.
// The total has no meaning of its own and fuzzArmatureText discards it; the reads are what count,
// since they touch memory the reader filled. The path must be the one given to the reader as
// fileName, and the walk must come before the manager is purged.
inline unsigned long walkArmatureRecords(extension::CCArmatureDataManager* manager, const char* path) {
    using namespace engine::extension;
    unsigned long sum = 0;
    CCRelativeData* relative = manager->getRelativeData(path);
    for (const std::string& name : relative->armatures) {
        if (CCArmatureData* armature = manager->getArmatureData(name.c_str())) {
            CCDictElement* element = nullptr;
            CCDICT_FOREACH(&armature->bones, element) {
                auto* bone = static_cast<CCBoneData*>(element->getObject());
                sum += bone->displays.count() + bone->parentName.size();
            }
        }
    }
    for (const std::string& name : relative->animations) {
        if (CCAnimationData* animation = manager->getAnimationData(name.c_str())) {
            for (const std::string& movementName : animation->movementNames) {
                CCMovementData* movement = animation->getMovement(movementName.c_str());
                // A name in movementNames may have no movement behind it, so it is skipped, as a
                // missing armature, animation or texture is.
                if (movement == nullptr) {
                    continue;
                }
                CCDictElement* element = nullptr;
                CCDICT_FOREACH(&movement->boneMovements, element) {
                    auto* timeline = static_cast<CCMovementBoneData*>(element->getObject());
                    for (unsigned int i = 0; i < timeline->frames.count(); ++i) {
                        CCFrameData* frame = timeline->getFrameData(static_cast<int>(i));
                        // The cast keeps a negative frameIndex well defined: it wraps in unsigned
                        // arithmetic.
                        sum += static_cast<unsigned long>(frame->frameIndex) + frame->easingParamCount;
                        // Trusts the record's own count, so a count larger than its parameter
                        // storage becomes a read past the end, which a sanitizer build reports.
                        for (int p = 0; p < frame->easingParamCount; ++p) {
                            // Adds 0 or 1 by comparison, so no parameter is converted to an
                            // integer: 0.5, -1 and 2 add 2 in all.
                            sum += frame->easingParams[p] > 0;
                        }
                    }
                }
            }
        }
    }
    for (const std::string& name : relative->textures) {
        if (CCTextureData* texture = manager->getTextureData(name.c_str())) {
            for (unsigned int i = 0; i < texture->contours.count(); ++i) {
                sum += static_cast<CCContourData*>(texture->contours.objectAtIndex(i))->vertices.count();
            }
        }
    }
    return sum;
}

// json: the JSON reader, else the XML reader.
inline int fuzzArmatureText(const uint8_t* data, size_t size, bool json) {
    using namespace engine::extension;
    initialiseLimits();
    const char* path = json ? "fuzz/hero.json" : "fuzz/hero.xml";
    {
        // info ends with this block, so the walk runs when only what the reader kept for itself is
        // left.
        _DataInfo info;
        info.fileName = path;
        info.baseFilePath = "fuzz/";
        const char* text = reinterpret_cast<const char*>(data);
        if (json) {
            // The size goes along because fuzz input has no terminating zero.
            CCDataReaderHelper::addDataFromJsonCache(text, size, &info);
        } else {
            CCDataReaderHelper::addDataFromCache(text, size, &info);
        }
    }
    (void)walkArmatureRecords(CCArmatureDataManager::sharedArmatureDataManager(), path);
    // Comes after the walk, which reaches its records through this manager; the next input then
    // starts without this one's records.
    CCArmatureDataManager::purge();
    // No frame loop drains the pool here, so without this pop autoreleased objects would pile up
    // from input to input.
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}

} // namespace engine::fuzz
