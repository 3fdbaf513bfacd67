// The tile-map layer's hand-written rows on a layer without cells: how each
// failure is reported (a missing native of `this` logged for getTiles and
// raised at once for getTileFlagsAt, the two count messages) and that a
// layer with no cells, or a cell outside it, is a script error and no stop.
// What the rows give for real cells is in tests/script/cc/tmx.js, which has
// the GL view a layer with a tileset needs.
#include "ScriptTestSupport.h"

namespace engine::test {
namespace {

class TileMapBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        registerEngine();
        run("var l = new cc.TMXLayer(); var p = {x: 0, y: 0};");
    }
};

TEST_F(TileMapBindingTest, FailuresRaiseTheirMessagesAndOnlyGetTilesLogsAMissingNative) {
    const MessageCase cases[] = {
        {"cc.TMXLayer.prototype.getTiles.call({})", "Invalid Native Object", "js_engine_CCTMXLayer_getTiles"},
        {"cc.TMXLayer.prototype.getTiles.call(new cc.Node())", "Invalid Native Object",
         "js_engine_CCTMXLayer_getTiles"},
        // `this` is checked before the count.
        {"cc.TMXLayer.prototype.getTiles.call({}, 1)", "Invalid Native Object", "js_engine_CCTMXLayer_getTiles"},
        {"cc.TMXLayer.prototype.getTileFlagsAt.call({}, p)", "Invalid Native Object", nullptr},
        {"cc.TMXLayer.prototype.getTileFlagsAt.call(new cc.Node())", "Invalid Native Object", nullptr},
        {"l.getTiles(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"l.getTiles(1, 2)", "wrong number of arguments: 2, was expecting 0", nullptr},
        {"l.getTileFlagsAt()", "wrong number of arguments", nullptr},
        {"l.getTileFlagsAt(p, p)", "wrong number of arguments", nullptr},
        // A layer made with new has no cells: nothing to copy, no cell inside it.
        {"l.getTiles()", "TMXLayer: the tiles map has been released", nullptr},
        {"l.getTileFlagsAt(p)", "TMXLayer: invalid position", nullptr},
        {"l.setLayerSize({width: 2, height: 2}); l.getTileFlagsAt(p)", "TMXLayer: the tiles map has been released",
         nullptr},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
}

TEST_F(TileMapBindingTest, TheRowsAreFixedWithTheirDeclaredLengths) {
    EXPECT_EQ(evalString("['getTileFlagsAt', 'getTiles'].map(function (name) {"
                         "  var d = Object.getOwnPropertyDescriptor(cc.TMXLayer.prototype, name);"
                         "  return [name, d.value.length, d.writable, d.enumerable, d.configurable].join(' ');"
                         "}).join('; ')"),
              "getTileFlagsAt 2 false false false; getTiles 0 false false false");
}

} // namespace
} // namespace engine::test
