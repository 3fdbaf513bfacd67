// The scroll view, table view and edit box from script: each class's failure
// table (message and log lines), the signatures chosen by count, and the
// results that are not the obvious conversions.
#include "ScriptTestSupport.h"

#include "DirectorTest.h"
#include "GLTestContext.h"

#include "CCScheduler.h"
#include "GUI/CCEditBox/CCEditBox.h"
#include "GUI/CCEditBox/CCEditBoxImplLinux.h"
#include "GUI/CCScrollView/CCScrollView.h"
#include "GUI/CCScrollView/CCTableView.h"
#include "KeyboardEvents.h"
#include "actions/CCActionManager.h"
#include "jsb_delegate_bridge.h"
#include "jsb_extension.h"
#include "jsb_log.h"
#include "platform/linux/CCEGLView.h"

#include <algorithm>
#include <string>

namespace engine::test {
namespace {

// Counts newline characters, so "a\nb\n" is two lines and an unfinished last line is not counted.
size_t logLinesOf(const std::string& log) { return static_cast<size_t>(std::count(log.begin(), log.end(), '\n')); }

// The host with the whole registration list, a director on a fixed clock
// and the GL view (labels draw their text with a shader).
class ScrollBindingTest : public DirectorFixture<ScriptHostTest> {
protected:
    void SetUp() override {
        ASSERT_NE(requireGLContext(), nullptr);
        DirectorFixture<ScriptHostTest>::SetUp();
        // Whatever the registrations print is captured here and dropped, which keeps it out of the
        // test's output.
        captureStdout([&] { registerEngine(); });
        // The retains give these natives a reference of their own, so they outlive frames and
        // collections until TearDown releases them. sv went through create and is ready for use;
        // bare was made by new and has not been initialised, which some tests depend on.
        run("var sv = cc.ScrollView.create({width: 100, height: 80}); sv.retain();"
            "var bare = new cc.ScrollView(); bare.retain(); var n = cc.Node.create(); n.retain();");
    }
    void TearDown() override {
        // Needs the script context, so it comes before the base TearDown, which destroys that
        // context.
        run("sv.release(); bare.release(); n.release();");
        // Animations started on views that never ran hold them (and their
        // scheduler) until they are stopped.
        director->getActionManager()->removeAllActions();
        director->getScheduler()->unscheduleAll();
        DirectorFixture<ScriptHostTest>::TearDown();
    }
    // Runs each statement twice: expectMessage captures the first log for itself, and the second
    // run counts the lines, two for a case with a function name and none for a case without. A
    // statement in a table must therefore fail in the same way when repeated and must not change
    // what later rows rely on.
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
    // Three kinds of failure appear. A call that fits no signature by count raises an error
    // without logging; a value that cannot be converted gives "Error processing arguments"; an
    // object with no native behind it gives "Invalid Native Object", and these last two are
    // logged. Some overloaded methods report a bad value as a count error as well, as addChild(5)
    // does. When both arguments of initWithViewSize are bad, the kind of the second decides: (5,
    // 6) is a processing error, while (5, {}) is an invalid native.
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
    // The animated form only starts a move. No frame runs before the offset is read back, so it is
    // still the one set by the call above.
    EXPECT_EQ(evalString("sv.setContentOffset({x: -20, y: -20}, true); var o = sv.getContentOffset(); o.x + ',' + o.y"),
              "-5,-7");
    // A child added to the view ends up under its container, so getParent returns the container
    // and not sv. The order 2 and tag 7 are passed on with it.
    EXPECT_EQ(evalString("var c = cc.Node.create(); sv.addChild(c, 2, 7);"
                         "c.getZOrder() + ',' + c.getTag() + ',' + (c.getParent() === sv.getContainer())"),
              "2,7,true");
    // Both the one-argument and the two-argument form are accepted, and the scale still reads 1
    // after them. The offset limits further down rely on that scale.
    EXPECT_TRUE(evalBool("sv.setZoomScale(2); sv.setZoomScale(2, true); sv.getZoomScale() === 1"));
    // No container exists before initialisation, and script sees null. This has to stay ahead of
    // the initWithViewSize call on bare at the end of the test.
    EXPECT_TRUE(evalBool("bare.getContainer() === null"));
    // Without arguments, create supplies both a 200 x 200 view size and a layer as container.
    EXPECT_TRUE(evalBool("var c0 = cc.ScrollView.create(); var s = c0.getViewSize();"
                         "s.width === 200 && s.height === 200 && c0.getContainer() instanceof cc.Layer"));
    // The comparison is by identity: the getter must return the very script object that was passed
    // in, not a second wrapper for the same native.
    EXPECT_TRUE(evalBool("var layer = cc.Layer.create(); var c2 = cc.ScrollView.create({width: 3, height: 4}, layer);"
                         "c2.getContainer() === layer"));
    // Any paired object will do as the argument, here the view itself; the failure table covers
    // null and a plain object.
    EXPECT_TRUE(evalBool("sv.pause(sv); sv.resume(sv); sv instanceof cc.Layer"));
    EXPECT_EQ(evalString("sv.setDirection(1); String(sv.getDirection())"), "1");
    // The minimum offset is the view size less the content size: 100 - 300 = -200 across and 80 -
    // 500 = -420 down.
    EXPECT_EQ(evalString("sv.setContentSize({width: 300, height: 500}); var m = sv.minContainerOffset();"
                         "m.x + ',' + m.y + ',' + sv.getContentSize().height"),
              "-200,-420,500");
    // Initialising the object made by new gives it the container it lacked above.
    EXPECT_TRUE(evalBool("bare.initWithViewSize({width: 10, height: 10}) && bare.getContainer() !== null"));
}

TEST_F(ScrollBindingTest, TableViewAndCellRows) {
    // Retained for the whole test, since neither object is added to a parent that would hold it.
    run("var cell = new cc.TableViewCell(); cell.retain(); var tv = new cc.TableView(); tv.retain();");
    // The value is 2^32 - 1, the largest unsigned 32-bit number, which stands for "no row".
    EXPECT_TRUE(evalBool("cell.getIdx() === 4294967295")); // made by new: no row
    // The row index and the object id are one value seen through two getters, so setting either
    // changes both.
    EXPECT_TRUE(evalBool("cell.setIdx(7); cell.getIdx() === 7 && cell.getObjectID() === 7"));
    // After reset the cell reads as it did when it was new, through both getters.
    EXPECT_TRUE(evalBool("cell.reset(); cell.getIdx() === 4294967295 && cell.getObjectID() === 4294967295"));
    // A negative number becomes 0. It does not wrap round to 4294967295, which would read as a
    // cell without a row.
    EXPECT_TRUE(evalBool("cell.setObjectID(-1); cell.getIdx() === 0"));
    // Fractions are cut off, not rounded: 3.9 gives 3. NaN is refused, as the table below shows.
    EXPECT_TRUE(evalBool("cell.setIdx(3.9); cell.getIdx() === 3"));
    EXPECT_TRUE(evalBool("cell instanceof cc.Node && tv instanceof cc.ScrollView && tv instanceof cc.Layer"));
    // Without a data source the table shows nothing and every call is safe.
    EXPECT_TRUE(evalBool("tv.reloadData(); tv.updateCellAtIndex(0); tv.insertCellAtIndex(0);"
                         "tv.removeCellAtIndex(0); tv._updateContentSize(); tv.scrollViewDidScroll(tv);"
                         "tv.dequeueCell() === null && tv.cellAtIndex(0) === null"));
    // Initialising also settles the direction, read as 1, and the fill order, read as 0; the next
    // check changes the fill order from that start.
    EXPECT_TRUE(evalBool("tv.initWithViewSize({width: 50, height: 60}) && tv.getDirection() === 1 &&"
                         "tv.getVerticalFillOrder() === 0"));
    EXPECT_TRUE(evalBool("tv.setVerticalFillOrder(1); tv.getVerticalFillOrder() === 1"));
    // For an argument that should be a view, a number is a processing error and a plain object an
    // invalid native. The rows use cell and tv, so both are released only after the table has run.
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
    // s9 stays a global because rows of the failure table pass it as a valid sprite, so that
    // another argument is the one that fails.
    run("var s9 = cc.Scale9Sprite.create(); var eb = cc.EditBox.create({width: 40, height: 12}, s9); eb.retain();");
    EXPECT_TRUE(evalBool("eb instanceof cc.ControlButton && eb instanceof cc.Control"));
    EXPECT_TRUE(evalBool("eb.getText() === null && eb.getPlaceHolder() === null")); // empty texts read null
    // A number is accepted as text and converted, whereas null and a plain object are refused in
    // the table below.
    EXPECT_EQ(evalString("eb.setText(42); eb.getText()"), "42");
    EXPECT_EQ(evalString("eb.setPlaceHolder('who'); eb.getPlaceHolder()"), "who");
    // A new box reports a maximum length of 0. The next check sets 3.7, which is cut to 3.
    EXPECT_EQ(evalNumber("eb.getMaxLength()"), 0);
    EXPECT_EQ(evalNumber("eb.setMaxLength(3.7); eb.getMaxLength()"), 3);
    // Mostly a check that these setters accept their arguments without throwing, including a red
    // value of 300, which is more than a byte holds. Only the visibility is read back.
    EXPECT_TRUE(evalBool("eb.setFont('A', 20); eb.setPlaceholderFont('B', 10); eb.setFontColor({r: 300, g: 0, b: 0});"
                         "eb.setInputFlag(0); eb.setInputMode(2); eb.setReturnType(1); eb.setVisible(false);"
                         "eb.setAnchorPoint({x: 0, y: 0}); !eb.isVisible()"));
    // The form with a size and three sprites; a background for state 4 must exist afterwards.
    EXPECT_TRUE(
        evalBool("var e3 = cc.EditBox.create({width: 4, height: 4}, cc.Scale9Sprite.create(), cc.Scale9Sprite.create(),"
                 "cc.Scale9Sprite.create()); e3.getBackgroundSpriteForState(4) !== null"));
    // A box made by new can be asked for its text before it is initialised and answers null; the
    // explicit init call then has to return true.
    EXPECT_TRUE(evalBool("var e2 = new cc.EditBox(); e2.getText() === null &&"
                         "e2.initWithSizeAndBackgroundSprite({width: 5, height: 5}, cc.Scale9Sprite.create())"));
    // create takes a size and one to three sprites, so one argument and five are both count
    // errors. Within that range a number in a sprite's place is a processing error and a plain
    // object an invalid native.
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

// A data source of three 10 x 10 cells that logs what it is asked.
const char* kLoggingSource =
    "var asked = [];"
    "var ds = {numberOfCellsInTableView: function (t) { asked.push('count'); return 3; },"
    "  tableCellSizeForIndex: function (t, i) { asked.push('size' + i); return {width: 10, height: 10}; },"
    "  tableCellAtIndex: function (t, i) { asked.push('cell' + i);"
    "    var c = t.dequeueCell() || new cc.TableViewCell(); return c; }};";

TEST_F(ScrollBindingTest, TableViewCreateAsksTheDataSourceFirst) {
    run(kLoggingSource);
    // The length is stored in the same script text, straight after create returns, so it counts
    // just the questions asked during create.
    run("var t = cc.TableView.create(ds, {width: 10, height: 25}); var askedAtReturn = asked.length; t.retain();");
    EXPECT_GE(evalNumber("askedAtReturn"), 1);
    EXPECT_EQ(evalString("asked[0]"), "count");
    EXPECT_TRUE(evalBool("t instanceof cc.TableView && t.cellAtIndex(0).getIdx() === 0"));
    // Three cells of height 10 make 30, and the view shows 25 of it, so part of every row is in
    // sight and row 2 has a cell. Row 3 is past the count and gives null.
    EXPECT_TRUE(evalBool("t.cellAtIndex(2).getIdx() === 2 && t.cellAtIndex(3) === null"));
    // A cell a subclass made comes back as that object.
    run("var Mine = cc.TableViewCell.extend ? null : null; var made = [];"
        "var sub = {numberOfCellsInTableView: function () { return 1; },"
        "  cellSizeForTable: function () { return {width: 5, height: 5}; },"
        "  tableCellAtIndex: function () { var c = new cc.TableViewCell(); c.tag = 'mine'; made.push(c); return c; }};"
        "var t2 = cc.TableView.create(sub, {width: 5, height: 5}); t2.retain();");
    // The table must hand back the object the data source made. A fresh wrapper for the same
    // native would fail the identity check and lack the tag property.
    EXPECT_TRUE(evalBool("t2.cellAtIndex(0) === made[0] && t2.cellAtIndex(0).tag === 'mine'"));
    // A delegate keeps the data source: both are called after a collection.
    run("var scrolled = 0; t.setDelegate({scrollViewDidScroll: function (v) { scrolled++; }});");
    // Script holds no other reference to the delegate literal, so after this moving collection it
    // answers only if the binding kept it alive and followed its new address.
    moveEverything();
    // asked is emptied first, so what it holds afterwards comes from this scroll and not from
    // create.
    run("asked = []; t.setContentOffset({x: 0, y: -1});");
    EXPECT_GE(evalNumber("scrolled"), 1);
    EXPECT_GE(evalNumber("asked.length"), 1);
    // Bad arguments build nothing: no bridge, no table, nothing to leak.
    const int live = jsb::DelegateBridge::live();
    // The functions in these rows log under names without the "extension" part used in the other
    // tables, and loggedFunction has to match the logged text.
    const MessageCase cases[] = {
        {"cc.TableView.create(ds)", "wrong number of arguments", nullptr},
        {"cc.TableView.create(ds, 5)", "Error processing arguments", "js_engine_CCTableView_create"},
        {"cc.TableView.create(ds, {width: 1, height: 1}, {})", "Invalid Native Object", "js_engine_CCTableView_create"},
        {"cc.TableView.create(ds, {width: 1, height: 1}, 7)", "Error processing arguments",
         "js_engine_CCTableView_create"},
        {"cc.TableView.create(5, {width: 1, height: 1})", "Error processing arguments", "js_engine_CCTableView_create"},
        {"t.setDataSource()", "wrong number of arguments", nullptr},
        {"t.setDelegate(1, 2)", "wrong number of arguments: 2, was expecting 1", nullptr},
        {"t.setDelegate('x')", "Error processing arguments", "js_engine_CCTableView_setDelegate"},
        {"t.setDataSource(null)", "Error processing arguments", "js_engine_CCTableView_setDataSource"},
        {"sv.setDelegate(3)", "Error processing arguments", "js_engine_CCScrollView_setDelegate"},
        {"sv.setDelegate.call({}, {})", "Invalid Native Object", "js_engine_CCScrollView_setDelegate"},
    };
    // Lets the last check show that no refused call got as far as asking the data source anything.
    run("asked = [];");
    expectTable(cases, std::size(cases));
    EXPECT_EQ(jsb::DelegateBridge::live(), live);
    EXPECT_EQ(evalNumber("asked.length"), 0);
    run("t.release(); t2.release();");
}

TEST_F(ScrollBindingTest, DataSourceAnswersAreChecked) {
    // source is pasted into an object literal and sets n, the number that the shared count method
    // returns. check reads the global t, which each case replaces. The content height shows both
    // answers at once, as it is the count times the cell height: two cells of height 9 give 18.
    struct Case {
        const char* source; // the body of the data source object
        const char* check;  // true for the table t it made
        // Zero in each case here: an unusable size or count is replaced quietly. A size without a
        // width is dropped as a whole, so {height: 3} with two cells gives 0 and not 6. A count of
        // 3.7 becomes 3, '12' becomes 12, and -2 and 'abc' become 0.
        size_t logLines;
    } const cases[] = {
        // Sizes: the per-index method, else the table's, else (0, 0).
        {"cellSizeForTable: function (t) { return {width: 7, height: 9}; }, n: 2", "t.getContentSize().height === 18",
         0},
        {"n: 2", "t.getContentSize().height === 0", 0},
        {"tableCellSizeForIndex: function () { return 4; }, n: 2", "t.getContentSize().height === 0", 0},
        {"tableCellSizeForIndex: function () { return {height: 3}; }, n: 2", "t.getContentSize().height === 0", 0},
        // Counts.
        {"cellSizeForTable: function () { return {width: 1, height: 1}; }, n: 3.7", "t.getContentSize().height === 3",
         0},
        {"cellSizeForTable: function () { return {width: 1, height: 1}; }, n: -2", "t.getContentSize().height === 0",
         0},
        {"cellSizeForTable: function () { return {width: 1, height: 1}; }, n: '12'", "t.getContentSize().height === 12",
         0},
        {"cellSizeForTable: function () { return {width: 1, height: 1}; }, n: 'abc'", "t.getContentSize().height === 0",
         0},
    };
    for (const Case& c : cases) {
        // The count method reads this.n, so the case also depends on the callback being called
        // with the data source as its this.
        std::string make = std::string("var src = {") + c.source +
                           ", numberOfCellsInTableView: function () { return this.n; },"
                           " tableCellAtIndex: function (t) { return t.dequeueCell() || new cc.TableViewCell(); }};"
                           "var t = cc.TableView.create(src, {width: 10, height: 10});";
        // Captures just the building of the table; the check that follows runs outside and adds
        // nothing to the counted lines.
        std::string log = captureStdout([&] { run(make); });
        EXPECT_TRUE(evalBool(c.check)) << c.source;
        EXPECT_EQ(logLinesOf(log), c.logLines) << c.source << "\n" << log;
    }
    // A plain object, or a node of another class, as a cell: logged and
    // reported, no cell, no exception left.
    for (const char* cell : {"({})", "cc.Node.create()"}) {
        // The data source claims one cell of a usable size, so the table does ask for it and the
        // refusal concerns the returned object alone.
        std::string make = std::string("var bad = {numberOfCellsInTableView: function () { return 1; },"
                                       " cellSizeForTable: function () { return {width: 5, height: 5}; },"
                                       " tableCellAtIndex: function () { return ") +
                           cell + "; }}; var tb = cc.TableView.create(bad, {width: 5, height: 5});";
        std::string log = captureStdout([&] { run(make); });
        EXPECT_NE(log.find("tableCellAtIndex"), std::string::npos) << log;
        EXPECT_NE(log.find("Invalid Native Object"), std::string::npos) << log;
        // The child count shows that the refused object was not put into the container either,
        // which matters for the node, as it could be a child.
        EXPECT_TRUE(evalBool("tb.cellAtIndex(0) === null && tb.getContainer().getChildrenCount() === 0")) << cell;
        EXPECT_FALSE(JS_IsExceptionPending(cx));
    }
    // A throwing count: reported once, no cells, a normal return.
    std::string log = captureStdout([&] {
        // The count is asked for in create and again in reloadData. run fails the test if an error
        // reaches the script, so both calls must return normally.
        run("var thrower = {numberOfCellsInTableView: function () { throw new Error('boom'); }};"
            "var tt = cc.TableView.create(thrower, {width: 5, height: 5}); tt.reloadData();");
    });
    EXPECT_NE(std::string(js_log_last()).find("boom"), std::string::npos) << js_log_last();
    EXPECT_FALSE(JS_IsExceptionPending(cx));
    // With no usable count the table stays empty, though it was built and can still be used.
    EXPECT_TRUE(evalBool("tt.getContainer().getChildrenCount() === 0"));
}

TEST_F(ScrollBindingTest, DelegatesSurviveCollectionAndASecondOneFreesTheFirst) {
    // The handler records whether its argument is sv itself, so the check below also covers the
    // identity of the view passed to it. The literal is held by nothing else in script.
    run("var heard = []; sv.setContentSize({width: 300, height: 300});"
        "sv.setDelegate({scrollViewDidScroll: function (v) { heard.push(['first', v === sv]); }});");
    // Read with the first delegate in place, so it already includes that delegate's bridge.
    const int live = jsb::DelegateBridge::live();
    moveEverything();
    run("sv.setContentOffset({x: -1, y: -1});");
    EXPECT_EQ(evalString("JSON.stringify(heard)"), "[[\"first\",true]]");
    run("heard = []; sv.setDelegate({scrollViewDidScroll: function () { heard.push('second'); }});");
    EXPECT_EQ(jsb::DelegateBridge::live(), live); // the first bridge went with the second's coming
    moveEverything();
    // heard was emptied when the delegate was replaced. A first delegate that was still connected
    // would add its own entry before or after "second".
    run("sv.setContentOffset({x: -2, y: -2});");
    EXPECT_EQ(evalString("JSON.stringify(heard)"), "[\"second\"]");
    // A delegate without the zoom method, or with it undefined: nothing.
    run("sv.setDelegate({scrollViewDidZoom: undefined}); sv.setZoomScale(0.5);");
    // A throwing delegate: reported, cleared, the view carries on.
    std::string log = captureStdout([&] {
        run("sv.setDelegate({scrollViewDidScroll: function () { throw new Error('delegate threw'); }});"
            "sv.setContentOffset({x: -3, y: -3});");
    });
    // js_log_last holds the last logged message; the thrown text must have reached it, although
    // the script call itself returns without an error.
    EXPECT_NE(std::string(js_log_last()).find("delegate threw"), std::string::npos) << js_log_last();
    EXPECT_FALSE(JS_IsExceptionPending(cx));
    // The new offset stands even though the handler for it threw.
    EXPECT_TRUE(evalBool("sv.getContentOffset().x === -3"));
    // A layer as delegate works as well (a paired object).
    run("var layer = cc.Layer.create(); layer.retain(); var hits = 0;"
        "layer.scrollViewDidScroll = function () { hits++; }; sv.setDelegate(layer);");
    // Here the delegate is a script object paired with a native layer, and its handler is a
    // property added later; both must still be reachable after the move.
    moveEverything();
    // The layer's own reference is given up only after the scroll, so the native exists while its
    // handler runs. One offset change must give exactly one hit.
    run("sv.setContentOffset({x: -4, y: -4}); layer.release();");
    EXPECT_EQ(evalNumber("hits"), 1);
}

TEST_F(ScrollBindingTest, EditBoxDelegateTargetsAndUserObjectThroughCollection) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    // The target object, both handlers and the user object are literals or fresh nodes that no
    // script variable holds, so the collections that follow test whether the box keeps them alive.
    run("var box = cc.EditBox.create({width: 40, height: 12}, cc.Scale9Sprite.create()); box.retain();"
        "var events = [];"
        "box.setDelegate({editBoxEditingDidBegin: function (b) { events.push('begin ' + (b === box)); },"
        "  editBoxTextChanged: function (b, text) { events.push('changed ' + text); },"
        "  editBoxEditingDidEnd: function () { events.push('end'); },"
        "  editBoxReturn: function () { events.push('return'); }});"
        "box.addTargetWithActionForControlEvents({}, function (sender, e) { events.push('event ' + e); }, 32);"
        "box.setUserObject(cc.Node.create());");
    moveEverything();
    // Replaces the user object after it has been through a collection; the next collection then
    // meets the new one and the dropped one.
    run("box.setUserObject(cc.Node.create()); box.setInputFlag(0);");
    moveEverything();
    // A tap's end (touch up inside) opens it; the target hears it too.
    run("box.sendActionsForControlEvents(32);");
    std::string out = captureStdout([&] {
        // Two inputs build "s3cret", six letters. One backspace and then five more remove them
        // all, and the return key ends the editing. Each step gives one change event with the
        // whole text so far.
        view->handleEvent(textInputEvent("s3cr"));
        view->handleEvent(textInputEvent("et"));
        view->handleEvent(keyDownEvent(SDLK_BACKSPACE));
        for (int i = 0; i < 5; ++i) {
            view->handleEvent(keyDownEvent(SDLK_BACKSPACE));
        }
        view->handleEvent(keyDownEvent(SDLK_RETURN));
    });
    EXPECT_EQ(out.find("s3cr"), std::string::npos) << out; // no typed text in the log
    // The last backspace empties the text, which reaches the handler as null, in line with getText
    // on an empty box. Return adds "end" and then "return", with no further change event.
    EXPECT_EQ(evalString("JSON.stringify(events)"),
              "[\"begin true\",\"event 32\",\"changed s3cr\",\"changed s3cret\",\"changed s3cre\","
              "\"changed s3cr\",\"changed s3c\",\"changed s3\",\"changed s\",\"changed null\",\"end\",\"return\"]");
    run("box.release();");
    // Collects once more after the box's own reference is gone, so that its delegate, target and
    // user object are let go while the host still runs.
    moveEverything();
}

} // namespace
} // namespace engine::test
