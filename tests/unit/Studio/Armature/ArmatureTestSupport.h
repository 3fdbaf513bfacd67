// Shared pieces of the armature-data tests: a fixture with a temporary bundle
// and a fresh data manager and reader (purged again at the end, so no test
// sees another's loaded files), and a text dump of what a file registered,
// listing each record's fields that differ from their defaults, so a test
// states a whole file's records next to the file.
#pragma once

#include "DirectorTest.h"

#include "Studio/Armature/datas/CCAnimationData.h"
#include "Studio/Armature/datas/CCArmatureData.h"
#include "Studio/Armature/datas/CCTextureData.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "Studio/Armature/utils/CCDataReaderHelper.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/Numbers.h"
#include "support/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine::test {

// The key the fixture writer scrambles with (tools/make_armature_fixtures.py).
inline constexpr const char* kArmatureTestKey = "5a17c3e0991b2f4d86aa03f1c47e2b9d10e5f6a7b8c9d0e1";

// Ends with a slash, so a test can append a file name directly.
inline std::string armatureFixtures() { return std::string(VELMO_TEST_FIXTURES) + "/Studio/armature/"; }

// Numbers as "%.4g" in the C locale, -0 as 0.
inline std::string num(double value) {
    // snprintf takes its decimal point from the current locale, so this object must stay alive
    // until the text is written.
    CLocaleScope scope;
    char text[32];
    // The comparison is also true for -0.0, which would otherwise print as "-0". Four significant
    // digits hide float noise: 0.1f prints as 0.1, but 12345 also becomes 1.234e+04 or similar, so
    // large values lose digits.
    std::snprintf(text, sizeof text, "%.4g", value == 0 ? 0.0 : value);
    return text;
}

inline std::string pair(double a, double b) { return num(a) + "," + num(b); }

// The fields of a CCBaseData part that differ from the defaults.
inline std::string dumpBase(const extension::CCBaseData& d) {
    // Each part brings its own leading space, so callers append the result directly and a record
    // with only default values adds nothing.
    std::string out;
    // A pair is printed whole if either half differs: x = 0, y = 5 gives " pos=0,5".
    if (d.x != 0 || d.y != 0) {
        out += " pos=" + pair(d.x, d.y);
    }
    if (d.skewX != 0 || d.skewY != 0) {
        out += " skew=" + pair(d.skewX, d.skewY);
    }
    if (d.scaleX != 1 || d.scaleY != 1) {
        out += " scale=" + pair(d.scaleX, d.scaleY);
    }
    if (d.zOrder != 0) {
        out += " z=" + std::to_string(d.zOrder);
    }
    if (d.tweenRotation != 0) {
        out += " rotation=" + num(d.tweenRotation);
    }
    // The flag decides here, not the values: a changed alpha without useColor stays out, and four
    // times 255 with useColor is printed.
    if (d.useColor) {
        out += " color=" + std::to_string(d.alpha) + "," + std::to_string(d.red) + "," + std::to_string(d.green) + "," +
               std::to_string(d.blue);
    }
    return out;
}

inline std::string dumpArmature(extension::CCArmatureData* armature) {
    std::string out = "armature " + armature->name + " version=" + num(armature->dataVersion) + "\n";
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(&armature->bones, element) {
        // The dictionary hands out plain CCObject pointers; the cast relies on bones holding
        // nothing but CCBoneData. The order of the lines is that of the dictionary.
        auto* bone = static_cast<extension::CCBoneData*>(element->getObject());
        out += " bone " + bone->name;
        if (!bone->parentName.empty()) {
            out += " parent=" + bone->parentName;
        }
        out += dumpBase(*bone) + "\n";
        for (unsigned int i = 0; i < bone->displays.count(); ++i) {
            auto* display = static_cast<extension::CCDisplayData*>(bone->displays.objectAtIndex(i));
            out += "  display " + std::to_string(display->displayType) + " " + display->displayName;
            // Goes by the class of the record and not by displayType. A sprite display with a
            // default skin still prints the word "skin" with nothing after it.
            if (auto* sprite = dynamic_cast<extension::CCSpriteDisplayData*>(display)) {
                out += " skin" + dumpBase(sprite->skinData);
            }
            out += "\n";
        }
    }
    return out;
}

inline std::string dumpFrame(extension::CCFrameData* frame) {
    std::string out = "   frame " + std::to_string(frame->frameIndex);
    // A new frame has a duration of 1, so 0 is printed and 1 is not.
    if (frame->duration != 1) {
        out += " dr=" + std::to_string(frame->duration);
    }
    out += dumpBase(*frame);
    if (frame->displayIndex != 0) {
        out += " display=" + std::to_string(frame->displayIndex);
    }
    if (frame->easing != 0) {
        out += " easing=" + std::to_string(frame->easing);
    }
    if (frame->easingParamCount > 0) {
        out += " params=";
        // Goes by the count and not by the array's size, since a copied array is padded with zeros
        // beyond its parameters.
        for (int i = 0; i < frame->easingParamCount; ++i) {
            out += (i ? "," : "") + num(frame->easingParams[i]);
        }
    }
    if (frame->tweenFrame) {
        out += " tween";
    }
    // Both factors are printed if either one differs from the defaults that a new frame gets.
    if (frame->blendFunc.src != 1 || frame->blendFunc.dst != 771) {
        out += " blend=" + std::to_string(frame->blendFunc.src) + "," + std::to_string(frame->blendFunc.dst);
    }
    // The first entry spells out its type so that the braces after it can follow. std::pair needs
    // its prefix, as pair on its own is the text helper above.
    for (auto [label, text] : {std::pair<const char*, const std::string*>{"event", &frame->eventName},
                               {"movement", &frame->movementName},
                               {"sound", &frame->soundName},
                               {"effect", &frame->soundEffectName}}) {
        if (!text->empty()) {
            out += std::string(" ") + label + "=" + *text;
        }
    }
    return out + "\n";
}

inline std::string dumpAnimation(extension::CCAnimationData* animation) {
    std::string out = "animation " + animation->name + " movements=";
    // This list can name a movement twice, while the loop below walks the dictionary, which holds
    // one record per name. Two additions of "walk" give "walk,walk" here and a single movement
    // line.
    for (size_t i = 0; i < animation->movementNames.size(); ++i) {
        out += (i ? "," : "") + animation->movementNames[i];
    }
    out += "\n";
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(&animation->movements, element) {
        auto* movement = static_cast<extension::CCMovementData*>(element->getObject());
        // Unlike a frame, a movement prints these fields even at their defaults, so expected texts
        // must list them all. loop appears as 1 or 0.
        out += " movement " + movement->name + " dr=" + std::to_string(movement->duration) +
               " to=" + std::to_string(movement->durationTo) + " tween=" + std::to_string(movement->durationTween) +
               " loop=" + std::to_string(movement->loop) + " easing=" + std::to_string(movement->easing) +
               " scale=" + num(movement->scale) + "\n";
        CCDictElement* boneElement = nullptr;
        CCDICT_FOREACH(&movement->boneMovements, boneElement) {
            auto* bone = static_cast<extension::CCMovementBoneData*>(boneElement->getObject());
            out += "  bone " + bone->name + " delay=" + num(bone->delay) + " scale=" + num(bone->scale) +
                   " duration=" + num(bone->duration) + "\n";
            // Frames come in the order they are stored, which need not be the order of their
            // frameIndex.
            for (unsigned int i = 0; i < bone->frames.count(); ++i) {
                out += dumpFrame(static_cast<extension::CCFrameData*>(bone->frames.objectAtIndex(i)));
            }
        }
    }
    return out;
}

inline std::string dumpTexture(extension::CCTextureData* texture) {
    std::string out = "texture " + texture->name + " size=" + pair(texture->width, texture->height) +
                      " pivot=" + pair(texture->pivotX, texture->pivotY) + "\n";
    for (unsigned int i = 0; i < texture->contours.count(); ++i) {
        auto* contour = static_cast<extension::CCContourData*>(texture->contours.objectAtIndex(i));
        out += " contour";
        // A vertex prints as "x,y" with a space before it, so a contour line reads " contour 0,0
        // 4,0 4,4".
        for (unsigned int v = 0; v < contour->vertices.count(); ++v) {
            auto* vertex = static_cast<extension::CCContourVertex2*>(contour->vertices.objectAtIndex(v));
            out += " " + pair(vertex->x, vertex->y);
        }
        out += "\n";
    }
    return out;
}

// Every record the file's relative data names, as registered now (a name
// whose record is gone shows as "missing").
inline std::string dumpFile(const std::string& configPath) {
    extension::CCArmatureDataManager* manager = extension::CCArmatureDataManager::sharedArmatureDataManager();
    // The result is dereferenced unchecked, so the path must be known to the manager and spelled
    // as it was when loaded. The copy keeps the name lists steady during the lookups.
    const extension::CCRelativeData data = *manager->getRelativeData(configPath.c_str());
    std::string out;
    for (const std::string& name : data.armatures) {
        extension::CCArmatureData* armature = manager->getArmatureData(name.c_str());
        // The choice covers the whole sum on its right: either the dump or the complete "missing"
        // line is added.
        out += armature ? dumpArmature(armature) : "missing armature " + name + "\n";
    }
    for (const std::string& name : data.animations) {
        extension::CCAnimationData* animation = manager->getAnimationData(name.c_str());
        out += animation ? dumpAnimation(animation) : "missing animation " + name + "\n";
    }
    for (const std::string& name : data.textures) {
        extension::CCTextureData* texture = manager->getTextureData(name.c_str());
        out += texture ? dumpTexture(texture) : "missing texture " + name + "\n";
    }
    for (const std::string& plist : data.plistFiles) {
        out += "sheet " + plist + "\n";
    }
    return out;
}

// A temporary bundle, fresh file utilities, data manager and reader, and the
// test scramble key; all purged at the end.
template <typename Base = DirectorTest> class ArmatureFixtureT : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        // A failed ASSERT in the base only leaves the base's own SetUp, so the failure has to be
        // checked here. The this-> is needed because Base is a template parameter.
        if (this->HasFatalFailure()) {
            return;
        }
        // mkdtemp replaces the six X characters in place, so the text must be a writable array;
        // each test gets a new directory of its own.
        char tmpl[] = "/tmp/velmo-armature-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        bundle = root + "/bundle/";
        std::filesystem::create_directories(bundle);
        FileUtilsLinux::setResourceDirectory(bundle);
        FileUtilsLinux::setWritableDirectory(root + "/writable/");
        FileUtilsLinux::setCachesDirectory(root + "/caches/");
        // Comes after the three directories are set, so that file utilities created from here on
        // start with them and not with those of an earlier test.
        CCFileUtils::purgeFileUtils();
        extension::CCArmatureDataManager::purge();
        // Settings are shared by the whole process, so this key stays in force until TearDown
        // resets them.
        Settings::shared().set("armature.scramble.key", kArmatureTestKey);
    }
    // Undoes SetUp with the base last: the shared objects that may refer to the bundle go before
    // its files are deleted.
    void TearDown() override {
        extension::CCArmatureDataManager::purge();
        CCFileUtils::purgeFileUtils();
        Settings::shared().reset();
        std::filesystem::remove_all(root);
        Base::TearDown();
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = bundle + name;
        // The name may contain folders, which are made as needed.
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps the bytes as given. The unnamed stream closes at the end of the
        // statement, so the file is complete when the method returns; an existing file is
        // overwritten.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Removing a file that does not exist is no error.
    void removeFile(const std::string& name) { std::filesystem::remove(bundle + name); }

    std::string root, bundle;
};

using ArmatureFixture = ArmatureFixtureT<>;

} // namespace engine::test
