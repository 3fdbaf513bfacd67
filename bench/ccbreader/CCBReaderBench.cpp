// Reading a builder document of 1,000 nodes (each with a position, scale,
// rotation, tag, visibility and an animated position track) from memory with
// the shared loader library: the whole read, tree made and cleaned, per
// iteration. Target: well under 10 ms a document.
//
//   build/release/bench/bench_CCBReaderBench   (configure with -DVELMO_BENCH=ON)
//
// Items are nodes.
#include <benchmark/benchmark.h>

#include "CCBReader/CCBReader.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "CCBWriter.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"

using namespace engine;
using namespace engine::extension;
namespace ccb = engine::test::ccb;

namespace {

constexpr int kNodes = 1000;

std::vector<uint8_t> thousandNodes() {
    ccb::Document doc;
    doc.sequences = {{2, "idle", 0, -1}};
    ccb::Node node;
    node.props = {{0, "position", ccb::position(12.5f, 40, 0)},
                  {4, "scale", ccb::scaleLock(1.5f, 1.5f, 0)},
                  {5, "rotation", ccb::degrees(33.3f)},
                  {6, "tag", ccb::integer(7)},
                  {9, "visible", ccb::check(true)}};
    node.animated = {{0, {{"position", 0, {{0, 1, ccb::pair(0, 0)}, {2, 3, ccb::pair(100, 50), 2}}}}}};
    doc.root.children.assign(kNodes - 1, node);
    return ccb::write(doc);
}

void BM_ReadThousandNodeDocument(benchmark::State& state) {
    std::vector<uint8_t> bytes = thousandNodes();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary();
    for (auto _ : state) {
        auto* reader = new CCBReader(library);
        auto* data = new CCData(bytes.data(), bytes.size());
        CCNode* root = reader->readNodeGraphFromData(data, nullptr, CCSize(480, 320));
        benchmark::DoNotOptimize(root);
        data->release();
        reader->release();
        CCPoolManager::sharedPoolManager()->pop();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_ReadThousandNodeDocument)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
