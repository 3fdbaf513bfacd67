// The scroll view, table view and edit box from script: each class's failure
// table (message and log lines), the signatures chosen by count, and the
// results that are not the obvious conversions.
#include "ScriptTestSupport.h"

#include "GUI/CCScrollView/CCScrollView.h"
#include "jsb_extension.h"

#include <algorithm>
#include <string>

namespace engine::test {
namespace {

size_t logLinesOf(const std::string& log) { return static_cast<size_t>(std::count(log.begin(), log.end(), '\n')); }

class ScrollBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        captureStdout([&] { registerEngine(); });
        run("var sv = cc.ScrollView.create({width: 100, height: 80}); sv.retain();"
            "var bare = new cc.ScrollView(); bare.retain(); var n = cc.Node.create(); n.retain();");
    }
    void TearDown() override {
        run("sv.release(); bare.release(); n.release();");
        ScriptHostTest::TearDown();
    }
    void expectTable(const MessageCase* cases, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const MessageCase& c = cases[i];
            expectMessage(c);
            std::string log = captureStdout([&] { outcome(c.statement); });
            EXPECT_EQ(logLinesOf(log), c.loggedFunction ? 2u : 0u) << c.statement << "\n" << log;
        }
    }
};

TEST_F(ScrollBindingTest, ScrollViewFailureTable) {
    const MessageCase cases[] = {
        {"sv.setContentOffset()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"sv.setContentOffset({x: 1, y: 2}, true, 3)", "wrong number of arguments: 3, was expecting 1", nullptr},
        {"sv.setContentOffset(5, true)", "Error processing arguments",
         "js_engine_extension_CCScrollView_setContentOffset"},
        {"sv.addChild(5)", "wrong number of arguments", nullptr},
        {"sv.addChild(n, NaN)", "wrong number of arguments", nullptr},
        {"sv.addChild({})", "Invalid Native Object", "js_engine_extension_CCScrollView_addChild"},
        {"sv.setZoomScale()", "wrong number of arguments", nullptr},
        {"sv.pause(null)", "Error processing arguments", "js_engine_extension_CCScrollView_pause"},
        {"sv.pause({})", "Invalid Native Object", "js_engine_extension_CCScrollView_pause"},
        {"sv.isNodeVisible(3)", "Error processing arguments", "js_engine_extension_CCScrollView_isNodeVisible"},
        {"sv.initWithViewSize()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"sv.initWithViewSize(5, 6)", "Error processing arguments",
         "js_engine_extension_CCScrollView_initWithViewSize"},
        {"sv.initWithViewSize(5, {})", "Invalid Native Object", "js_engine_extension_CCScrollView_initWithViewSize"},
        {"cc.ScrollView.create({width: 1, height: 1}, {})", "Invalid Native Object",
         "js_engine_extension_CCScrollView_create"},
        {"cc.ScrollView.create(5)", "wrong number of arguments", nullptr},
        {"cc.ScrollView.create(1, 2, 3)", "wrong number of arguments", nullptr},
        {"sv.getViewSize.call({})", "Invalid Native Object", "js_engine_extension_CCScrollView_getViewSize"},
    };
    expectTable(cases, std::size(cases));
}

TEST_F(ScrollBindingTest, ScrollViewSignaturesAndResults) {
    // One argument: not animated, at once; two: animated.
    EXPECT_EQ(evalString("sv.setContentOffset({x: -5, y: -7}); var o = sv.getContentOffset(); o.x + ',' + o.y"),
              "-5,-7");
    EXPECT_EQ(evalString("sv.setContentOffset({x: -20, y: -20}, true); var o = sv.getContentOffset(); o.x + ',' + o.y"),
              "-5,-7");
    EXPECT_EQ(evalString("var c = cc.Node.create(); sv.addChild(c, 2, 7);"
                         "c.getZOrder() + ',' + c.getTag() + ',' + (c.getParent() === sv.getContainer())"),
              "2,7,true");
    EXPECT_TRUE(evalBool("sv.setZoomScale(2); sv.setZoomScale(2, true); sv.getZoomScale() === 1"));
    EXPECT_TRUE(evalBool("bare.getContainer() === null"));
    EXPECT_TRUE(evalBool("var c0 = cc.ScrollView.create(); var s = c0.getViewSize();"
                         "s.width === 200 && s.height === 200 && c0.getContainer() instanceof cc.Layer"));
    EXPECT_TRUE(evalBool("var layer = cc.Layer.create(); var c2 = cc.ScrollView.create({width: 3, height: 4}, layer);"
                         "c2.getContainer() === layer"));
    EXPECT_TRUE(evalBool("sv.pause(sv); sv.resume(sv); sv instanceof cc.Layer"));
    EXPECT_EQ(evalString("sv.setDirection(1); String(sv.getDirection())"), "1");
    EXPECT_EQ(evalString("sv.setContentSize({width: 300, height: 500}); var m = sv.minContainerOffset();"
                         "m.x + ',' + m.y + ',' + sv.getContentSize().height"),
              "-200,-420,500");
    EXPECT_TRUE(evalBool("bare.initWithViewSize({width: 10, height: 10}) && bare.getContainer() !== null"));
}

} // namespace
} // namespace engine::test
