// The studio containers' layout passes: a 1,000-item list view's refresh
// (parameters fitted, the inner container resized and its linear layout
// run), and a 200-child relative layout whose chain runs in reverse (each
// child aligned below the next one in the list, so a pass places only one
// child: about 20,000 placement checks, the worst case of the passes).
// Each must fit well inside one frame (16.7 ms).
//
//   build/release/bench/bench_WidgetLayoutBench   (configure with -DVELMO_BENCH=ON)
//
// Items are items refreshed or children placed.
#include <benchmark/benchmark.h>

#include <string>

#include "HeadlessView.h"
#include "Studio/GUI/ListView.h"

using namespace engine;
using namespace engine::ui;

namespace {

struct Stage {
    Stage() { bench::openHeadlessView(64, 64); }
};

Widget* item(float w, float h) {
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setSize(CCSize(w, h));
    return widget;
}

void BM_ListRefresh(benchmark::State& state) {
    static Stage stage;
    const int count = static_cast<int>(state.range(0));
    ListView* list = ListView::create();
    list->retain();
    list->setSize(CCSize(320, 480));
    list->setItemsMargin(4);
    for (int i = 0; i < count; ++i) {
        list->pushBackCustomItem(item(300, 40));
    }
    for (auto _ : state) {
        list->requestRefreshView();
        list->sortAllChildren();
        list->getInnerContainer()->requestDoLayout();
        list->getInnerContainer()->sortAllChildren();
    }
    benchmark::DoNotOptimize(list->getInnerContainerSize().height);
    state.SetItemsProcessed(state.iterations() * count);
    list->release();
}
BENCHMARK(BM_ListRefresh)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_RelativeChainInReverse(benchmark::State& state) {
    static Stage stage;
    const int count = static_cast<int>(state.range(0));
    Layout* layout = Layout::create();
    layout->retain();
    layout->setSize(CCSize(320, 480));
    layout->setLayoutType(LAYOUT_RELATIVE);
    for (int i = 0; i < count; ++i) {
        Widget* child = item(10, 2);
        layout->addChild(child);
        auto* parameter = static_cast<RelativeLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
        parameter->setRelativeName(std::to_string(i).c_str());
        if (i + 1 < count) {
            parameter->setRelativeToWidgetName(std::to_string(i + 1).c_str());
            parameter->setAlign(RELATIVE_LOCATION_BELOW_LEFTALIGN);
        } else {
            parameter->setAlign(RELATIVE_ALIGN_PARENT_TOP_LEFT);
        }
    }
    for (auto _ : state) {
        layout->requestDoLayout();
        layout->doLayout();
    }
    benchmark::DoNotOptimize(static_cast<Widget*>(layout->getChildren()->objectAtIndex(0))->getPosition().y);
    state.SetItemsProcessed(state.iterations() * count);
    layout->release();
}
BENCHMARK(BM_RelativeChainInReverse)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
