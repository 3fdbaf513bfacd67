// Shared pieces of the component and scene-reader tests: a director over the
// GL view, a temporary bundle holding the pictures, sheet, tile map,
// particles, armature export and tone the scene files name, the audio
// loopback, and a text dump of a node tree with its components.
#pragma once

#include "AudioTestSupport.h"
#include "GLTestContext.h"

#include "DirectorTest.h"

#include "SimpleAudioEngine.h"
#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "Studio/Components/CCComAttribute.h"
#include "Studio/Components/CCComAudio.h"
#include "Studio/Components/CCComController.h"
#include "Studio/Components/CCComRender.h"
#include "Studio/GUI/TouchGroup.h"
#include "Studio/Reader/GUIReader.h"
#include "Studio/Reader/SceneReader.h"
#include "Studio/Trigger/TriggerMng.h"
#include "actions/CCActionInterval.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Numbers.h"
#include "textures/CCTextureCache.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "unit/Studio/StudioRegistration.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <typeinfo>

namespace engine::test {

// A 2 x 2 map of 8-pixel tiles over the fixture sheet.
inline constexpr const char* kSceneTestMap = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
 <tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="tiles8.png" width="32" height="16"/></tileset>
 <layer name="ground" width="2" height="2"><data encoding="base64">AQAAAAIAAAADAAAABAAAAA==</data></layer>
</map>
)";

// Gives each test its own temporary resource directory, filled with small files, and points the
// file utilities at it. A test adds its scene file with copy or write, reads it by its name within
// the bundle and compares dumpSceneTree's text. TearDown depends on its order: nodes first, then
// the shared readers and caches, then the audio sandbox, and the directory and the base last.
// Derived fixtures must call this SetUp before they use copy or write, which need bundle to be
// set.
class SceneFixture : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        // A fatal assertion in the base only returns from the base's SetUp, so it has to be asked
        // for here. TearDown still runs after this early return, with bundle empty.
        if (HasFatalFailure()) {
            return;
        }
        registerStudio();
        sound.begin();
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/velmo-scene-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        // File names are appended directly to bundle, so it has to end in a slash.
        bundle = std::string(tmpl) + "/";
        FileUtilsLinux::setResourceDirectory(bundle);
        // The shared file utilities are dropped once the directory is set, so the next use starts
        // afresh and not with paths looked up for an earlier bundle.
        CCFileUtils::purgeFileUtils();
        const std::string fixtures = VELMO_TEST_FIXTURES;
        copy(fixtures + "/particle_nodes/spot.png", "hero.png");
        copy(fixtures + "/particle_nodes/spot.png", "spot.png");
        copy(fixtures + "/particle_nodes/gravity.plist", "fx/rain.plist");
        copy(fixtures + "/particle_nodes/spot.png", "fx/spot.png");
        copy(fixtures + "/sprite_nodes/packed/sheet.plist", "ui/sheet.plist");
        copy(fixtures + "/sprite_nodes/packed/sheet.png", "ui/sheet.png");
        // The map text names its image as plain "tiles8.png", relative to the map, so the picture
        // must lie beside maps/small.tmx.
        copy(fixtures + "/tilemap_parallax_nodes/tiles8.png", "maps/tiles8.png");
        copy(fixtures + "/Studio/armature/plain/hero_1.1.json", "anim/hero.json");
        write("maps/small.tmx", kSceneTestMap);
        // The file exists but its bytes are text, so it can be found and read yet not decoded as a
        // picture.
        write("photo.jpg", "not really a picture");
        write("attributes.json", R"({"hp": 40, "speed": 2.5, "boss": true, "title": "Sir"})");
        write("ui/panel.json", R"({"version": "1.0.0.0", "designWidth": 32, "designHeight": 32,
            "widgetTree": {"classname": "Panel", "options": {"name": "root", "tag": 5, "width": 32, "height": 32},
              "children": [{"classname": "Button", "options": {"name": "ok", "tag": 6}}]}})");
        // Valid JSON with no widgetTree, next to the panel above, which has one.
        write("ui/treeless.json", R"({"version": "1.0.0.0"})");
        write("anim/nameless.json", R"({"armature_data": [{"bone_data": []}], "animation_data": []})");
        audio::test::ToneSpec spec;
        spec.seconds = 0.3;
        spec.frequency = 440;
        audio::test::writeTone(bundle + "music.wav", spec);
        audio::test::writeTone(bundle + "hit.wav", {});
    }

    void TearDown() override {
        // The test's nodes go first: an audio component stops the music as
        // it goes, which must reach the loopback, not a real device.
        CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
        // Purging the scene reader also ends the audio engine, so it must come before
        // sound.finish().
        extension::SceneReader::purge();
        extension::CCArmatureDataManager::purge();
        extension::GUIReader::purge();
        // Sprite frames hold on to their textures, so their cache is emptied before the texture
        // cache. Both go before the base's TearDown, as deleting textures needs the GL context.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        sound.finish();
        CCFileUtils::purgeFileUtils();
        // bundle is still empty when SetUp stopped before making the directory; there is nothing
        // to remove then.
        if (!bundle.empty()) {
            std::filesystem::remove_all(bundle);
        }
        DirectorRenderTest::TearDown();
    }

    // Makes the folders on the way, so "fx/rain.plist" creates fx; folders already there are no
    // error. An existing target is replaced, and a missing source throws instead of leaving a gap
    // in the bundle.
    void copy(const std::string& from, const std::string& to) {
        std::filesystem::create_directories(std::filesystem::path(bundle + to).parent_path());
        std::filesystem::copy_file(from, bundle + to, std::filesystem::copy_options::overwrite_existing);
    }
    void write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(bundle + name).parent_path());
        // Binary mode keeps the text byte for byte, embedded zero bytes included. The temporary
        // stream closes at the end of this statement, so the file is complete when write returns.
        std::ofstream(bundle + name, std::ios::binary) << text;
    }

    audio::test::AudioSandbox sound;
    std::string bundle;
};

// The engine class of a node, without its namespace.
inline std::string sceneClassName(const CCObject* object) {
    // typeid on a dereferenced null pointer throws, and a render component may have no node, which
    // then shows as "node=null".
    if (object == nullptr) {
        return "null";
    }
    // The text of typeid names depends on the compiler, so each class's own name is looked up here
    // instead of being written out or parsed.
    const char* names[][2] = {
        {typeid(CCNode).name(), "CCNode"},
        {typeid(CCSprite).name(), "CCSprite"},
        {typeid(CCTMXTiledMap).name(), "CCTMXTiledMap"},
        {typeid(CCParticleSystemQuad).name(), "CCParticleSystemQuad"},
        {typeid(extension::CCArmature).name(), "CCArmature"},
        {typeid(ui::TouchGroup).name(), "TouchGroup"},
        {typeid(extension::CCComRender).name(), "CCComRender"},
        {typeid(extension::CCComAudio).name(), "CCComAudio"},
        {typeid(extension::CCComAttribute).name(), "CCComAttribute"},
        {typeid(extension::CCComController).name(), "CCComController"},
    };
    // Dereferencing gives the object's dynamic type, and the match is exact: a class derived from
    // CCSprite is not reported as CCSprite.
    const char* own = typeid(*object).name();
    for (const auto& entry : names) {
        if (std::string(entry[0]) == own) {
            return entry[1];
        }
    }
    // A class outside the table shows its raw typeid name. Add it to the table to get a readable
    // one.
    return own;
}

inline std::string sceneNum(float value) {
    CLocaleScope scope;
    char text[32];
    // Negative zero also equals 0, so it is replaced by plain 0.0 and a position never prints as
    // "-0".
    std::snprintf(text, sizeof text, "%g", value == 0 ? 0.0 : static_cast<double>(value));
    return text;
}

// One line per node of the scene tree: its class, tag, z order, position,
// scale, rotation and visibility, then the components of the given names it
// holds and the class of each one's node. Children made by render components
// are listed as "+" lines with their class.
inline std::string dumpSceneTree(CCNode* node, const std::vector<std::string>& componentNames, int depth = 0) {
    // The node must not be null: sceneClassName would accept it, but the getters that follow would
    // not.
    std::string pad(static_cast<size_t>(depth) * 2, ' ');
    std::string out = pad + sceneClassName(node) + " tag=" + std::to_string(node->getTag()) +
                      " z=" + std::to_string(node->getZOrder()) + " pos=" + sceneNum(node->getPositionX()) + "," +
                      sceneNum(node->getPositionY()) + " scale=" + sceneNum(node->getScaleX()) + "," +
                      sceneNum(node->getScaleY()) + " rot=" + sceneNum(node->getRotation()) +
                      (node->isVisible() ? "" : " hidden") + "\n";
    // Components are listed in the order of componentNames, not in the order they were added. One
    // whose name is not in that list does not appear at all.
    for (const std::string& name : componentNames) {
        CCComponent* component = node->getComponent(name.c_str());
        if (component == nullptr) {
            continue;
        }
        out += pad + " [" + name + "] " + sceneClassName(component);
        if (auto* render = dynamic_cast<extension::CCComRender*>(component)) {
            out += " node=" + sceneClassName(render->getNode());
        }
        out += "\n";
    }
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
        // Only an exact CCNode is taken as a nested scene object and followed; a dynamic_cast
        // would match sprites and maps too. Other children get one line and are not entered. For a
        // node at depth 1 the node's line is indented by two spaces, its "+" lines by three and
        // its child nodes by four.
        if (typeid(*child) == typeid(CCNode)) {
            out += dumpSceneTree(child, componentNames, depth + 1);
        } else {
            out += pad + " + " + sceneClassName(child) + "\n";
        }
    }
    return out;
}

} // namespace engine::test
