// Shared pieces of the builder reader tests: a bundle the documents are
// written into, reads from bytes or files with the default loaders, and a
// recorder of the log lines a read writes.
#pragma once

#include "CCBReader/CCBAnimationManager.h"
#include "CCBReader/CCBReader.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "CCBWriter.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "unit/sprite_nodes/SpriteTestSupport.h"

#include <string>
#include <vector>

namespace engine::test {

namespace ccb = ::engine::test::ccb;

template <typename Base> class CCBReaderTestT : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        extension::CCBReader::setResolutionScale(1.0f);
    }
    void TearDown() override {
        extension::CCBReader::setResolutionScale(1.0f);
        Base::TearDown();
    }
    // A reader over the shared library, autoreleased.
    extension::CCBReader* newReader() {
        auto* reader = new extension::CCBReader(extension::CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary());
        reader->autorelease();
        return reader;
    }
    CCNode* readBytes(const std::vector<uint8_t>& bytes, extension::CCBReader* reader = nullptr,
                      CCObject* owner = nullptr, CCSize parentSize = CCSize(480, 320)) {
        if (reader == nullptr) {
            reader = newReader();
        }
        std::vector<uint8_t> copy = bytes;
        auto* data = new extension::CCData(copy.data(), copy.size());
        CCNode* node = reader->readNodeGraphFromData(data, owner, parentSize);
        data->release();
        return node;
    }
    CCNode* read(const ccb::Document& document, extension::CCBReader* reader = nullptr, CCObject* owner = nullptr,
                 CCSize parentSize = CCSize(480, 320)) {
        return readBytes(ccb::write(document), reader, owner, parentSize);
    }
    void writeDocument(const std::string& name, const ccb::Document& document) {
        this->writeFile(name, ccb::asText(ccb::write(document)));
    }
};

using CCBReaderTest = CCBReaderTestT<SpriteBundleTest>;
using CCBReaderRenderTest = CCBReaderTestT<SpriteBundleRenderTest>;

// A document of one root record with the given properties.
inline ccb::Document docWith(const std::string& cls, std::vector<ccb::Prop> props, std::vector<ccb::Prop> extra = {}) {
    ccb::Document doc;
    doc.root.cls = cls;
    doc.root.props = std::move(props);
    doc.root.extraProps = std::move(extra);
    return doc;
}

} // namespace engine::test

namespace engine::test {

// The realistic fixture: a layer with a sheet sprite, a TrueType label, a
// button, an auto-playing embedded badge and two chained sequences with
// callback and sound keyframes. The script-controlled twin has the same
// records with controller names.
inline ccb::Document realisticDocument(bool jsControlled) {
    ccb::Document doc;
    doc.jsControlled = jsControlled;
    doc.sequences = {{1, "A", 0, 1, {{0.5f, "onHalf", 1}}, {{0.25f, "ping.wav", 1, 0, 0.75f}}},
                     {0.5f, "B", 1, -1, {{0.5f, "onDone", 2}}, {}}};
    doc.autoPlay = 0;
    doc.root.cls = "CCLayer";
    doc.root.jsController = "SceneController";
    doc.root.props = {{1, "contentSize", ccb::size(64, 48)}};

    ccb::Node hero;
    hero.cls = "CCSprite";
    hero.memberTarget = 2;
    hero.memberName = "hero";
    hero.props = {{0, "position", ccb::position(16, 16)},
                  {10, "displayFrame", ccb::spriteFrame("sheet.plist", "hero")}};
    hero.animated = {{0, {{"position", 0, {{0, 1, ccb::pair(16, 16)}, {1, 1, ccb::pair(40, 16)}}}}},
                     {1, {{"opacity", 12, {{0, 1, ccb::byteValue(255)}, {0.5f, 1, ccb::byteValue(128)}}}}}};

    ccb::Node label;
    label.cls = "CCLabelTTF";
    label.memberTarget = 1;
    label.memberName = "score";
    label.props = {{0, "position", ccb::position(32, 40)},
                   {19, "fontName", ccb::text("DejaVu Sans")},
                   {26, "fontSize", ccb::floatScale(10, 0)},
                   {18, "string", ccb::text("Go!")},
                   {13, "color", ccb::color3(255, 255, 0)}};

    ccb::Node button;
    button.cls = "CCControlButton";
    button.props = {{0, "position", ccb::position(48, 12)},
                    {24, "title|1", ccb::text("OK")},
                    {24, "title|2", ccb::text("OK!")},
                    {25, "ccControl", ccb::blockControl("onPress", 2, 1 << 5)}};

    ccb::Node badge;
    badge.cls = "CCBFile";
    badge.props = {{0, "position", ccb::position(8, 40)}, {23, "ccbFile", ccb::text("badge.ccbi")}};

    doc.root.children = {hero, label, button, badge};
    return doc;
}

// The embedded badge: a coloured square spinning in its auto-played sequence.
inline ccb::Document badgeDocument(bool jsControlled) {
    ccb::Document doc;
    doc.jsControlled = jsControlled;
    doc.sequences = {{2, "spin", 0, -1}};
    doc.autoPlay = 0;
    doc.root.cls = "CCLayerColor";
    doc.root.props = {{1, "contentSize", ccb::size(8, 8)},
                      {13, "color", ccb::color3(0, 128, 255)},
                      {12, "opacity", ccb::byteValue(255)}};
    doc.root.animated = {{0, {{"rotation", 5, {{0, 1, ccb::floatOnly(0)}, {2, 1, ccb::floatOnly(90)}}}}}};
    return doc;
}

// The sheet of the realistic fixture: one 8 x 8 frame "hero".
inline std::string realisticSheet() {
    return plistDoc(dict(key("frames") +
                         dict(key("hero") + dict(key("frame") + str("{{0,0},{8,8}}") + key("offset") + str("{0,0}") +
                                                 key("sourceSize") + str("{8,8}"))) +
                         key("metadata") +
                         dict(key("format") + integer(2) + key("textureFileName") + str("sheet.png"))));
}

} // namespace engine::test
