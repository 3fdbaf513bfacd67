// The XML armature format: a root with "armatures", "animations" and a
// "TextureAtlas", read into staged records. Numbers are read without regard
// to the process locale. Frames of a bone whose parent moves in the same
// movement are re-expressed in the parent frame's space.
#include "Studio/Armature/datas/CCAnimationData.h"
#include "Studio/Armature/datas/CCArmatureData.h"
#include "Studio/Armature/datas/CCTextureData.h"
#include "Studio/Armature/utils/ArmatureReadSupport.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "Studio/Armature/utils/CCDataReaderHelper.h"
#include "Studio/Armature/utils/CCTransformHelp.h"
#include "support/Angles.h"
#include "support/Numbers.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <tinyxml2.h>
#include <vector>

namespace engine::extension {

namespace {

using tinyxml2::XMLElement;
using BoneParents = std::map<std::string, std::string>;

// An absent attribute and an empty one look the same to callers. The null test is needed because a
// std::string cannot be built from null.
std::string textAttribute(const XMLElement* element, const char* name) {
    const char* text = element->Attribute(name);
    return text ? std::string(text) : std::string();
}

// A float attribute read as the C locale writes it (leading blanks, the
// longest number that starts the text); false when absent or not a number.
bool floatAttribute(const XMLElement* element, const char* name, float& value) {
    // The output is written on success alone. Callers rely on this: they pass a field or variable
    // that already holds its default and mostly ignore the result.
    const char* text = element->Attribute(name);
    if (text == nullptr) {
        return false;
    }
    char* end = nullptr;
    // The explicit C locale matters where the process uses a decimal comma: plain strtof would
    // then stop at the dot and read "1.5" as 1.
    const float parsed = strtof_l(text, &end, ccCLocale());
    if (end == text) {
        return false;
    }
    value = parsed;
    return true;
}

// An int attribute: leading blanks, a sign, then "0x" and hex digits or
// decimal digits, saturating at the ends of int; false when no digit starts it.
bool intAttribute(const XMLElement* element, const char* name, int& value) {
    // As with floatAttribute, the output is untouched on failure, so the caller's default stands.
    // Text after the digits is ignored: "3.7" reads as 3.
    const char* text = element->Attribute(name);
    if (text == nullptr) {
        return false;
    }
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    // The prefix counts only with a hex digit behind it. A bare "0x" falls back to decimal and
    // reads as 0, stopping at the x. The tests run left to right, so p[2] is not looked at unless
    // two characters precede it, and the cast keeps isxdigit from getting a negative char.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        base = 16;
        p += 2;
    }
    long long magnitude = 0;
    bool any = false;
    for (;; ++p) {
        int digit = -1;
        if (*p >= '0' && *p <= '9') {
            digit = *p - '0';
        } else if (base == 16 && *p >= 'a' && *p <= 'f') {
            digit = *p - 'a' + 10;
        } else if (base == 16 && *p >= 'A' && *p <= 'F') {
            digit = *p - 'A' + 10;
        }
        if (digit < 0) {
            break;
        }
        any = true;
        // Stops growing once past 2147483648, the size of INT_MIN, while the loop still walks over
        // the remaining digits. The largest value reached is 2147483648 * 16 + 15, which long long
        // holds easily, so the sum cannot overflow however long the text is.
        if (magnitude <= static_cast<long long>(INT_MAX) + 1) {
            magnitude = magnitude * base + digit;
        }
    }
    if (!any) {
        return false;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    // "-2147483648" comes through exactly, while "2147483648" is cut to INT_MAX and "-2147483649"
    // to INT_MIN.
    value = signedValue > INT_MAX ? INT_MAX : (signedValue < INT_MIN ? INT_MIN : static_cast<int>(signedValue));
    return true;
}

// "twE": the text "NaN" is no easing (0), an int is itself except 2, which
// the files write for the sine in-out curve (3).
void readEasing(const XMLElement* element, int& easing) {
    const char* text = element->Attribute("twE");
    // Both an absent attribute and "NaN" leave the easing as the caller constructed it. The text
    // is tested before parsing, and text without a leading number also changes nothing.
    if (text == nullptr || std::strcmp(text, "NaN") == 0) {
        return;
    }
    int value = 0;
    if (intAttribute(element, "twE", value)) {
        easing = value == 2 ? 3 : value;
    }
}

// Called just for a frame that has a readable "bd"; without one the frame keeps its constructed
// blend. A kind not listed falls to the default pair.
ccBlendFunc blendFromKind(int kind) {
    switch (kind) {
    case 3: return ccBlendFunc{774, 771};
    case 5: return ccBlendFunc{1, 769};
    case 8: return ccBlendFunc{770, 1};
    default: return ccBlendFunc{1, 771};
    }
}

// Collects direct children in document order. A null parent gives an empty list, so callers can
// pass a missing section straight in. The pointers belong to the document and are good only while
// addDataFromCache still holds it.
std::vector<const XMLElement*> children(const XMLElement* parent, const char* name) {
    std::vector<const XMLElement*> list;
    if (parent == nullptr) {
        return list;
    }
    for (const XMLElement* child = parent->FirstChildElement(name); child; child = child->NextSiblingElement(name)) {
        list.push_back(child);
    }
    return list;
}

// Any nonzero "isArmature" makes an armature display and all else a sprite. No displayType is
// written here, so it remains what the record's constructor set.
CCDisplayData* decodeBoneDisplay(const XMLElement* displayXML, _DataInfo*) {
    int isArmature = 0;
    intAttribute(displayXML, "isArmature", isArmature);
    CCDisplayData* display = nullptr;
    if (isArmature != 0) {
        display = new CCArmatureDisplayData();
    } else {
        display = new CCSpriteDisplayData();
    }
    display->displayName = textAttribute(displayXML, "name");
    return display;
}

// Of the placement just the z order is read, so position, scale and skew stay as constructed. The
// displays are added in document order, the order a frame's display index refers to.
CCBoneData* decodeBone(const XMLElement* boneXML, _DataInfo* dataInfo) {
    auto* bone = new CCBoneData();
    bone->init();
    bone->name = textAttribute(boneXML, "name");
    bone->parentName = textAttribute(boneXML, "parent");
    intAttribute(boneXML, "z", bone->zOrder);
    for (const XMLElement* displayXML : children(boneXML, "d")) {
        CCDisplayData* display = decodeBoneDisplay(displayXML, dataInfo);
        bone->addDisplayData(display);
        display->release();
    }
    return bone;
}

CCArmatureData* decodeArmature(const XMLElement* armatureXML, _DataInfo* dataInfo) {
    auto* armature = new CCArmatureData();
    armature->init();
    armature->name = textAttribute(armatureXML, "name");
    for (const XMLElement* boneXML : children(armatureXML, "b")) {
        CCBoneData* bone = decodeBone(boneXML, dataInfo);
        // The replaced bone is kept before the add for the same reason as in the JSON reader: its
        // last release must not happen on the loader thread.
        if (CCObject* replaced = armature->getBoneData(bone->name.c_str())) {
            dataInfo->keep(replaced);
        }
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

// The position and skews of a frame element as the frame reads them; scale
// is applied by the caller (a parent frame is taken unscaled).
void readFramePlacement(const XMLElement* frameXML, const _DataInfo* dataInfo, float scale, CCBaseData& node) {
    // Files from version 2.0 on are read by the "engine_" keys and older ones by the plain keys.
    // There is no falling back from one to the other: a missing key leaves the node's coordinate
    // alone.
    const bool engineKeys = dataInfo->xmlVersion >= 2.0f;
    float value = 0.0f;
    if (floatAttribute(frameXML, engineKeys ? "engine_x" : "x", value)) {
        node.x = value * scale;
    }
    if (floatAttribute(frameXML, engineKeys ? "engine_y" : "y", value)) {
        // The file's y axis and its second skew run the opposite way, so both change sign, while x
        // and kX do not. A kX and kY of 90 become about 1.571 and -1.571 radians.
        node.y = -(value * scale);
    }
    if (floatAttribute(frameXML, "kX", value)) {
        node.skewX = value * kDegreesToRadians;
    }
    if (floatAttribute(frameXML, "kY", value)) {
        node.skewY = -value * kDegreesToRadians;
    }
}

CCFrameData* decodeFrame(const XMLElement* frameXML, const XMLElement* parentFrameXML, _DataInfo* dataInfo) {
    auto* frame = new CCFrameData();
    frame->movementName = textAttribute(frameXML, "mov");
    frame->eventName = textAttribute(frameXML, "evt");
    frame->soundName = textAttribute(frameXML, "sd");
    frame->soundEffectName = textAttribute(frameXML, "sdE");
    bool tweenFrame = false;
    // The flag changes only when the attribute is there and reads as a bool; otherwise the
    // constructed value stays.
    if (frameXML->QueryBoolAttribute("tweenFrame", &tweenFrame) == tinyxml2::XML_SUCCESS) {
        frame->tweenFrame = tweenFrame;
    }

    readFramePlacement(frameXML, dataInfo, s_PositionReadScale * dataInfo->positionScale, *frame);
    floatAttribute(frameXML, "cX", frame->scaleX);
    floatAttribute(frameXML, "cY", frame->scaleY);
    floatAttribute(frameXML, "twR", frame->tweenRotation);
    intAttribute(frameXML, "dr", frame->duration);
    intAttribute(frameXML, "dI", frame->displayIndex);
    intAttribute(frameXML, "z", frame->zOrder);
    int blend = 0;
    if (intAttribute(frameXML, "bd", blend)) {
        frame->blendFunc = blendFromKind(blend);
    }
    readEasing(frameXML, frame->easing);

    if (const XMLElement* colorXML = frameXML->FirstChildElement("colorTransform")) {
        // Each channel has an offset, 100 when absent, and a percentage, 0 when absent. Without a
        // colorTransform element this block is skipped and useColor is not set.
        int alpha = 100, red = 100, green = 100, blue = 100;
        int alphaPercent = 0, redPercent = 0, greenPercent = 0, bluePercent = 0;
        intAttribute(colorXML, "a", alpha);
        intAttribute(colorXML, "r", red);
        intAttribute(colorXML, "g", green);
        intAttribute(colorXML, "b", blue);
        intAttribute(colorXML, "aM", alphaPercent);
        intAttribute(colorXML, "rM", redPercent);
        intAttribute(colorXML, "gM", greenPercent);
        intAttribute(colorXML, "bM", bluePercent);
        // 2.55 turns a percentage into a share of 255, and the offset is added on top: "aM" 20
        // with "a" 51 gives 51 + 51 = 102. The sum is a double, and the conversion saturates
        // because the offset may be near either end of int.
        frame->alpha = ccSaturatingInt(alphaPercent * 2.55 + alpha);
        frame->red = ccSaturatingInt(redPercent * 2.55 + red);
        frame->green = ccSaturatingInt(greenPercent * 2.55 + green);
        frame->blue = ccSaturatingInt(bluePercent * 2.55 + blue);
        frame->useColor = true;
    }

    // Comes last because it rewrites the placement read above in place. Without a parent frame the
    // frame stays in its own space. Parent values missing from the file keep what a fresh
    // CCBaseData holds.
    if (parentFrameXML != nullptr) {
        CCBaseData parent;
        readFramePlacement(parentFrameXML, dataInfo, 1.0f, parent);
        CCTransformHelp::transformFromParent(*frame, parent);
    }
    return frame;
}

CCMovementBoneData* decodeMovementBone(const XMLElement* movBoneXML, const XMLElement* parentXML, _DataInfo* dataInfo) {
    auto* movementBone = new CCMovementBoneData();
    movementBone->init();
    floatAttribute(movBoneXML, "sc", movementBone->scale);
    float delay = 0.0f;
    if (floatAttribute(movBoneXML, "dl", delay)) {
        // A positive delay is moved down by one, so 1 becomes 0 and 0.25 becomes -0.75; zero and
        // negative delays are stored as read.
        movementBone->delay = delay > 0 ? delay - 1 : delay;
    }
    movementBone->name = textAttribute(movBoneXML, "name");

    const std::vector<const XMLElement*> parentFrames = children(parentXML, "f");
    const size_t parentCount = parentFrames.size();
    // State of the walk along the parent's frames: i is the next one to take, parentTotal is where
    // parentFrame starts and currentDuration is how long it lasts. They live across the bone's
    // frames, so the walk goes on from where it stopped and does not restart.
    size_t i = 0;
    int parentTotal = 0;
    int currentDuration = 0;
    const XMLElement* parentFrame = nullptr;
    int total = 0;
    for (const XMLElement* frameXML : children(movBoneXML, "f")) {
        if (parentXML != nullptr) {
            // The parent's frame that spans this frame's start.
            while (i < parentCount && (parentFrame == nullptr || total < parentTotal ||
                                       total >= armatureSaturatingAdd(parentTotal, currentDuration))) {
                parentTotal = armatureSaturatingAdd(parentTotal, currentDuration);
                parentFrame = parentFrames[i];
                intAttribute(parentFrame, "dr", currentDuration);
                ++i;
            }
        }
        CCFrameData* frame = decodeFrame(frameXML, parentFrame, dataInfo);
        movementBone->addFrameData(frame);
        // The start is stored before this frame's duration is added. Durations 4, 8 and 3 give
        // indices 0, 4 and 12 and a total of 15. The sum is kept in a saturating int and copied to
        // the float duration, so it does not gather rounding errors.
        frame->frameIndex = total;
        total = armatureSaturatingAdd(total, frame->duration);
        movementBone->duration = static_cast<float>(total);
        frame->release();
    }

    // Done for every XML version, and before the closing frame is copied so that it takes over the
    // adjusted skews.
    armatureMakeSkewsContinuous(movementBone->frames);

    // Marks the end of the last frame's span: with durations 4, 8 and 3 the copy sits at index 15.
    // A bone without frames gets none.
    if (movementBone->frames.count() > 0) {
        auto* last = static_cast<CCFrameData*>(movementBone->frames.lastObject());
        auto* closing = new CCFrameData();
        closing->copy(last);
        closing->frameIndex = ccSaturatingInt(movementBone->duration);
        movementBone->addFrameData(closing);
        closing->release();
    }
    return movementBone;
}

CCMovementData* decodeMovement(const XMLElement* movementXML, const BoneParents& bones, _DataInfo* dataInfo) {
    auto* movement = new CCMovementData();
    movement->name = textAttribute(movementXML, "name");
    intAttribute(movementXML, "dr", movement->duration);
    intAttribute(movementXML, "to", movement->durationTo);
    intAttribute(movementXML, "drTW", movement->durationTween);
    int loop = 0;
    // The file writes the loop flag as a number, where nonzero means looping. Without it the
    // movement keeps its constructed setting.
    if (intAttribute(movementXML, "lp", loop)) {
        movement->loop = loop != 0;
    }
    readEasing(movementXML, movement->easing);

    const std::vector<const XMLElement*> boneElements = children(movementXML, "b");
    for (const XMLElement* movBoneXML : boneElements) {
        const std::string boneName = textAttribute(movBoneXML, "name");
        // Tested before decoding, so a duplicate costs nothing and no record is replaced that
        // would have to be kept.
        if (movement->getMovementBoneData(boneName.c_str()) != nullptr) {
            continue; // the first element of a name wins
        }
        // A bone the armature lacks has nothing to move.
        auto bone = bones.find(boneName);
        if (bone == bones.end()) {
            continue;
        }
        const XMLElement* parentXML = nullptr;
        // The parent's name comes from the armature, but its frames come from this same movement.
        // The search also takes the first element of that name, which matches the one that wins
        // above. A root bone, or one whose parent has no element here, gets null and its frames
        // stay in their own space.
        if (!bone->second.empty()) {
            for (const XMLElement* candidate : boneElements) {
                if (textAttribute(candidate, "name") == bone->second) {
                    parentXML = candidate;
                    break;
                }
            }
        }
        CCMovementBoneData* movementBone = decodeMovementBone(movBoneXML, parentXML, dataInfo);
        movement->addMovementBoneData(movementBone);
        movementBone->release();
    }
    return movement;
}

// The bones of the armature an animation moves: this file's own (the last of
// that name), else the registered one.
std::optional<BoneParents> armatureBones(const std::string& name, const _DataInfo* dataInfo) {
    // The staged armature is asked first because this file's armatures are registered only after
    // the whole file is decoded. An empty optional means no such armature, which differs from an
    // empty map, an armature without bones.
    if (CCArmatureData* staged = dataInfo->stagedArmature(name)) {
        BoneParents parents;
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(&staged->bones, element) {
            parents[element->getStrKey()] = static_cast<CCBoneData*>(element->getObject())->parentName;
        }
        return parents;
    }
    return CCArmatureDataManager::boneParentsOf(name);
}

CCAnimationData* decodeAnimation(const XMLElement* animationXML, _DataInfo* dataInfo) {
    const std::string name = textAttribute(animationXML, "name");
    const std::optional<BoneParents> bones = armatureBones(name, dataInfo);
    // An animation whose armature is unknown is dropped, since its bones' parents could not be
    // told. The test comes before the record is made, so there is nothing to release.
    if (!bones) {
        return nullptr;
    }
    auto* animation = new CCAnimationData();
    animation->name = name;
    for (const XMLElement* movementXML : children(animationXML, "mov")) {
        CCMovementData* movement = decodeMovement(movementXML, *bones, dataInfo);
        // A later movement of the same name wins, unlike a movement's bones, where the first does.
        // The earlier one goes to the context before the add replaces it.
        if (CCObject* replaced = animation->getMovement(movement->name.c_str())) {
            dataInfo->keep(replaced);
        }
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

CCContourData* decodeContour(const XMLElement* contourXML, _DataInfo*) {
    auto* contour = new CCContourData();
    contour->init();
    for (const XMLElement* vertexXML : children(contourXML, "con_vt")) {
        CCPoint vertex;
        floatAttribute(vertexXML, "x", vertex.x);
        floatAttribute(vertexXML, "y", vertex.y);
        // Contour points are flipped like frame positions, so y 12 in the file becomes -12. The
        // order of the vertices stays as written.
        vertex.y = -vertex.y;
        contour->addVertex(&vertex);
    }
    return contour;
}

CCTextureData* decodeTexture(const XMLElement* textureXML, _DataInfo* dataInfo) {
    auto* texture = new CCTextureData();
    texture->init();
    texture->name = textAttribute(textureXML, "name");
    const bool engineKeys = dataInfo->xmlVersion >= 2.0f;
    float px = 0.0f, py = 0.0f, width = 0.0f, height = 0.0f;
    floatAttribute(textureXML, engineKeys ? "engine_pX" : "pX", px);
    floatAttribute(textureXML, engineKeys ? "engine_pY" : "pY", py);
    floatAttribute(textureXML, "width", width);
    floatAttribute(textureXML, "height", height);
    // A side of no length has no pivot to find: the middle stays.
    if (width != 0.0f) {
        // The file gives the pivot in the units of the size, and the record wants a fraction. A
        // pivot of 30 on a width of 120 is 0.25.
        texture->pivotX = px / width;
    }
    if (height != 0.0f) {
        // Measured from the opposite edge, because y runs the other way: a pivot of 20 on a height
        // of 80 gives (80 - 20) / 80 = 0.75.
        texture->pivotY = (height - py) / height;
    }
    for (const XMLElement* contourXML : children(textureXML, "con")) {
        CCContourData* contour = decodeContour(contourXML, dataInfo);
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

} // namespace

void CCDataReaderHelper::addDataFromCache(const char* text, _DataInfo* dataInfo) {
    addDataFromCache(text, text ? std::strlen(text) : 0, dataInfo);
}

void CCDataReaderHelper::addDataFromCache(const char* text, size_t length, _DataInfo* dataInfo) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // With no text nothing is parsed, the document has no root and no record is staged; the
    // registering step at the end is still reached for a direct load. The document must outlive
    // the decoding, as the element pointers all lead into it.
    if (text != nullptr && length > 0) {
        document.Parse(text, length);
    }
    const XMLElement* root = document.RootElement();
    if (root != nullptr) {
        // The version and the scale are read before any section, because frames and textures
        // choose their keys by the one and frame positions are multiplied by the other. A root
        // without a version leaves the context's value.
        floatAttribute(root, "version", dataInfo->xmlVersion);
        if (root->Attribute("velmo_scale") == nullptr) {
            // An absent scale means 1, set explicitly over whatever the context holds.
            dataInfo->positionScale = 1.0f;
        } else {
            floatAttribute(root, "velmo_scale", dataInfo->positionScale);
        }

        // Armatures are staged before the animations, because armatureBones looks among the staged
        // ones for the bones an animation moves. A missing section yields an empty list and is
        // passed over.
        for (const XMLElement* armatureXML : children(root->FirstChildElement("armatures"), "armature")) {
            CCArmatureData* armature = decodeArmature(armatureXML, dataInfo);
            dataInfo->stage(_DataInfo::Kind::Armature, armature->name, armature);
        }
        for (const XMLElement* animationXML : children(root->FirstChildElement("animations"), "animation")) {
            if (CCAnimationData* animation = decodeAnimation(animationXML, dataInfo)) {
                dataInfo->stage(_DataInfo::Kind::Animation, animation->name, animation);
            }
        }
        for (const XMLElement* textureXML : children(root->FirstChildElement("TextureAtlas"), "SubTexture")) {
            CCTextureData* texture = decodeTexture(textureXML, dataInfo);
            dataInfo->stage(_DataInfo::Kind::Texture, texture->name, texture);
        }
    }
    // A direct load registers its records at once. With a request they stay staged, and the main
    // thread registers them in addDataAsyncCallBack.
    if (dataInfo->request == nullptr) {
        registerStaged(dataInfo);
    }
}

} // namespace engine::extension
