// The JSON armature format (studio exports): armatures, animations and
// sub-textures read through DictionaryHelper into staged records, and the
// sprite sheets the file names. What a frame carries depends on the version
// of the file's last armature: below 0.3 durations ("dr") from which the
// indices are summed, from 0.3 the indices ("fi"); below 1.0 the skews are
// made continuous; from 1.1 a node's colour is its "color" object.
#include "Studio/Armature/datas/CCAnimationData.h"
#include "Studio/Armature/datas/CCArmatureData.h"
#include "Studio/Armature/datas/CCTextureData.h"
#include "Studio/Armature/utils/ArmatureReadSupport.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "Studio/Armature/utils/CCDataReaderHelper.h"
#include "Studio/Json/DictionaryHelper.h"
#include "support/Numbers.h"

#include <climits>
#include <cstring>
#include <vector>

namespace engine::extension {

namespace {

using Json = rapidjson::Value;
using DH = DictionaryHelper;

// A version exactly on a threshold belongs to the newer side: 0.3 already reads "fi", 1.0 already
// skips the skew pass and 1.1 already looks for "color". The tests below use < for the first two
// and >= for the third to keep it so.
constexpr float kVersionWithFrameIndex = 0.3f;
constexpr float kVersionWithoutSkewFix = 1.0f;
constexpr float kVersionWithColorObject = 1.1f;

// Null stands for a missing string here and becomes empty text, because a std::string cannot be
// built from null. A record without a name is therefore filed under the empty name, and two such
// siblings count as duplicates of each other.
std::string text(const Json& json, const char* key) {
    const char* value = DH::getStringValue_json(json, key, nullptr);
    return value ? std::string(value) : std::string();
}

// Bones and frames share this part. It depends on contentScale and jsonVersion being set already:
// the first is read at the top of the file, the second by decodeArmature before its bones. The
// position takes contentScale alone, while a skin's position is also multiplied by
// s_PositionReadScale.
void decodeNode(CCBaseData* node, const Json& json, _DataInfo* dataInfo) {
    node->x = DH::getFloatValue_json(json, "x", 0.0f) * dataInfo->contentScale;
    node->y = DH::getFloatValue_json(json, "y", 0.0f) * dataInfo->contentScale;
    node->zOrder = DH::getIntValue_json(json, "z", 0);
    node->skewX = DH::getFloatValue_json(json, "kX", 0.0f);
    node->skewY = DH::getFloatValue_json(json, "kY", 0.0f);
    node->scaleX = DH::getFloatValue_json(json, "cX", 1.0f);
    node->scaleY = DH::getFloatValue_json(json, "cY", 1.0f);

    // The colour object is found by key from version 1.1 on and by position 0 before that. The
    // pointer stays null when there is none, and the node then keeps the colour and the useColor
    // flag it was constructed with.
    const Json* color = nullptr;
    if (dataInfo->jsonVersion >= kVersionWithColorObject) {
        if (DH::checkObjectExist_json(json, "color")) {
            color = &DH::getSubDictionary_json(json, "color");
        }
    } else if (DH::checkObjectExist_json(json, 0)) {
        color = &DH::getSubDictionary_json(json, 0);
    }
    if (color != nullptr) {
        // A channel missing from a colour object counts as 255, so an object holding just "a": 128
        // gives alpha 128 with red, green and blue at 255.
        node->alpha = DH::getIntValue_json(*color, "a", 255);
        node->red = DH::getIntValue_json(*color, "r", 255);
        node->green = DH::getIntValue_json(*color, "g", 255);
        node->blue = DH::getIntValue_json(*color, "b", 255);
        node->useColor = true;
    }
}

// Makes the record class that fits the kind and hands the caller its creating reference. An absent
// "displayType" counts as a sprite.
CCDisplayData* decodeBoneDisplay(const Json& json, _DataInfo* dataInfo) {
    const int displayType = DH::getIntValue_json(json, "displayType", kCCDisplaySprite);
    CCDisplayData* display = nullptr;
    switch (displayType) {
    case kCCDisplaySprite: {
        auto* sprite = new CCSpriteDisplayData();
        sprite->displayName = text(json, "name");
        const Json& skins = DH::getSubDictionary_json(json, "skin_data");
        const Json& skin = DH::getSubDictionary_json(skins, 0);
        // Just the first skin is used. With no skin entry the skin data keeps its constructed
        // values, which need not equal the defaults given to the lookups below.
        if (!skin.IsNull()) {
            CCBaseData& skinData = sprite->skinData;
            skinData.x = DH::getFloatValue_json(skin, "x", 0.0f) * s_PositionReadScale * dataInfo->contentScale;
            skinData.y = DH::getFloatValue_json(skin, "y", 0.0f) * s_PositionReadScale * dataInfo->contentScale;
            skinData.scaleX = DH::getFloatValue_json(skin, "cX", 1.0f);
            skinData.scaleY = DH::getFloatValue_json(skin, "cY", 1.0f);
            skinData.skewX = DH::getFloatValue_json(skin, "kX", 1.0f);
            skinData.skewY = DH::getFloatValue_json(skin, "kY", 1.0f);
        }
        display = sprite;
        break;
    }
    case kCCDisplayArmature:
        display = new CCArmatureDisplayData();
        display->displayName = text(json, "name");
        break;
    case kCCDisplayParticle:
        display = new CCParticleDisplayData();
        // A particle is named by its file, so the base path goes in front: base "fx/" and plist
        // "smoke.plist" give "fx/smoke.plist". Without a plist the name is left alone, rather than
        // becoming the bare base path.
        if (const char* plist = DH::getStringValue_json(json, "plist", nullptr)) {
            display->displayName = dataInfo->baseFilePath + plist;
        }
        break;
    default: display = new CCSpriteDisplayData(); break;
    }
    // Written last, over whatever the constructor chose. An unknown kind thus yields a sprite
    // record that still carries the number from the file.
    display->displayType = displayType;
    return display;
}

CCBoneData* decodeBone(const Json& json, _DataInfo* dataInfo) {
    auto* bone = new CCBoneData();
    bone->init();
    decodeNode(bone, json, dataInfo);
    bone->name = text(json, "name");
    bone->parentName = text(json, "parent");
    const int count = DH::getArrayCount_json(json, "display_data", 0);
    for (int i = 0; i < count; ++i) {
        CCDisplayData* display = decodeBoneDisplay(DH::getSubDictionary_json(json, "display_data", i), dataInfo);
        bone->addDisplayData(display);
        // Gives up the creating reference once the bone has the display; leaving this out would
        // keep the display alive after its bone is gone.
        display->release();
    }
    return bone;
}

CCArmatureData* decodeArmature(const Json& json, _DataInfo* dataInfo) {
    auto* armature = new CCArmatureData();
    armature->init();
    armature->name = text(json, "name");
    armature->dataVersion = DH::getFloatValue_json(json, "version", 0.1f);
    // Must come before the bones, since decodeNode picks the colour lookup by it. The value stays
    // in the context after this armature, so the animations decoded later follow the last
    // armature's version. An armature without a version counts as 0.1, which puts its file in the
    // oldest form.
    dataInfo->jsonVersion = armature->dataVersion;
    const int count = DH::getArrayCount_json(json, "bone_data", 0);
    for (int i = 0; i < count; ++i) {
        CCBoneData* bone = decodeBone(DH::getSubDictionary_json(json, "bone_data", i), dataInfo);
        // A later bone of the same name takes the earlier one's place. The earlier one has to be
        // kept before the add, because the add could drop its last reference, and on the loader
        // thread no record may be released.
        if (CCObject* replaced = armature->getBoneData(bone->name.c_str())) {
            dataInfo->keep(replaced);
        }
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

CCFrameData* decodeFrame(const Json& json, _DataInfo* dataInfo) {
    auto* frame = new CCFrameData();
    decodeNode(frame, json, dataInfo);
    frame->easing = DH::getIntValue_json(json, "twE", 0);
    frame->displayIndex = DH::getIntValue_json(json, "dI", 0);
    // These defaults are the same pair that the XML reader gives to a blend kind it does not list,
    // so the two formats agree on a plain frame.
    frame->blendFunc.src = static_cast<uint32_t>(DH::getIntValue_json(json, "bd_src", 1));
    frame->blendFunc.dst = static_cast<uint32_t>(DH::getIntValue_json(json, "bd_dst", 771));
    frame->tweenFrame = DH::getBooleanValue_json(json, "tweenFrame", true);
    frame->eventName = text(json, "evt");
    // Just one of the two is read from the file. In the older form decodeMovementBone works out
    // frameIndex afterwards from the durations; in the newer form duration keeps its constructed
    // value.
    if (dataInfo->jsonVersion < kVersionWithFrameIndex) {
        frame->duration = DH::getIntValue_json(json, "dr", 1);
    } else {
        frame->frameIndex = DH::getIntValue_json(json, "fi", 0);
    }
    const int paramCount = DH::getArrayCount_json(json, "twEP", 0);
    // An empty list is skipped, so the parameters and their count stay as constructed. The values
    // are gathered in a local vector that ends with this block, so the frame is given what
    // newEasingParams returns and not the vector's own memory.
    if (paramCount > 0) {
        std::vector<float> values(static_cast<size_t>(paramCount));
        for (int i = 0; i < paramCount; ++i) {
            values[static_cast<size_t>(i)] = DH::getFloatValueFromArray_json(json, "twEP", i, 0.0f);
        }
        frame->easingParams = CCFrameData::newEasingParams(values.data(), paramCount);
        frame->easingParamCount = paramCount;
    }
    return frame;
}

CCMovementBoneData* decodeMovementBone(const Json& json, _DataInfo* dataInfo) {
    auto* movementBone = new CCMovementBoneData();
    movementBone->init();
    movementBone->delay = DH::getFloatValue_json(json, "dl", 0.0f);
    movementBone->name = text(json, "name");

    const bool summed = dataInfo->jsonVersion < kVersionWithFrameIndex;
    const int count = DH::getArrayCount_json(json, "frame_data", 0);
    for (int i = 0; i < count; ++i) {
        CCFrameData* frame = decodeFrame(DH::getSubDictionary_json(json, "frame_data", i), dataInfo);
        movementBone->addFrameData(frame);
        if (summed) {
            // The frame starts where the ones before it ended, so the index is taken before this
            // duration is added. Starting from a total of 0, durations 5 and 3 give indices 0 and
            // 5 and a total of 8.
            frame->frameIndex = ccSaturatingInt(movementBone->duration);
            movementBone->duration += frame->duration;
        }
        frame->release();
    }

    // Has to run before the closing frame is made, so that the closing frame copies the adjusted
    // skews of the last frame.
    if (dataInfo->jsonVersion < kVersionWithoutSkewFix) {
        armatureMakeSkewsContinuous(movementBone->frames);
    }

    // Summed durations say where the last frame starts but leave no key at its end, so a copy of
    // it is added there: with durations 5 and 3 it sits at index 8. The index is set after the
    // copy, which could otherwise overwrite it. Files that give "fi" get no such frame, and an
    // empty list has nothing to copy.
    if (summed && movementBone->frames.count() > 0) {
        auto* last = static_cast<CCFrameData*>(movementBone->frames.lastObject());
        auto* closing = new CCFrameData();
        closing->copy(last);
        closing->frameIndex = ccSaturatingInt(movementBone->duration);
        movementBone->addFrameData(closing);
        closing->release();
    }
    return movementBone;
}

CCMovementData* decodeMovement(const Json& json, _DataInfo* dataInfo) {
    auto* movement = new CCMovementData();
    movement->name = text(json, "name");
    movement->loop = DH::getBooleanValue_json(json, "lp", true);
    movement->durationTween = DH::getIntValue_json(json, "drTW", 0);
    movement->durationTo = DH::getIntValue_json(json, "to", 0);
    movement->duration = DH::getIntValue_json(json, "dr", 0);
    // The scale is looked up where "dr" is present; a movement without "dr" keeps its constructed
    // scale.
    if (DH::checkObjectExist_json(json, "dr")) {
        movement->scale = DH::getFloatValue_json(json, "sc", 1.0f);
    }
    movement->easing = DH::getIntValue_json(json, "twE", 0);

    const int count = DH::getArrayCount_json(json, "mov_bone_data", 0);
    for (int i = 0; i < count; ++i) {
        CCMovementBoneData* movementBone =
            decodeMovementBone(DH::getSubDictionary_json(json, "mov_bone_data", i), dataInfo);
        // The last movement bone of a name wins here, whereas the XML reader keeps the first. The
        // names are not checked against the armature's bones either.
        if (CCObject* replaced = movement->getMovementBoneData(movementBone->name.c_str())) {
            dataInfo->keep(replaced);
        }
        movement->addMovementBoneData(movementBone);
        movementBone->release();
    }
    return movement;
}

CCAnimationData* decodeAnimation(const Json& json, _DataInfo* dataInfo) {
    auto* animation = new CCAnimationData();
    animation->name = text(json, "name");
    const int count = DH::getArrayCount_json(json, "mov_data", 0);
    for (int i = 0; i < count; ++i) {
        CCMovementData* movement = decodeMovement(DH::getSubDictionary_json(json, "mov_data", i), dataInfo);
        if (CCObject* replaced = animation->getMovement(movement->name.c_str())) {
            dataInfo->keep(replaced);
        }
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

CCContourData* decodeContour(const Json& json) {
    auto* contour = new CCContourData();
    contour->init();
    // The export lists the vertices the other way round.
    for (int i = DH::getArrayCount_json(json, "vertex", 0) - 1; i >= 0; --i) {
        const Json& vertex = DH::getSubDictionary_json(json, "vertex", i);
        auto* vertex2 =
            new CCContourVertex2(DH::getFloatValue_json(vertex, "x", 0.0f), DH::getFloatValue_json(vertex, "y", 0.0f));
        contour->vertices.addObject(vertex2);
        vertex2->release();
    }
    return contour;
}

CCTextureData* decodeTexture(const Json& json) {
    auto* texture = new CCTextureData();
    texture->init();
    texture->name = text(json, "name");
    texture->width = DH::getFloatValue_json(json, "width", 0.0f);
    texture->height = DH::getFloatValue_json(json, "height", 0.0f);
    // The pivot is stored as the file gives it; the XML reader has to divide by the size to get
    // its own.
    texture->pivotX = DH::getFloatValue_json(json, "pX", 0.0f);
    texture->pivotY = DH::getFloatValue_json(json, "pY", 0.0f);
    const int count = DH::getArrayCount_json(json, "contour_data", 0);
    for (int i = 0; i < count; ++i) {
        CCContourData* contour = decodeContour(DH::getSubDictionary_json(json, "contour_data", i));
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

} // namespace

void CCDataReaderHelper::addDataFromJsonCache(const char* text, _DataInfo* dataInfo) {
    // Measures the text up to its terminating zero; null counts as length 0. Callers that know the
    // length use the other overload.
    addDataFromJsonCache(text, text ? std::strlen(text) : 0, dataInfo);
}

void CCDataReaderHelper::addDataFromJsonCache(const char* fileText, size_t length, _DataInfo* dataInfo) {
    rapidjson::Document json;
    DH::parse(json, fileText, length);

    // Read before any record, because each node and skin position is multiplied by it while being
    // decoded.
    dataInfo->contentScale = DH::getFloatValue_json(json, "content_scale", 1.0f);

    int count = DH::getArrayCount_json(json, "armature_data", 0);
    for (int i = 0; i < count; ++i) {
        CCArmatureData* armature = decodeArmature(DH::getSubDictionary_json(json, "armature_data", i), dataInfo);
        // No release follows, unlike for child records: the creating reference passes to the
        // context. Armatures go first because they set the version by which the animations' frames
        // are read.
        dataInfo->stage(_DataInfo::Kind::Armature, armature->name, armature);
    }
    count = DH::getArrayCount_json(json, "animation_data", 0);
    for (int i = 0; i < count; ++i) {
        CCAnimationData* animation = decodeAnimation(DH::getSubDictionary_json(json, "animation_data", i), dataInfo);
        dataInfo->stage(_DataInfo::Kind::Animation, animation->name, animation);
    }
    count = DH::getArrayCount_json(json, "texture_data", 0);
    for (int i = 0; i < count; ++i) {
        CCTextureData* texture = decodeTexture(DH::getSubDictionary_json(json, "texture_data", i));
        dataInfo->stage(_DataInfo::Kind::Texture, texture->name, texture);
    }

    // The sheets the file names, as names without their extension.
    std::vector<std::string> sheets;
    // A background request carries the setting as it stood when the request was made on the main
    // thread, so the loader thread does not have to ask the shared manager.
    const bool autoLoad = dataInfo->request != nullptr
                              ? dataInfo->request->autoLoadSpriteFile
                              : CCArmatureDataManager::sharedArmatureDataManager()->isAutoLoadSpriteFile();
    if (autoLoad) {
        count = DH::getArrayCount_json(json, "config_file_path", 0);
        for (int i = 0; i < count; ++i) {
            const char* path = DH::getStringValueFromArray_json(json, "config_file_path", i, nullptr);
            // The first entry that is not a string ends the list; names found before it still
            // count.
            if (path == nullptr) {
                break;
            }
            std::string name = path;
            const size_t dot = name.rfind('.');
            // Cuts from the last dot on, so "hero.v2.plist" becomes "hero.v2". Both ".plist" and
            // ".png" are later added to what is left.
            if (dot != std::string::npos) {
                name.erase(dot);
            }
            sheets.push_back(name);
        }
    }

    // On the loader thread the work stops at names: registering records and loading textures are
    // left to addDataAsyncCallBack, which empties this queue on the main thread.
    if (dataInfo->request != nullptr) {
        for (const std::string& name : sheets) {
            dataInfo->spriteSheetNames.push(name);
        }
        return;
    }
    // The direct load does both steps at once, in the same order as the completion step. Here the
    // sheets are recorded under the file's own path, not under the empty one.
    registerStaged(dataInfo);
    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    for (const std::string& name : sheets) {
        const std::string base = dataInfo->baseFilePath + name;
        manager->addSpriteFrameFromFile((base + ".plist").c_str(), (base + ".png").c_str(), dataInfo->fileName.c_str());
    }
}

} // namespace engine::extension
