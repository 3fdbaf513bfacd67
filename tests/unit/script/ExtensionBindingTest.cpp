// The extension classes from script: the generated pattern's failure table
// on cc.Control and cc.ControlButton (message and log lines), the two
// callbacks in the registration list, the type ids (the worked control id,
// one class per id), and the control targets: refusals, duplicates, removal,
// a plain target kept alive by its bridge across moving collections, and
// bridges kept on the node's bindings holder whatever the script does with
// its user object.
#include "ScriptTestSupport.h"

#include "GUI/CCControlExtension/CCControlButton.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "jsb_extension.h"

#include <algorithm>
#include <string>

namespace engine::test {
namespace {

// Scripts drive the extension classes on a freshly registered engine, and their messages, log
// lines and recorded handler calls are compared with tables. SetUp leaves three script globals for
// the tests: the control c, the button b and the array calls, which the handler h fills with its
// this value, sender and event. The output of registration is kept too, so a test can search it
// later. Both objects are retained in SetUp and released in TearDown, so a test must not assign
// other values to c or b.
class ExtensionBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        registerOutput = captureStdout([&] { registerEngine(); });
        // Only c is initialised; b is merely constructed, and the failure table test relies on
        // that when it expects a disabled button without a title. Strict mode in h keeps a null
        // target from turning into the global object, which TargetTable needs to tell a call
        // without a target from one with a target.
        run("var c = new cc.Control(); c.init(); c.retain();"
            "var b = new cc.ControlButton(); b.retain();"
            "var calls = []; function h(sender, e) { 'use strict'; calls.push([this, sender, e]); }");
    }
    void TearDown() override {
        // The releases are script, so they must run before the base class takes the host down.
        run("c.release(); b.release();");
        ScriptHostTest::TearDown();
    }
    std::string registerOutput;
};

TEST_F(ExtensionBindingTest, FailureTableOnControlAndButton) {
    // The third field names the function expected in the log; nullptr means that the failure is
    // raised without logging.
    const MessageCase cases[] = {
        {"c.setEnabled(1, 2)", "wrong number of arguments: 2, was expecting 1", nullptr},
        {"c.setEnabled()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"c.setEnabled.call({}, 1, 2)", "Invalid Native Object", "js_engine_extension_CCControl_setEnabled"},
        {"c.getTouchLocation(null)", "Error processing arguments", "js_engine_extension_CCControl_getTouchLocation"},
        {"c.getTouchLocation({})", "Invalid Native Object", "js_engine_extension_CCControl_getTouchLocation"},
        {"c.sendActionsForControlEvents('x')", "Error processing arguments",
         "js_engine_extension_CCControl_sendActionsForControlEvents"},
        {"new cc.Control(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"cc.ControlButton.create(5)", "wrong number of arguments", nullptr},
        {"cc.ControlButton.create(1, 2, 3, 4)", "wrong number of arguments", nullptr},
        {"cc.ControlButton.create({})", "Invalid Native Object", "js_engine_extension_CCControlButton_create"},
        {"b.setTitleForState(null, 1)", "Error processing arguments",
         "js_engine_extension_CCControlButton_setTitleForState"},
        {"b.setTitleColorForState({r: 1, g: 2, b: 3}, NaN)", "Error processing arguments",
         "js_engine_extension_CCControlButton_setTitleColorForState"},
        {"b.setTitleColorDispatchTable(5)", "Error processing arguments",
         "js_engine_extension_CCControlButton_setTitleColorDispatchTable"},
        {"b.getTitleForState.call(c, 1)", "Invalid Native Object",
         "js_engine_extension_CCControlButton_getTitleForState"},
        {"cc.Scale9Sprite.create(true)", "wrong number of arguments", nullptr},
        {"cc.Scale9Sprite.createWithSpriteFrame({})", "Invalid Native Object",
         "js_engine_extension_CCScale9Sprite_createWithSpriteFrame"},
        {"cc.Scale9Sprite.createWithSpriteFrame(3)", "wrong number of arguments", nullptr},
        {"new cc.Scale9Sprite().setOpacity('x')", "Error processing arguments",
         "js_engine_extension_CCScale9Sprite_setOpacity"},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
        // A logged failure is two lines, the location and the message; a
        // count failure none.
        std::string log = captureStdout([&] { outcome(c.statement); });
        size_t lines = static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
        EXPECT_EQ(lines, c.loggedFunction ? 2u : 0u) << c.statement << "\n" << log;
    }
    // Results of the table: the button's own overrides run through cc.Control.
    EXPECT_EQ(evalString("String(cc.Control.prototype.isEnabled.call(b))"), "false"); // not initialised
    // The setter is borrowed from cc.Control and the getter is the button's own, so true shows
    // that both reach the same native state. The string 'yes' is converted to true rather than
    // refused.
    EXPECT_EQ(evalString("cc.Control.prototype.setEnabled.call(b, 'yes'); String(b.isEnabled())"), "true");
    EXPECT_TRUE(evalBool("b.getCurrentTitle() === null")); // constructed only: no title
    // The number 7 is accepted as a title and comes back as the text "7" for the same state, 2.
    EXPECT_EQ(evalString("b.setTitleForState(7, 2); String(b.getTitleForState(2))"), "7");
    // Margins lose their fraction on the way in: 4.7 becomes 4, while -2 passes unchanged.
    EXPECT_EQ(evalString("b.setMargins(4.7, -2); b.getHorizontalOrigin() + ',' + b.getVerticalMargin()"), "4,-2");
    // An empty sprite keeps its opacity; the opacity crosses as a number.
    EXPECT_EQ(evalNumber("var s = cc.Scale9Sprite.create(); s.setOpacity(100); s.getOpacity()"), 255);
}

TEST_F(ExtensionBindingTest, RegistersBothCallbacksAndOneClassPerTypeId) {
    // The id is a hash of the mangled type name, in which each part follows its length: 6 engine,
    // 9 extension, 9 CCControl, between N and E. Renaming the class or moving it to another
    // namespace therefore changes the id. The three checks pin the hash function, the name the
    // compiler gives, and the id built from them.
    EXPECT_EQ(jsb_type_hash("N6engine9extension9CCControlE"), 0x8D1D4BFDu);
    EXPECT_STREQ(typeid(engine::extension::CCControl).name(), "N6engine9extension9CCControlE");
    EXPECT_EQ(TypeTest<engine::extension::CCControl>::s_id(), 0x8D1D4BFDu);
    // Every class of the list: its own record, and no id taken twice.
    EXPECT_EQ(registerOutput.find("jsb: type id"), std::string::npos) << registerOutput;
    struct Row {
        uint32_t id;
        const JSClass* cls;
    } const rows[] = {
        {TypeTest<engine::extension::CCControl>::s_id(), jsb_CCControl_class},
        {TypeTest<engine::extension::CCControlButton>::s_id(), jsb_CCControlButton_class},
        {TypeTest<engine::extension::CCScale9Sprite>::s_id(), jsb_CCScale9Sprite_class},
        {TypeTest<engine::extension::CCControlSlider>::s_id(), jsb_CCControlSlider_class},
        {TypeTest<engine::extension::CCControlStepper>::s_id(), jsb_CCControlStepper_class},
        {TypeTest<engine::extension::CCControlSwitch>::s_id(), jsb_CCControlSwitch_class},
        {TypeTest<engine::extension::CCControlPotentiometer>::s_id(), jsb_CCControlPotentiometer_class},
        {TypeTest<engine::extension::CCControlHuePicker>::s_id(), jsb_CCControlHuePicker_class},
        {TypeTest<engine::extension::CCControlSaturationBrightnessPicker>::s_id(),
         jsb_CCControlSaturationBrightnessPicker_class},
        {TypeTest<engine::extension::CCControlColourPicker>::s_id(), jsb_CCControlColourPicker_class},
    };
    for (const Row& row : rows) {
        js_type_class* record = jsb_find_type_class(row.id);
        // The assertion stops the test before a missing record is dereferenced below.
        ASSERT_NE(record, nullptr) << row.cls->name;
        // The first class registered under an id keeps it, so if two classes collided, the row of
        // the later one would find a different class here.
        EXPECT_EQ(record->jsclass, row.cls) << row.cls->name;
    }
    // The prototype chains of the list.
    const char* chains[] = {
        "Object.getPrototypeOf(cc.Control.prototype) === cc.LayerRGBA.prototype",
        "Object.getPrototypeOf(cc.ControlButton.prototype) === cc.Control.prototype",
        "Object.getPrototypeOf(cc.Scale9Sprite.prototype) === cc.NodeRGBA.prototype",
        "Object.getPrototypeOf(cc.ControlColourPicker.prototype) === cc.Control.prototype",
        "Object.getPrototypeOf(cc.ControlSwitch.prototype) === cc.Control.prototype",
        "!Object.getOwnPropertyDescriptor(cc, 'Control').writable && "
        "Object.getOwnPropertyDescriptor(cc, 'Control').enumerable",
    };
    // Besides the prototype links, the last entry checks that scripts can list cc.Control but
    // cannot assign over it.
    for (const char* chain : chains) {
        EXPECT_TRUE(evalBool(chain)) << chain;
    }
}

TEST_F(ExtensionBindingTest, ASecondClassOfATakenIdIsNamed) {
    // The registry stores the pointer to the class, not a copy, as the comparison with &first
    // shows. Static storage keeps both classes valid after the test ends.
    static const JSClass first = {"FirstOfId", 0, nullptr, nullptr, nullptr, nullptr};
    static const JSClass second = {"SecondOfId", 0, nullptr, nullptr, nullptr, nullptr};
    JS::RootedObject none(cx);
    jsb_register_type_class(0x1234ABCDu, &first, none, none);
    std::string out = captureStdout([&] { jsb_register_type_class(0x1234ABCDu, &second, none, none); });
    EXPECT_NE(out.find("jsb: type id 0x1234ABCD of SecondOfId is taken by FirstOfId"), std::string::npos) << out;
    // The refused registration must leave the existing record as it was.
    EXPECT_EQ(jsb_find_type_class(0x1234ABCDu)->jsclass, &first);
    // Registering the same class again under its own id is no conflict and prints nothing.
    out = captureStdout([&] { jsb_register_type_class(0x1234ABCDu, &first, none, none); });
    EXPECT_EQ(out.find("jsb: type id"), std::string::npos);
}

TEST_F(ExtensionBindingTest, TargetRefusals) {
    // A null target is legal, as TargetTable shows, so the rows with null fail because of their
    // count, mask, handler or receiver. Both undefined and 5 are refused as targets. A mask that
    // does not convert to a number, such as 'abc' or NaN, has its own message.
    const MessageCase cases[] = {
        {"c.addTargetWithActionForControlEvents(null, h)", "wrong number of arguments: 2, was expecting 3", nullptr},
        {"c.removeTargetWithActionForControlEvents(null, h, 1, 2)", "wrong number of arguments: 4, was expecting 3",
         nullptr},
        {"c.addTargetWithActionForControlEvents(null, h, 'abc')", "Error processing control event",
         "js_engine_CCControl_addTargetWithActionForControlEvents"},
        {"c.removeTargetWithActionForControlEvents(null, h, NaN)", "Error processing control event",
         "js_engine_CCControl_removeTargetWithActionForControlEvents"},
        {"c.addTargetWithActionForControlEvents(5, h, 1)", "Error processing arguments",
         "js_engine_CCControl_addTargetWithActionForControlEvents"},
        {"c.addTargetWithActionForControlEvents(undefined, h, 1)", "Error processing arguments",
         "js_engine_CCControl_addTargetWithActionForControlEvents"},
        {"c.addTargetWithActionForControlEvents(null, {}, 1)", "Error processing arguments",
         "js_engine_CCControl_addTargetWithActionForControlEvents"},
        {"c.addTargetWithActionForControlEvents(null, null, 1)", "Error processing arguments",
         "js_engine_CCControl_addTargetWithActionForControlEvents"},
        {"c.removeTargetWithActionForControlEvents(null, 'h', 1)", "Error processing arguments",
         "js_engine_CCControl_removeTargetWithActionForControlEvents"},
        {"c.addTargetWithActionForControlEvents.call({}, null, h, 1)", "Invalid Native Object",
         "js_engine_CCControl_addTargetWithActionForControlEvents"},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
    // 511 has the nine lowest bits set, 1 through 256, so it would fire h for the mask 1 that most
    // refused calls asked for.
    run("c.sendActionsForControlEvents(511);");
    EXPECT_EQ(evalNumber("calls.length"), 0); // nothing refused was added
}

TEST_F(ExtensionBindingTest, TargetTable) {
    // Three bridges remain after these calls: t with 1 and 256, t with 256 alone, and no target
    // with 2. The send then goes through the events in ascending order: 1 reaches the first, 2 the
    // third, and 256 both the first and the second, which makes four calls. If the duplicate had
    // been added, there would be six.
    run("var t = {name: 't'};"
        "c.addTargetWithActionForControlEvents(t, h, 1 | 256);"
        "c.addTargetWithActionForControlEvents(t, h, 1 | 256);" // a duplicate: once
        "c.addTargetWithActionForControlEvents(t, h, 256);"     // another mask: a second bridge
        "c.addTargetWithActionForControlEvents(null, h, 2);"
        "c.sendActionsForControlEvents(1 | 2 | 256);");
    EXPECT_EQ(evalString("calls.map(function (k) { return (k[0] === null || k[0] === undefined ? 'none' : k[0].name) + "
                         "':' + k[2]; })"
                         ".join(' ')"),
              "t:1 none:2 t:256 t:256");
    // The sender reaches the handler as the very object the script holds, not as a second wrapper
    // around the same native.
    EXPECT_TRUE(evalBool("calls[0][1] === c"));
    // The exact combination detaches that bridge only.
    run("calls = []; c.removeTargetWithActionForControlEvents(t, h, 1 | 256); c.sendActionsForControlEvents(511);");
    // The bridge for 1 and 256 is gone, so event 1 is silent, while the one for 256 alone and the
    // one for 2 still answer.
    EXPECT_EQ(evalString("calls.map(function (k) { return k[2]; }).join(' ')"), "2 256");
    // A combination never added detaches every script handler of its events.
    run("calls = []; c.removeTargetWithActionForControlEvents({}, h, 256); c.sendActionsForControlEvents(511);");
    // The fresh {} matches no target, so the removal goes by event: the last bridge for 256 goes,
    // and the one for 2 stays because the mask does not include its event.
    EXPECT_EQ(evalString("calls.map(function (k) { return k[2]; }).join(' ')"), "2");
    // Adding returns undefined. This also leaves a bridge on event 4, which the send of 128 below
    // does not reach.
    EXPECT_TRUE(evalBool("c.addTargetWithActionForControlEvents(null, h, 4) === undefined"));
    // A mask of -1 is every event.
    run("calls = []; c.addTargetWithActionForControlEvents(null, h, -1); c.sendActionsForControlEvents(128);");
    // A single 128 shows that -1 covers this event and that the handler is added just once for it.
    EXPECT_EQ(evalString("calls.map(function (k) { return k[2]; }).join(' ')"), "128");
}

TEST_F(ExtensionBindingTest, PlainTargetSurvivesMovingCollectionsAndTheUserObject) {
    // Once the outer function returns, no script variable refers to t, so only the bridge can keep
    // it alive. The handler is not strict, so its assignment creates the global global_t, through
    // which the test reads the counter later.
    run("(function () {"
        "  var t = {hits: 0, hit: function () { this.hits++; }};"
        "  c.addTargetWithActionForControlEvents(t, function (s, e) { this.hit(); global_t = this; }, 256);"
        "})();");
    moveEverything();
    // A second move in a row checks that the reference to t is updated each time, not just after
    // the first collection.
    moveEverything();
    // The second call replaces the object set by the first, so both setting and replacing a user
    // object happen before the next collection.
    run("c.setUserObject(new cc.Node()); c.setUserObject(new cc.Node());");
    moveEverything();
    run("c.sendActionsForControlEvents(256); c.sendActionsForControlEvents(256);");
    // Two sends give two hits on the same object. A lost bridge would leave global_t undefined,
    // and one that fired twice for each send would give 4.
    EXPECT_EQ(evalNumber("global_t.hits"), 2);
}

} // namespace
} // namespace engine::test
