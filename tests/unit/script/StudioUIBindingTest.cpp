// The ccs container classes from script: the messages of their rows with
// the log lines each writes (overloads end in the bare count message, a
// paired object of the wrong class is no native object of the row's kind),
// the results that keep their identity or come back as their own class,
// the list and page index tables and the widget searches.
#include "StudioScriptSupport.h"

namespace engine::test {
namespace {

// Google Test builds a new fixture object for each TEST_F. The script handed to the base declares
// the globals that the tests then use by bare name: w, l, s, lv and pv are widgets, lp is a linear
// layout parameter and red is a colour. Tests add their own globals with run(), and because those
// are also declared with var, a name such as b stays visible to every later statement of the same
// test.
class StudioUIScriptTest : public StudioScriptFixture {
protected:
    StudioUIScriptTest()
        : StudioScriptFixture(
              "var w = ccs.Widget.create(); var l = ccs.Layout.create(); var s = ccs.ScrollView.create();"
              "var lv = ccs.ListView.create(); var pv = ccs.PageView.create();"
              "var lp = ccs.LinearLayoutParameter.create(); var red = {r: 255, g: 0, b: 0};") {}
};

TEST_F(StudioUIScriptTest, RowsRaiseTheirMessagesAndLogWhatTheyLog) {
    // These three texts cover most rows. Cases with epa or ino also name the binding function
    // expected in the log, while cases with a count message pass nullptr because nothing is logged
    // for them.
    const char* epa = "Error processing arguments";
    const char* ino = "Invalid Native Object";
    const char* plain = "wrong number of arguments";
    // Each case gives the statement, the message it must raise and the function named in its log,
    // or nullptr. The message shows how far a call got: w.setLayoutParameter(null) fails while its
    // argument is converted, whereas w.setLayoutParameter({}) and w.setLayoutParameter(w) pass an
    // object that has no native of the wanted kind. For the overloaded w.addChild even 5 or null
    // ends in the bare count message, since no overload accepts it.
    const MessageCase cases[] = {
        {"w.addChild()", plain, nullptr},
        {"w.addChild(5)", plain, nullptr},
        {"w.addChild(null)", plain, nullptr},
        {"w.addChild(cc.Node.create(), 'abc')", plain, nullptr},
        {"w.addChild(cc.Node.create(), 1, 2, 3)", plain, nullptr},
        {"w.addChild({})", ino, "js_engine_studio_Widget_addChild"},
        {"w.addNode({}, 1)", ino, "js_engine_studio_Widget_addNode"},
        {"w.updateSizeAndPosition(5)", plain, nullptr},
        {"w.removeChildByTag(1)", "wrong number of arguments: 1, was expecting 2", nullptr},
        {"w.checkChildInfo(0, null, {x: 0, y: 0})", epa, "js_engine_studio_Widget_checkChildInfo"},
        {"w.setLayoutParameter(null)", epa, "js_engine_studio_Widget_setLayoutParameter"},
        {"w.setLayoutParameter({})", ino, "js_engine_studio_Widget_setLayoutParameter"},
        {"w.setLayoutParameter(w)", ino, "js_engine_studio_Widget_setLayoutParameter"},
        {"w.setOpacity('abc')", epa, "js_engine_studio_Widget_setOpacity"},
        {"w.getName.call({})", ino, "js_engine_studio_Widget_getName"},
        {"ccs.Widget.create(1)", plain, nullptr},
        {"new ccs.Widget(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"l.setBackGroundColor()", plain, nullptr},
        {"l.setBackGroundColor(5)", plain, nullptr},
        {"l.setBackGroundColor(red, null)", plain, nullptr},
        {"l.setBackGroundColor(red, red, red)", plain, nullptr},
        {"l.setBackGroundImage('a.png', undefined)", epa, "js_engine_studio_Layout_setBackGroundImage"},
        {"l.setBackGroundImage()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"l.setBackGroundImageCapInsets(5)", epa, "js_engine_studio_Layout_setBackGroundImageCapInsets"},
        {"ccs.Layout.createInstance(1)", plain, nullptr},
        {"s.scrollToTop(0.5)", "wrong number of arguments: 1, was expecting 2", nullptr},
        {"s.scrollToPercentBothDirection(50, 1, false)", epa,
         "js_engine_studio_ScrollView_scrollToPercentBothDirection"},
        {"s.setDirection('abc')", epa, "js_engine_studio_ScrollView_setDirection"},
        {"s.removeNode(null)", epa, "js_engine_studio_ScrollView_removeNode"},
        {"s.removeNode({})", ino, "js_engine_studio_ScrollView_removeNode"},
        {"new ccs.ScrollView(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"lv.insertCustomItem(w)", "wrong number of arguments: 1, was expecting 2", nullptr},
        {"lv.insertCustomItem(null, 0)", epa, "js_engine_studio_ListView_insertCustomItem"},
        {"lv.getIndex(null)", epa, "js_engine_studio_ListView_getIndex"},
        {"lv.pushBackCustomItem(5)", epa, "js_engine_studio_ListView_pushBackCustomItem"},
        {"lv.pushBackCustomItem({})", ino, "js_engine_studio_ListView_pushBackCustomItem"},
        {"lv.getItem('abc')", epa, "js_engine_studio_ListView_getItem"},
        {"ccs.ListView.createInstance(1)", plain, nullptr},
        {"pv.addPage(null)", epa, "js_engine_studio_PageView_addPage"},
        {"pv.addPage({})", ino, "js_engine_studio_PageView_addPage"},
        // A widget that is no layout is no page: refused, never used as one.
        {"pv.addPage(w)", ino, "js_engine_studio_PageView_addPage"},
        {"pv.insertPage(w, 0)", ino, "js_engine_studio_PageView_insertPage"},
        {"pv.addWidgetToPage(w, 0)", "wrong number of arguments: 2, was expecting 3", nullptr},
        {"pv.scrollToPage('abc')", epa, "js_engine_studio_PageView_scrollToPage"},
        {"ccs.PageView.create(1)", plain, nullptr},
        {"ccs.UIHelper.seekWidgetByName(w)", plain, nullptr},
        {"ccs.UIHelper.seekWidgetByName(w, 'a', 'b')", plain, nullptr},
        {"ccs.UIHelper.seekWidgetByTag(null, 1)", epa, "js_engine_studio_UIHelper_seekWidgetByTag"},
        {"ccs.UIHelper.seekWidgetByTag(w, 'abc')", epa, "js_engine_studio_UIHelper_seekWidgetByTag"},
        {"ccs.UIHelper.seekWidgetByTag({}, 1)", ino, "js_engine_studio_UIHelper_seekWidgetByTag"},
        {"ccs.UIHelper.seekWidgetByTag(lp, 1)", ino, "js_engine_studio_UIHelper_seekWidgetByTag"},
        {"lp.copyProperties(null)", epa, "js_engine_studio_LinearLayoutParameter_copyProperties"},
        {"lp.copyProperties({})", ino, "js_engine_studio_LinearLayoutParameter_copyProperties"},
        {"lp.copyProperties(w)", ino, "js_engine_studio_LinearLayoutParameter_copyProperties"},
        {"lp.setGravity('abc')", epa, "js_engine_studio_LinearLayoutParameter_setGravity"},
        {"lp.setGravity()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"ccs.LinearLayoutParameter.create(1)", plain, nullptr},
        {"lp.setMargin()", "Invalid number of arguments", nullptr},
        {"lp.getMargin(1)", "Invalid number of arguments", nullptr},
        {"lp.getMargin.call({})", ino, "js_engine_LayoutParameter_getMargin"},
        {"w.addTouchEventListener(function () {})", "Invalid number of arguments", nullptr},
        {"w.addTouchEventListener.call({}, function () {}, null)", ino, "js_engine_Widget_addTouchEventListener"},
        {"lv.addEventListenerListView(1)", "Invalid number of arguments", nullptr},
    };
    // The cases run in order against the same fixture objects, so a case that succeeded and
    // changed one of them would be seen by the cases after it.
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
    // The refused addPage and insertPage calls above must not have touched the page table, so a
    // page view that was handed w twice still has no page.
    check("pv.getPages().length === 0");
}

TEST_F(StudioUIScriptTest, ResultsKeepTheirIdentityAndComeBackAsTheirOwnClass) {
    // Two setups share this script. kid is made by script and attached to w, while copy gets its
    // child from the native clone(), so script has not yet seen that child.
    run("var kid = ccs.Widget.create(); kid.setName('kid'); w.addChild(kid);"
        "var model = ccs.Widget.create(); var inner = ccs.Layout.create(); inner.setName('inner');"
        "model.addChild(inner); var copy = model.clone();");
    // The lookup must return the very object that script created, not a second wrapper around the
    // same native.
    check("w.getChildByName('kid') === kid");
    // A failed lookup by name or by tag gives null rather than undefined, which the strict
    // comparison would tell apart.
    check("w.getChildByName('nosuch') === null && w.getChildByTag(99) === null");
    // A child made natively (the clone's) comes back as its own class.
    check("copy.getChildByName('inner') instanceof ccs.Layout");
    // The wrapper made at the first lookup is reused at the second; without that, properties set
    // on one result would be missing from the next.
    check("copy.getChildByName('inner') === copy.getChildByName('inner')");
    // The clone owns a copy of the child, so it shares the name 'inner' but not the object.
    check("copy.getChildByName('inner') !== inner");
    // The inner container is made by the scroll view itself, so this also tests a wrapper created
    // on demand, both its class and its stable identity.
    check("s.getInnerContainer() instanceof ccs.Layout && s.getInnerContainer() === s.getInnerContainer()");
    check("ccs.Layout.createInstance() instanceof ccs.Layout && ccs.Layout.createInstance().getDescription() === "
          "'Layout'");
    check("ccs.ListView.createInstance() instanceof ccs.ListView");
    run("w.setLayoutParameter(lp);");
    // A widget looks its parameters up by layout type. lp is of type 1, so slot 1 returns it and
    // slot 2, which nothing has filled, gives null.
    check("w.getLayoutParameter(1) === lp && w.getLayoutParameter(2) === null");
    // The relative parameter is of type 2, so it has to be asked for with 2 to come back.
    run("var rel = ccs.RelativeLayoutParameter.create(); var k2 = ccs.Widget.create(); k2.setLayoutParameter(rel);"
        "var got = k2.getLayoutParameter(2);");
    check("got instanceof ccs.RelativeLayoutParameter");
    // A relative name that was not set reads as null, as an empty widget name does further down.
    check("rel.getRelativeName() === null && rel.getLayoutType() === 2 && lp.getLayoutType() === 1");
    // Only new and create() are compared here, so the test holds whatever type number the base
    // class reports.
    check("new ccs.LayoutParameter().getLayoutType() === ccs.LayoutParameter.create().getLayoutType()");
    check("lp.createCloneInstance() instanceof ccs.LinearLayoutParameter");
    // Opacity is reduced to one byte rather than clamped: 300 - 256 = 44, and -1 wraps round to
    // 255. Clamping would give 255 and 0 instead.
    run("w.setOpacity(300); var o1 = w.getOpacity(); w.setOpacity(-1); var o2 = w.getOpacity();");
    check("o1 === 44 && o2 === 255");
    // A number is accepted as a name and converted to its string form, so 5 is stored as '5'.
    run("w.setName(5);");
    check("w.getName() === '5'");
    run("w.setName('');");
    // An empty name comes back to script as null, not as ''.
    check("w.getName() === null");
    // w holds only kid at this point. A widget without children returns an empty array, so callers
    // can read length without a null test.
    check("w.getChildren().length === 1 && ccs.Widget.create().getChildren().length === 0");
    check("s.getDescription() === 'ScrollView' && lv.getDescription() === 'ListView'");
    // Children added to a scroll view land in its inner container, and the scroll view's own
    // getters report that container's children. Hence both counts are 2 and not 1, which would be
    // the container alone.
    run("var a = ccs.Widget.create(); var b = ccs.Widget.create(); s.addChild(a); s.addChild(b);");
    check("s.getChildren()[1] === b && s.getChildrenCount() === 2 && s.getInnerContainer().getChildrenCount() === 2");
}

TEST_F(StudioUIScriptTest, ListAndPageIndexesFollowTheirTables) {
    run("var a = ccs.Widget.create(); var b = ccs.Widget.create(); var c = ccs.Widget.create();"
        "lv.pushBackCustomItem(a); lv.pushBackCustomItem(b);");
    check("lv.getItems()[0] === a && lv.getItems()[1] === b");
    // Indexes start at 0, so with two items index 2 is just past the end and gives null.
    check("lv.getIndex(b) === 1 && lv.getItem(1) === b && lv.getItem(2) === null");
    // The index of a widget that is not in the list is -1 seen as an unsigned 32-bit number,
    // 4294967295. Script that compares the result with -1 would miss it.
    check("lv.getIndex(c) === 4294967295");
    // A negative index is not treated like one past the end: -1 gives the first item, while 2 gave
    // null above.
    check("lv.getItem(-1) === a");
    // Direction 2 is taken but 3 is ignored, so the getter still reports 2.
    run("lv.setItemsMargin(10); lv.setDirection(2); lv.setDirection(3);");
    check("lv.getItemsMargin() === 10 && lv.getDirection() === 2");
    run("var p0 = ccs.Layout.create(); var p1 = ccs.Layout.create(); pv.addPage(p0); pv.addPage(p1);");
    check("pv.getPages()[0] === p0 && pv.getPages()[1] === p1 && pv.getPage(1) === p1");
    // Pages return null at both ends of the range, unlike the list, where -1 gives the first item.
    check("pv.getPage(2) === null && pv.getPage(-1) === null");
    // Index 5 is past the two pages and the last argument is false, so the widget is dropped and
    // no page is made.
    run("pv.addWidgetToPage(ccs.Widget.create(), 5, false);");
    check("pv.getPages().length === 2");
    // With true a page is created for the widget. It is appended at index 2 instead of being
    // placed at 5, so the table grows from two pages to three without gaps.
    run("pv.addWidgetToPage(ccs.Widget.create(), 5, true);");
    check("pv.getPages().length === 3 && pv.getPage(2).getChildrenCount() === 1");
    // A page view keeps layout type 0 whatever is set, and the setter raises no error about it.
    run("pv.setLayoutType(1);");
    check("pv.getLayoutType() === 0 && pv.getDescription() === 'PageView'");
}

TEST_F(StudioUIScriptTest, SearchesAreDepthFirstAndTheRelativeOneDirectOnly) {
    // The tree is root 'ok' with two children: a, named 'x', and b, named '5'. a has one child,
    // deep, also named 'x'. deep and b share tag 7, and these duplicates are what make the search
    // order visible.
    run("var root = ccs.Widget.create(); root.setName('ok'); var a = ccs.Widget.create(); a.setName('x');"
        "var deep = ccs.Widget.create(); deep.setName('x'); deep.setTag(7); var b = ccs.Widget.create();"
        "b.setName('5'); b.setTag(7); a.addChild(deep); root.addChild(a); root.addChild(b);"
        "var r = ccs.RelativeLayoutParameter.create(); r.setRelativeName('r'); b.setLayoutParameter(r);"
        "deep.setActionTag(3);");
    // A widget is tested before its children, so a wins over deep although both are named 'x'.
    check("ccs.UIHelper.seekWidgetByName(root, 'x') === a");
    // The search includes the widget it starts from.
    check("ccs.UIHelper.seekWidgetByName(root, 'ok') === root");
    check("ccs.UIHelper.seekWidgetByName(root, 'nosuch') === null");
    // The number 5 is converted to '5' before the search, which then matches b.
    check("ccs.UIHelper.seekWidgetByName(root, 5) === b");
    // The whole branch under a is searched before its sibling b, so deep is found first. A search
    // level by level would return b.
    check("ccs.UIHelper.seekWidgetByTag(root, 7) === deep");
    check("ccs.UIHelper.seekActionWidgetByActionTag(root, 3) === deep");
    // The relative name belongs to the layout parameter that b carries, and b sits directly under
    // root. Starting from a there is only deep, which has no such parameter, so the result is
    // null.
    check("ccs.UIHelper.seekWidgetByRelativeName(root, 'r') === b");
    check("ccs.UIHelper.seekWidgetByRelativeName(a, 'r') === null");
}

TEST_F(StudioUIScriptTest, TheClassesChainToTheirParents) {
    // name, the prototype its prototype chains to.
    const std::pair<const char*, const char*> classes[] = {
        {"Widget", "cc.Node.prototype"},
        {"Layout", "ccs.Widget.prototype"},
        {"ScrollView", "ccs.Layout.prototype"},
        {"ListView", "ccs.ScrollView.prototype"},
        {"PageView", "ccs.Layout.prototype"},
        {"UILayer", "cc.Layer.prototype"},
        {"UIHelper", "Object.prototype"},
        {"LayoutParameter", "Object.prototype"},
        {"LinearLayoutParameter", "ccs.LayoutParameter.prototype"},
        {"RelativeLayoutParameter", "ccs.LayoutParameter.prototype"},
    };
    // For Layout the text becomes typeof ccs.Layout === 'function' &&
    // Object.getPrototypeOf(ccs.Layout.prototype) === ccs.Widget.prototype. The typeof test comes
    // first so that a class that is not registered yields false and is reported by name, instead
    // of throwing on .prototype.
    for (const auto& [name, parent] : classes) {
        const std::string c = std::string("ccs.") + name;
        EXPECT_TRUE(evalBool(
            ("typeof " + c + " === 'function' && Object.getPrototypeOf(" + c + ".prototype) === " + parent).c_str()))
            << name;
    }
    // Object.keys counts only a prototype's own enumerable members, not inherited ones. Adding,
    // removing or moving a binding between parent and child therefore means updating the counts
    // here.
    check("Object.keys(ccs.Widget.prototype).length === 72");
    check("Object.keys(ccs.Layout.prototype).length === 36 && Object.keys(ccs.ScrollView.prototype).length === 50");
    check("Object.keys(ccs.ListView.prototype).length === 21 && Object.keys(ccs.PageView.prototype).length === 15");
    // The list view has to reach the same function object as the scroll view, not a separate
    // version under the same name.
    check("typeof ccs.ScrollView.prototype.addEventListenerScrollView === 'function' && "
          "lv.addEventListenerScrollView === s.addEventListenerScrollView");
}

TEST_F(StudioUIScriptTest, ObjectsMadeByNewAnswerAndDieCleanlyWhenNothingHoldsThem) {
    // Each, with a getter that answers on the native never initialised.
    expectNewObjectsAnswerThenDie(
        {
            {"Widget", "getChildrenCount() === 0"},
            {"Layout", "getLayoutType() === 0"},
            {"ScrollView", "getChildren().length === 0"},
            {"ListView", "getItems().length === 0"},
            {"PageView", "getPages().length === 0"},
            {"LinearLayoutParameter", "getGravity() === 0"},
        },
        [this] { frame(); });
}

} // namespace
} // namespace engine::test
