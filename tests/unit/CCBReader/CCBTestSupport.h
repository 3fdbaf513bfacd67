// Shared pieces of the builder reader tests: a bundle the documents are
// written into, reads from bytes or files with the default loaders, and a
// recorder of the log lines a read writes.
#pragma once

#include "../sprite_nodes/SpriteTestSupport.h"
#include "CCBReader/CCBAnimationManager.h"
#include "CCBReader/CCBReader.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "CCBWriter.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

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
        // Auto-played sequences hold their nodes until their manager lets go.
        this->director->getActionManager()->removeAllActions();
        this->frame();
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
