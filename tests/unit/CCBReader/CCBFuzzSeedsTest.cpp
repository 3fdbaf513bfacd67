// The seeds of the builder document fuzz target are this writer's output:
// the test fails while a committed seed differs from what the writer makes
// (VELMO_UPDATE_GOLDEN=1 rewrites them), so seeds and reader stay in step.
// Every seed must also read to a root with the target's loaders.
#include "CCBTestSupport.h"

#include "CCBReader/CCClassLoaders.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace engine::test {
namespace {

using namespace extension;

// Documents of plain nodes and layers (the fuzz target has no GL) that reach
// every part of the reader and the animation manager.
std::vector<std::pair<std::string, ccb::Document>> seedDocuments() {
    std::vector<std::pair<std::string, ccb::Document>> out;
    out.emplace_back("smallest.ccbi", ccb::Document{});

    ccb::Document animated;
    animated.sequences = {{1, "A", 0, 1, {{0.5f, "onHalf", 1}, {1, "onEnd", 2}}, {{0.25f, "ping.wav", 1, 0, 0.75f}}},
                          {0.5f, "B", 1, 0}};
    animated.autoPlay = 0;
    animated.root.cls = "CCLayer";
    ccb::Node node;
    node.props = {{0, "position", ccb::position(10, 20, 4)},
                  {4, "scale", ccb::scaleLock(0.5f, 2, 1)},
                  {5, "rotation", ccb::degrees(3.25f)},
                  {9, "visible", ccb::check(true)},
                  {27, "skew", ccb::floatXY(1, 2)},
                  {1, "contentSize", ccb::size(20, 30, 2)},
                  {12, "opacity", ccb::byteValue(9)},
                  {13, "color", ccb::color3(1, 2, 3)},
                  {14, "c", ccb::color4FVar(1, 0, 0, 1, 0, 0, 0, 0)},
                  {15, "flip", ccb::flip(true, false)},
                  {16, "blendFunc", ccb::blendFunc(1, 771)},
                  {18, "string", ccb::text("x")},
                  {21, "block", ccb::block("b", 1)},
                  {25, "ccControl", ccb::blockControl("c", 2, 64)},
                  {26, "fontSize", ccb::floatScale(12, 1)},
                  {8, "life", ccb::floatVar(1, 0.5f)}};
    node.animated = {{0,
                      {{"position", 0, {{0, 1, ccb::pair(0, 0)}, {1, 3, ccb::pair(5, 5), 2}}},
                       {"scale", 4, {{0, 0, ccb::pair(1, 1)}, {0.5f, 5, ccb::pair(2, 2), 0.3f}}},
                       {"rotation", 5, {{0, 8, ccb::floatOnly(350)}, {1, 13, ccb::floatOnly(10)}}},
                       {"opacity", 12, {{0, 1, ccb::byteValue(0)}, {1, 9, ccb::byteValue(255)}}},
                       {"color", 13, {{0, 1, ccb::color3(0, 0, 0)}, {1, 11, ccb::color3(9, 9, 9)}}},
                       {"visible", 9, {{0, 1, ccb::check(false)}, {1, 1, ccb::check(true)}}},
                       {"skew", 27, {{0, 1, ccb::pair(0, 0)}, {1, 14, ccb::pair(3, 3)}}},
                       {"displayFrame", 10, {{0, 1, ccb::spriteFrame("", "")}}}}},
                     {1, {{"rotation", 5, {{0.25f, 4, ccb::floatOnly(1)}, {0.5f, 1, ccb::floatOnly(2)}}}}}};
    animated.root.children = {node, node};
    animated.root.extraProps = {{9, "visible", ccb::check(true)}};
    out.emplace_back("animated.ccbi", animated);

    // One axis turned alone from the start, the plain rotation from 0.5 s:
    // the axes differ when the plain rotation starts.
    ccb::Document axes;
    axes.sequences = {{1, "A", 0, -1}};
    axes.autoPlay = 0;
    axes.root.cls = "CCLayer";
    ccb::Node turned;
    turned.props = {{5, "rotationX", ccb::degrees(30)}};
    turned.animated = {{0,
                        {{"rotationX", 5, {{0, 1, ccb::floatOnly(30)}, {1, 1, ccb::floatOnly(45)}}},
                         {"rotation", 5, {{0.5f, 1, ccb::floatOnly(0)}, {1, 1, ccb::floatOnly(90)}}}}}};
    axes.root.children = {turned};
    out.emplace_back("rotation_axes.ccbi", axes);

    ccb::Document script = animated;
    script.jsControlled = true;
    script.root.jsController = "Controller";
    script.root.children[0].memberTarget = 1;
    script.root.children[0].memberName = "first";
    script.root.children[1].memberTarget = 2;
    script.root.children[1].memberName = "second";
    out.emplace_back("script.ccbi", script);

    // A script-controlled root that is its own outlet and callback node, as
    // a document once kept itself, its manager and its reader alive.
    ccb::Document own;
    own.jsControlled = true;
    own.sequences = {{1, "A", 0}};
    own.autoPlay = 0;
    own.root.jsController = "Controller";
    own.root.memberTarget = 1;
    own.root.memberName = "self";
    own.root.props = {{21, "block", ccb::block("onTap", 1)}};
    out.emplace_back("own_lists.ccbi", own);

    ccb::Document embedding;
    ccb::Node placeholder;
    placeholder.cls = "CCBFile";
    placeholder.props = {{23, "ccbFile", ccb::text("embed")}};
    embedding.root.children = {placeholder};
    out.emplace_back("embed.ccbi", embedding);
    return out;
}

class CCBFuzzSeedsTest : public CCBReaderTest {};

TEST_F(CCBFuzzSeedsTest, TheCommittedSeedsAreTheWritersOutput) {
    const std::string dir = std::string(VELMO_SOURCE_ROOT) + "/fuzz/corpus/ccbi/";
    const bool update = std::getenv("VELMO_UPDATE_GOLDEN") != nullptr;
    auto* library = new CCNodeLoaderLibrary();
    for (auto [name, loader] : std::initializer_list<std::pair<const char*, CCNodeLoader*>>{
             {"CCNode", new CCNodeLoader()}, {"CCLayer", new CCLayerLoader()}, {"CCBFile", new CCBFileLoader()}}) {
        library->registerCCNodeLoader(name, loader);
        loader->release();
    }
    for (const auto& [name, doc] : seedDocuments()) {
        const std::vector<uint8_t> bytes = ccb::write(doc);
        if (update) {
            std::ofstream(dir + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::ifstream in(dir + name, std::ios::binary);
        std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(committed, bytes) << name << " differs from the writer's output";
        auto* reader = new CCBReader(library);
        reader->autorelease();
        CCNode* rootNode = nullptr;
        captureStdout([&] { rootNode = readBytes(bytes, reader); });
        EXPECT_NE(rootNode, nullptr) << name;
    }
    library->release();
}

} // namespace
} // namespace engine::test
