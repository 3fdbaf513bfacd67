// The scroll view, table view and edit box from script: each class's failure
// table (message and log lines), the signatures chosen by count, and the
// results that are not the obvious conversions.
#include "ScriptTestSupport.h"

#include "DirectorTest.h"
#include "GLTestContext.h"

#include "CCScheduler.h"
#include "GUI/CCScrollView/CCScrollView.h"
#include "actions/CCActionManager.h"
#include "jsb_extension.h"

#include <algorithm>
#include <string>

namespace engine::test {
namespace {

size_t logLinesOf(const std::string& log) { return static_cast<size_t>(std::count(log.begin(), log.end(), '\n')); }

// The host with the whole registration list, a director on a fixed clock
// and the GL view (labels draw their text with a shader).
class ScrollBindingTest : public DirectorFixture<ScriptHostTest> {
protected:
    void SetUp() override {
        ASSERT_NE(requireGLContext(), nullptr);
        DirectorFixture<ScriptHostTest>::SetUp();
        captureStdout([&] { registerEngine(); });
        run("var sv = cc.ScrollView.create({width: 100, height: 80}); sv.retain();"
            "var bare = new cc.ScrollView(); bare.retain(); var n = cc.Node.create(); n.retain();");
    }
    void TearDown() override {
        run("sv.release(); bare.release(); n.release();");
        // Animations started on views that never ran hold them (and their
        // scheduler) until they are stopped.
        director->getActionManager()->removeAllActions();
        director->getScheduler()->unscheduleAll();
        DirectorFixture<ScriptHostTest>::TearDown();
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

TEST_F(ScrollBindingTest, TableViewAndCellRows) {
    run("var cell = new cc.TableViewCell(); cell.retain(); var tv = new cc.TableView(); tv.retain();");
    EXPECT_TRUE(evalBool("cell.getIdx() === 4294967295")); // made by new: no row
    EXPECT_TRUE(evalBool("cell.setIdx(7); cell.getIdx() === 7 && cell.getObjectID() === 7"));
    EXPECT_TRUE(evalBool("cell.reset(); cell.getIdx() === 4294967295 && cell.getObjectID() === 4294967295"));
    EXPECT_TRUE(evalBool("cell.setObjectID(-1); cell.getIdx() === 0"));
    EXPECT_TRUE(evalBool("cell.setIdx(3.9); cell.getIdx() === 3"));
    EXPECT_TRUE(evalBool("cell instanceof cc.Node && tv instanceof cc.ScrollView && tv instanceof cc.Layer"));
    // Without a data source the table shows nothing and every call is safe.
    EXPECT_TRUE(evalBool("tv.reloadData(); tv.updateCellAtIndex(0); tv.insertCellAtIndex(0);"
                         "tv.removeCellAtIndex(0); tv._updateContentSize(); tv.scrollViewDidScroll(tv);"
                         "tv.dequeueCell() === null && tv.cellAtIndex(0) === null"));
    EXPECT_TRUE(evalBool("tv.initWithViewSize({width: 50, height: 60}) && tv.getDirection() === 1 &&"
                         "tv.getVerticalFillOrder() === 0"));
    EXPECT_TRUE(evalBool("tv.setVerticalFillOrder(1); tv.getVerticalFillOrder() === 1"));
    const MessageCase cases[] = {
        {"cell.setIdx(NaN)", "Error processing arguments", "js_engine_extension_CCTableViewCell_setIdx"},
        {"cell.setIdx()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"cell.getIdx.call({})", "Invalid Native Object", "js_engine_extension_CCTableViewCell_getIdx"},
        {"tv.initWithViewSize()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"tv.initWithViewSize({width: 1, height: 1}, 4)", "Error processing arguments",
         "js_engine_extension_CCTableView_initWithViewSize"},
        {"tv.scrollViewDidScroll(1)", "Error processing arguments",
         "js_engine_extension_CCTableView_scrollViewDidScroll"},
        {"tv.scrollViewDidZoom({})", "Invalid Native Object", "js_engine_extension_CCTableView_scrollViewDidZoom"},
        {"tv.cellAtIndex('x')", "Error processing arguments", "js_engine_extension_CCTableView_cellAtIndex"},
    };
    expectTable(cases, std::size(cases));
    run("cell.release(); tv.release();");
}

TEST_F(ScrollBindingTest, EditBoxRows) {
    run("var s9 = cc.Scale9Sprite.create(); var eb = cc.EditBox.create({width: 40, height: 12}, s9); eb.retain();");
    EXPECT_TRUE(evalBool("eb instanceof cc.ControlButton && eb instanceof cc.Control"));
    EXPECT_TRUE(evalBool("eb.getText() === null && eb.getPlaceHolder() === null")); // empty texts read null
    EXPECT_EQ(evalString("eb.setText(42); eb.getText()"), "42");
    EXPECT_EQ(evalString("eb.setPlaceHolder('who'); eb.getPlaceHolder()"), "who");
    EXPECT_EQ(evalNumber("eb.getMaxLength()"), 0);
    EXPECT_EQ(evalNumber("eb.setMaxLength(3.7); eb.getMaxLength()"), 3);
    EXPECT_TRUE(evalBool("eb.setFont('A', 20); eb.setPlaceholderFont('B', 10); eb.setFontColor({r: 300, g: 0, b: 0});"
                         "eb.setInputFlag(0); eb.setInputMode(2); eb.setReturnType(1); eb.setVisible(false);"
                         "eb.setAnchorPoint({x: 0, y: 0}); !eb.isVisible()"));
    EXPECT_TRUE(
        evalBool("var e3 = cc.EditBox.create({width: 4, height: 4}, cc.Scale9Sprite.create(), cc.Scale9Sprite.create(),"
                 "cc.Scale9Sprite.create()); e3.getBackgroundSpriteForState(4) !== null"));
    EXPECT_TRUE(evalBool("var e2 = new cc.EditBox(); e2.getText() === null &&"
                         "e2.initWithSizeAndBackgroundSprite({width: 5, height: 5}, cc.Scale9Sprite.create())"));
    const MessageCase cases[] = {
        {"cc.EditBox.create({width: 10, height: 10})", "wrong number of arguments", nullptr},
        {"cc.EditBox.create(1, 2, 3, 4, 5)", "wrong number of arguments", nullptr},
        {"cc.EditBox.create({width: 10, height: 10}, s9, 5)", "Error processing arguments",
         "js_engine_extension_CCEditBox_create"},
        {"cc.EditBox.create({width: 10, height: 10}, {})", "Invalid Native Object",
         "js_engine_extension_CCEditBox_create"},
        {"eb.setFont('A')", "wrong number of arguments: 1, was expecting 2", nullptr},
        {"eb.setText(null)", "Error processing arguments", "js_engine_extension_CCEditBox_setText"},
        {"eb.setText({})", "Error processing arguments", "js_engine_extension_CCEditBox_setText"},
        {"eb.setFontColor(1)", "Error processing arguments", "js_engine_extension_CCEditBox_setFontColor"},
        {"eb.initWithSizeAndBackgroundSprite({width: 1, height: 1}, {})", "Invalid Native Object",
         "js_engine_extension_CCEditBox_initWithSizeAndBackgroundSprite"},
        {"eb.getText.call({})", "Invalid Native Object", "js_engine_extension_CCEditBox_getText"},
    };
    expectTable(cases, std::size(cases));
    run("eb.release();");
}

} // namespace
} // namespace engine::test
