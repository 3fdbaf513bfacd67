// Malformed documents: every strict prefix of a realistic document, string
// indices past the cache, records without a loader, unknown property types,
// nesting beyond the bound, embeddings that reopen a file still being read,
// and a scene without a root.
#include "CCBTestSupport.h"

#include "CCBReader/CCBFile.h"
#include "CCBReader/CCClassLoaders.h"
#include "layers_scenes_transitions_nodes/CCScene.h"

namespace engine::test {
namespace {

using namespace extension;

// Layer colours that count how many are alive: the badge of the realistic
// document is one, and it runs an auto-played sequence.
int g_aliveBadges = 0;

class CountedLayerColor : public CCLayerColor {
public:
    CountedLayerColor() { ++g_aliveBadges; }
    ~CountedLayerColor() override { --g_aliveBadges; }
};

class CountedLayerColorLoader : public CCLayerColorLoader {
protected:
    CCNode* createCCNode(CCNode*, CCBReader*) override {
        auto* layer = new CountedLayerColor();
        layer->init();
        layer->autorelease();
        return layer;
    }
};

class CCBMalformedRenderTest : public CCBReaderRenderTest {
protected:
    void SetUp() override {
        CCBReaderRenderTest::SetUp();
        writePng("sheet.png", 8, 8);
        writeFile("sheet.plist", realisticSheet());
        writeDocument("badge.ccbi", badgeDocument(false));
    }
};

TEST_F(CCBMalformedRenderTest, EveryStrictPrefixReadsToNullAndLetsItsTreeGo) {
    auto* library = new CCNodeLoaderLibrary();
    auto* counted = new CountedLayerColorLoader();
    library->registerCCNodeLoader("CCLayerColor", counted); // the first registration stays
    counted->release();
    library->registerDefaultCCNodeLoaders();
    auto readWith = [&](const std::vector<uint8_t>& bytes) {
        auto* reader = new CCBReader(library);
        reader->autorelease();
        return readBytes(bytes, reader);
    };
    const std::vector<uint8_t> whole = ccb::write(realisticDocument(false));
    CCNode* complete = readWith(whole);
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(g_aliveBadges, 1);
    director->getActionManager()->removeAllActions();
    frame();
    ASSERT_EQ(g_aliveBadges, 0);

    for (size_t length = 0; length < whole.size(); ++length) {
        std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<long>(length));
        CCNode* rootNode = reinterpret_cast<CCNode*>(1);
        std::string log = captureStdout([&] { rootNode = readWith(prefix); });
        EXPECT_EQ(rootNode, nullptr) << length;
        // A prefix that stops inside the header has nothing to report.
        if (length >= 7) {
            EXPECT_NE(log.find("CCBReader: "), std::string::npos) << length << ": " << log;
        }
    }
    // The partial trees, with their auto-played badges, go with the pass.
    frame();
    EXPECT_EQ(g_aliveBadges, 0);
    library->release();
}

TEST_F(CCBMalformedRenderTest, BrokenRecordsEndTheDocument) {
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
        std::string log;
    };
    const Case cases[] = {
        {"a class without a loader",
         [] {
             ccb::Document doc;
             ccb::Node child;
             child.cls = "CCLabelAtlas";
             doc.root.children = {child, ccb::Node{}};
             return ccb::write(doc);
         },
         "Engine: no corresponding node loader for CCLabelAtlas\n"},
        {"a property type above 27",
         [] {
             return ccb::write(docWith("CCNode", {{28, "x", ccb::integer(1)}, {6, "tag", ccb::integer(2)}}));
         },
         "Engine: Unexpected property type: '28'!\n\n"},
        {"a string index past the cache",
         [] {
             std::vector<uint8_t> bytes = ccb::write(ccb::Document{});
             bytes[17] = 0x0C; // the root's class name: index 5 of a one-string cache
             return bytes;
         },
         "Engine: CCBReader: a string index is past the string cache; the document is not read\n"},
        {"a count larger than the document",
         [] {
             std::vector<uint8_t> bytes = ccb::write(ccb::Document{});
             bytes[22] = 0x80; // the child count: a 7-zero code that runs off the end
             return bytes;
         },
         "Engine: CCBReader: the document ends early; the document is not read\n"},
        {"records nested beyond the bound",
         [] {
             ccb::Document doc;
             ccb::Node* at = &doc.root;
             for (int i = 0; i < CCBReader::kMaxNodeDepth; ++i) {
                 at->children = {ccb::Node{}};
                 at = &at->children[0];
             }
             return ccb::write(doc);
         },
         "Engine: CCBReader: node records nest too deep; the document is not read\n"},
    };
    for (const Case& c : cases) {
        CCNode* rootNode = reinterpret_cast<CCNode*>(1);
        std::string log = captureStdout([&] { rootNode = readBytes(c.bytes()); });
        EXPECT_EQ(rootNode, nullptr) << c.what;
        EXPECT_EQ(log, c.log) << c.what;
    }
    // One level less than the bound still reads.
    ccb::Document deep;
    ccb::Node* at = &deep.root;
    for (int i = 0; i + 1 < CCBReader::kMaxNodeDepth; ++i) {
        at->children = {ccb::Node{}};
        at = &at->children[0];
    }
    EXPECT_NE(readBytes(ccb::write(deep)), nullptr);
}

// A document whose only child embeds the named file.
ccb::Document embedding(const std::string& file) {
    ccb::Document doc;
    ccb::Node placeholder;
    placeholder.cls = "CCBFile";
    placeholder.props = {{23, "ccbFile", ccb::text(file)}};
    doc.root.children = {placeholder};
    return doc;
}

TEST_F(CCBMalformedRenderTest, EmbeddingsThatReopenAFileEndWithAnEmptyPlaceholder) {
    writeDocument("self.ccbi", embedding("self"));
    writeDocument("a.ccbi", embedding("b"));
    writeDocument("b.ccbi", embedding("a"));
    writeDocument("empty.ccbi", ccb::Document{});
    for (const char* file : {"self", "a"}) {
        CCNode* rootNode = nullptr;
        std::string log = captureStdout([&] { rootNode = newReader()->readNodeGraphFromFile(file); });
        ASSERT_NE(rootNode, nullptr) << file;
        EXPECT_NE(log.find("embeds a document still being read"), std::string::npos) << log;
        // Follow the chain down to the placeholder that was left empty.
        CCNode* at = rootNode;
        int levels = 0;
        while (dynamic_cast<CCBFile*>(at) == nullptr && at->getChildrenCount() == 1 && levels < 8) {
            at = static_cast<CCNode*>(at->getChildren()->objectAtIndex(0));
            ++levels;
        }
        auto* placeholder = dynamic_cast<CCBFile*>(at);
        ASSERT_NE(placeholder, nullptr) << file;
        EXPECT_EQ(placeholder->getCCBFileNode(), nullptr);
        EXPECT_EQ(placeholder->getChildrenCount(), 0u);
        EXPECT_EQ(levels, std::string(file) == "self" ? 1 : 2);
    }
    // A missing file and a file without a root leave the placeholder too.
    writeDocument("noroot.ccbi", docWith("CCNoSuchClass", {}));
    for (const char* file : {"missing", "noroot"}) {
        CCNode* rootNode = nullptr;
        captureStdout([&] { rootNode = read(embedding(file)); });
        ASSERT_NE(rootNode, nullptr) << file;
        EXPECT_NE(dynamic_cast<CCBFile*>(static_cast<CCNode*>(rootNode->getChildren()->objectAtIndex(0))), nullptr);
    }
}

TEST_F(CCBMalformedRenderTest, EmbeddingsEndAfterSixteenLevels) {
    for (int i = 0; i <= CCBReader::kMaxEmbedDepth + 1; ++i) {
        writeDocument("level" + std::to_string(i) + ".ccbi", embedding("level" + std::to_string(i + 1)));
    }
    CCNode* rootNode = nullptr;
    std::string log = captureStdout([&] { rootNode = newReader()->readNodeGraphFromFile("level0"); });
    ASSERT_NE(rootNode, nullptr);
    EXPECT_NE(log.find("is embedded more than 16 levels deep"), std::string::npos) << log;
    int levels = 0;
    for (CCNode* at = rootNode; at->getChildrenCount() == 1; ++levels) {
        at = static_cast<CCNode*>(at->getChildren()->objectAtIndex(0));
    }
    EXPECT_EQ(levels, CCBReader::kMaxEmbedDepth + 1); // 16 embedded roots, then the empty placeholder
}

TEST_F(CCBMalformedRenderTest, ASceneWithoutARootIsEmpty) {
    writeDocument("broken.ccbi", docWith("CCNoSuchClass", {}));
    CCScene* scene = nullptr;
    captureStdout([&] { scene = newReader()->createSceneWithNodeGraphFromFile("broken"); });
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    writeDocument("fine.ccbi", ccb::Document{});
    scene = newReader()->createSceneWithNodeGraphFromFile("fine");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

} // namespace
} // namespace engine::test
